// KVynHtrSegment: one segment of an HTR file while it is read: its name,
// base position in scene units, the inverse of its global rest rotation,
// and the node and nine curves made for it (not owned).
#pragma once

#include <cstdint>
#include <string>

#include "kernel/math/kgemath.h"
#include "kernel/time/ktime.h"

class KFCurve;

namespace vynsdk_400 {

class KVynNode;

class KVynHtrSegment {
public:
    static constexpr int kNameSize = 256;
    enum ECurve : int32_t { eTX = 0, eTY, eTZ, eRX, eRY, eRZ, eSX, eSY, eSZ, eCurveCount };

    KVynHtrSegment();

    void Init(char const* pName, int pTag);
    // The base rotation from three angles (degrees) in the order of the code.
    void SetBasePosition(KgeTVector& pT, KgeRVector& pR, int pOrderCode, double pLength);
    // Reserves keys for the frames, at most as many as MotionKey_Begin does.
    void StartSampling(int pCount);
    // Appends the keys of one frame; false when the curves ran out of storage.
    bool AddFrame(int pKey, KTime& pTime, KgeTVector& pT, KgeRVector& pR, KgeSVector& pS);
    // Ends the bulk edit at the keys added.
    void StopSampling(int pCount);

    // Names are read up to kNameSize - 1 characters; most are short.
    std::string mName;
    int32_t mTag;
    KgeTVector mBaseTranslation;
    KgeRMatrix mBaseRotation;
    double mLength;
    KgeRMatrix mRotationOffset;
    KVynNode* mNode;
    KFCurve* mCurves[eCurveCount];
};

}  // namespace vynsdk_400
