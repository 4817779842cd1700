// A plug with nothing added but its own class identity.
#pragma once

#include "object/kplug.h"

class KDataPlug : public KPlug {
    KCLASSID_DECLARE(KDataPlug)
};
