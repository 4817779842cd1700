// KVynFileAscension: an Ascension BRD tracker file, one sample a line:
// "frame tracker P x y z Q qx qy qz qw sec usec". No header, no comments;
// blank lines are skipped and lines may come in any order.
#pragma once

#include "formats/motion/common/kvynmotiontextfile.h"
#include "kernel/math/kvynquaternion.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KVynFileAscension : public KVynMotionTextFile {
public:
    KVynFileAscension();
    ~KVynFileAscension() override;

    // The first line with pFirst, else the next. False when there is no
    // further line (IsEof) or the line is not a whole sample (the outputs are
    // then partly filled).
    bool ReadLine(int& pFrame, int& pTracker, KVynVector4& pPosition, KVynQuaternion& pRotation, KTime& pTime,
                  bool pFirst);
    void PrintLine(int pFrame, int pTracker, KVynVector4 pPosition, KVynQuaternion pRotation, KTime pTime);
};

}  // namespace vynsdk_400
