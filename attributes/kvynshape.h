// KVynShape: the target geometry of a blend shape, a bare layer container.
#pragma once

#include "attributes/kvynlayercontainer.h"

namespace vynsdk_400 {

class KVynShape : public KVynLayerContainer {
public:
    explicit KVynShape(KVynSdkManager& pManager);
    ~KVynShape() override;

    EAttributeType GetAttributeType() const override { return eUnidentified; }
    // Layers and control points; node and entity stay.
    KVynShape& operator=(KVynShape& pSource);
};

}  // namespace vynsdk_400
