// KStreamOptionsObj: options of the OBJ reader (1) and writer (2, 3).
#pragma once

#include "formats/geometry/common/kstreamoptionsbase.h"

namespace vynsdk_400 {

class KStreamOptionsObj : public KStreamOptionsBase {
    KCLASSID_DECLARE(KStreamOptionsObj)

public:
    KStreamOptionsObj();
    ~KStreamOptionsObj() override;

    bool Is(int pClassId) const override;
    // Options 1 to 3 back to their defaults; other slots and the export
    // settings untouched.
    void Reset() override;
    KStreamOptionsObj& operator=(KStreamOptionsObj const& pOther);

private:
    KStreamOptionsObj(KStreamOptionsObj const&) = delete;
};

// A new object owned by the caller (released with Destroy).
KStreamOptionsObj* KStreamOptionsObjCreate();

}  // namespace vynsdk_400
