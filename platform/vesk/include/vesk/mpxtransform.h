// The transform kind's own attributes, as objects to make plugs with:
// MPlug(node, MPxTransform::worldMatrix). Each converts to the attribute's
// MObject when used.
#pragma once

#include "vesk/mobject.h"

class MPxTransform {
public:
    struct KindAttribute {
        const char* name;
        operator MObject() const;
    };
    static const KindAttribute worldMatrix;
    static const KindAttribute parentMatrix;
    static const KindAttribute matrix;
    static const KindAttribute translate;
    static const KindAttribute rotate;
    static const KindAttribute scale;
    static const KindAttribute visibility;
};
