// Attribute objects of the transform kind.
#include "host.h"
#include "vesk/mpxtransform.h"

using namespace vesk::detail;

// Names transform attributes as constants that hold only a string; each turns into an attribute
// object when it is converted to MObject. The lookup runs anew at each conversion, so the
// "transform" kind must exist by then.
const MPxTransform::KindAttribute MPxTransform::worldMatrix = {"worldMatrix"};
const MPxTransform::KindAttribute MPxTransform::parentMatrix = {"parentMatrix"};
const MPxTransform::KindAttribute MPxTransform::matrix = {"matrix"};
const MPxTransform::KindAttribute MPxTransform::translate = {"translate"};
const MPxTransform::KindAttribute MPxTransform::rotate = {"rotate"};
const MPxTransform::KindAttribute MPxTransform::scale = {"scale"};
const MPxTransform::KindAttribute MPxTransform::visibility = {"visibility"};

MPxTransform::KindAttribute::operator MObject() const {
    const KindInfo* lKind = FindKind("transform");
    auto lIt = lKind->byName.find(name);
    // byName gives an index into attrs; an unknown name yields a default MObject.
    return lIt == lKind->byName.end() ? MObject() : Access::FromAttr(lKind->attrs[lIt->second]);
}
