// KStreamOptionsDxf: options of the DXF reader and writer (1 to 6), and the
// object derivation the reader builds its nodes by.
//
// The derivation stays in step with option 6, whose labels run Layer (0),
// Block (1), Entity (2): option value and enumeration differ for the last
// two, so callers go through SetObjectDerivation / GetObjectDerivation.
#pragma once

#include <cstdint>

#include "formats/geometry/common/kstreamoptionsbase.h"

namespace vynsdk_400 {

class KStreamOptionsDxf : public KStreamOptionsBase {
    KCLASSID_DECLARE(KStreamOptionsDxf)

public:
    enum EObjectDerivation : int32_t { kByLayer = 0, kByEntity = 1, kByBlock = 2 };

    KStreamOptionsDxf();
    ~KStreamOptionsDxf() override;

    bool Is(int pClassId) const override;
    // Options 1 to 6 back to their defaults, derivation kByLayer; other slots
    // and the export settings untouched.
    void Reset() override;
    // The base copy and the derivation.
    KStreamOptionsDxf& operator=(KStreamOptionsDxf const& pOther);

    // Stores the derivation and sets option 6 to its label index.
    void SetObjectDerivation(EObjectDerivation pDerivation);
    // Maps option 6 back (and stores the result); for a value that is no
    // label index, the derivation stored last.
    EObjectDerivation GetObjectDerivation();

private:
    KStreamOptionsDxf(KStreamOptionsDxf const&) = delete;

    EObjectDerivation mObjectDerivation;
};

// A new object owned by the caller (released with Destroy).
KStreamOptionsDxf* KStreamOptionsDxfCreate();

}  // namespace vynsdk_400
