// KVynReaderDravelonMov: the reader of MOV column files (import format 12).
// The options say which channel groups (translation, rotation, scaling)
// each node has; every whole group set of columns becomes an optical marker
// node "Marker<n>" under "MOV:reference" (or "MOV:optical"), keyed from the
// options' start and period while the rows stream in.
#pragma once

#include <cstdint>

#include "formats/motion/common/kvynmotiontextreader.h"
#include "formats/motion/mov/kvynfiledravelonmov.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KStreamOptionsMotion;

class KVynReaderDravelonMov : public KVynMotionTextReader<KVynFileDravelonMov> {
public:
    // Nodes of one file at most; columns beyond them are not imported (with
    // a warning): a node costs tens of kilobytes, its columns a few bytes,
    // so one long row must not make a node per three numbers.
    static constexpr int kMaxNodeCount = 1024;

    explicit KVynReaderDravelonMov(KVynSdkManager& pManager);
    // The node ceiling of this reader (kMaxNodeCount unless lowered; at
    // least 1).
    void SetMaxNodeCount(int pCount) { mMaxNodeCount = pCount < 1 ? 1 : pCount; }
    int GetMaxNodeCount() const { return mMaxNodeCount; }
    // Start from the first row's time, the row count, the rate estimated
    // from the first ten times (the global mode when they do not grow),
    // options 0, 1, 2 on and 4 off; the caller owns them. Null with error 3
    // (no file) or 0 (no row, or a first row not made of numbers only).
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    // False with error 3, 0, 6 or 7 ("No animation to import."); the scene
    // is then left as it was.
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    // pCount optical marker nodes "Marker0", "Marker1", ..., outside any scene.
    void CreateNodeArray(KArrayTemplate<KVynNode*>& pNodes, int pCount);
    // The root node under the scene's root, every node under it.
    void InsertNodeArrayInScene(KStreamOptionsMotion* pOptions, KVynScene& pScene, KArrayTemplate<KVynNode*>& pNodes);

    // The rate of the first times of a file (positive finite intervals
    // only); 0 when they give none.
    static double EstimateFrameRate(double const* pTimes, int pCount);

private:
    int32_t mMaxNodeCount;
};

}  // namespace vynsdk_400
