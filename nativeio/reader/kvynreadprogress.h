// KVynReadProgress: the progress of one native read. The read is cut into
// sections of equal share (the objects, the scene passes, each take), and
// each section reports its own 0 to 100 percent into its share, so the
// caller sees one run from 0 to 100 percent that never goes back. Outside a
// run a section's report goes out as it is.
#pragma once

#include <cstdint>

namespace vynsdk_400 {

class KVynIO;

class KVynReadProgress {
public:
    KVynReadProgress() = default;

    // Starts a run of pSections sections (at least one) and reports 0.
    void Begin(KVynIO* pFront, int pSections);
    // The next section starts; a run's sections past the count share the
    // last one's place.
    void BeginSection();
    // pPercent of the current section done; pMessage may be null.
    void Report(KVynIO* pFront, char const* pMessage, float pPercent);
    // Reports 100 percent and ends the run; nothing outside a run.
    void End();
    bool IsRunning() const { return mFront != nullptr; }

private:
    KVynReadProgress(KVynReadProgress const&) = delete;
    KVynReadProgress& operator=(KVynReadProgress const&) = delete;

    KVynIO* mFront = nullptr;
    int32_t mSections = 0;
    int32_t mCurrent = -1;
    double mLast = 0.0;
};

}  // namespace vynsdk_400
