/*
 * Generates the property code for twelve value types once; the header declares the same
 * instantiations extern, so code including it links to these instead of repeating them.
 */
#include "object/kpropertytemplate.h"

template class KPropertyTemplate<double>;
template class KPropertyTemplate<float>;
template class KPropertyTemplate<bool>;
template class KPropertyTemplate<int>;
template class KPropertyTemplate<char*>;
template class KPropertyTemplate<KTime>;
template class KPropertyTemplate<KString>;
template class KPropertyTemplate<KObject*>;
template class KPropertyTemplate<KProperty*>;
template class KPropertyTemplate<KgeTVector>;
template class KPropertyTemplate<KgeRGBVector>;
template class KPropertyTemplate<KgeRGBAVector>;
