// KStreamOptions3ds: options of the 3DS reader and writer (1, 7 to 17),
// three content counts and, alone among the geometry options, a take name.
#pragma once

#include <cstdint>

#include "formats/geometry/common/kstreamoptionsbase.h"

namespace vynsdk_400 {

class KStreamOptions3ds : public KStreamOptionsBase {
    KCLASSID_DECLARE(KStreamOptions3ds)

public:
    enum EContentCount : int { kContentCount0 = 0, kContentCount1 = 1, kContentCount2 = 2 };
    static constexpr int kContentCountCount = 3;

    KStreamOptions3ds();
    ~KStreamOptions3ds() override;

    bool Is(int pClassId) const override;
    // Options 1 and 7 to 17 back to their defaults, counts 0; other slots
    // and the export settings untouched.
    void Reset() override;
    // True: the 3DS reader records the take it read.
    bool HandleTakes() const override;
    // The base copy and the three counts.
    KStreamOptions3ds& operator=(KStreamOptions3ds const& pOther);

    // Indexes outside 0..2 are ignored (and read 0).
    void SetContentCount(EContentCount pCount, int pValue);
    int GetContentCount(EContentCount pCount) const;

private:
    KStreamOptions3ds(KStreamOptions3ds const&) = delete;

    int32_t mContentCounts[kContentCountCount];
};

// A new object owned by the caller (released with Destroy).
KStreamOptions3ds* KStreamOptions3dsCreate();

}  // namespace vynsdk_400
