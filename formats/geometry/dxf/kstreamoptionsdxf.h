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
    // Options 1 to 6 back to their defaults, derivation kByLayer, block copy
    // budget automatic; other slots
    // and the export settings untouched.
    void Reset() override;
    // The base copy, the derivation and the block copy budget.
    KStreamOptionsDxf& operator=(KStreamOptionsDxf const& pOther);

    // Stores the derivation and sets option 6 to its label index.
    void SetObjectDerivation(EObjectDerivation pDerivation);
    // Maps option 6 back (and stores the result); for a value that is no
    // label index, the derivation stored last.
    EObjectDerivation GetObjectDerivation();

    // How many block copies INSERTs inside blocks may add in one read (the
    // INSERTs of the drawing itself always place theirs): a block placing
    // copies of another, level after level, grows without end otherwise.
    // 0, the default, allows kBlockCopyFloor plus one copy per
    // kBlockCopyBytes bytes of the file. INSERTs past the budget add
    // nothing, and the read says how many were skipped.
    void SetBlockCopyBudget(int64_t pCopies) { mBlockCopyBudget = pCopies < 0 ? 0 : pCopies; }
    int64_t GetBlockCopyBudget() const { return mBlockCopyBudget; }
    static constexpr int64_t kBlockCopyFloor = 512;
    static constexpr int64_t kBlockCopyBytes = 32;

private:
    KStreamOptionsDxf(KStreamOptionsDxf const&) = delete;

    EObjectDerivation mObjectDerivation;
    int64_t mBlockCopyBudget;
};

// A new object owned by the caller (released with Destroy).
KStreamOptionsDxf* KStreamOptionsDxfCreate();

}  // namespace vynsdk_400
