// KVynWriterBiovision: the writer of Biovision BVH files (export format 5).
// The skeleton below the export root is written as a BVH hierarchy and its
// current take sampled into the MOTION section, rotations as Z, X, Y.
#pragma once

#include "formats/motion/bvh/kvynfilebiovision.h"
#include "formats/motion/common/kvynmotiontextwriter.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KStreamOptionsMotion;
class KVynNode;

class KVynWriterBiovision : public KVynMotionTextWriter<KVynFileBiovision> {
public:
    explicit KVynWriterBiovision(KVynSdkManager& pManager);
    ~KVynWriterBiovision() override;

    // Option 0 off, 13 off, 14 on; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // False with error 1 (no file), 2 (no root node), 4 (no motion options),
    // 5 (a blank in a node name) or 3 (the file could not be written whole).
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    // Both walk the subtree on an explicit stack: any depth.
    void WriteNode(KVynNode* pNode, int pIndent, bool pRotationOnly, bool pZXY, KVynVector4& pScale);
    void WriteNodeMotion(KVynNode* pNode, KTime pTime, bool pRotationOnly, bool pZXY, KVynVector4& pScale);
    bool IsEndSite(KVynNode* pNode);

private:
    KStreamOptionsMotion* mOptions;  // during Write only
    KVynNode* mRoot;                 // during Write only
    bool mGlobal;
};

}  // namespace vynsdk_400
