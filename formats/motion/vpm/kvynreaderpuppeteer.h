// KVynReaderPuppeteer: the reader of Puppeteer VPM files (import format 11).
// Every segment block becomes an optical marker node keyed on translation,
// rotation and scaling from the options' start and period, under one root
// node "VPM:reference" (or "VPM:optical"), in a take named after the file.
#pragma once

#include "formats/motion/common/kvynmotiontextreader.h"
#include "formats/motion/vpm/kvynfilepuppeteer.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KStreamOptionsMotion;

class KVynReaderPuppeteer : public KVynMotionTextReader<KVynFilePuppeteer> {
public:
    // Segments of one file at most; the import ends there with a warning (a
    // node costs far more than the few lines of a block).
    static constexpr int kMaxSegmentCount = 1024;

    explicit KVynReaderPuppeteer(KVynSdkManager& pManager);
    // Start 0, the first block's frame count and 1 / frame time as the rate;
    // the caller owns them. Null with error 3 (no file) or 0 (first block's
    // header unreadable).
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    // False with error 3, 6 or 0 (first block unreadable, duplicate segment
    // names); the scene is then left as it was. A later block that cannot be
    // read whole ends the import before it.
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    // One block into a new node under pParent; false (nothing added) when no
    // whole block could be read.
    bool ReadNode(KVynNode* pParent, KString const& pTakeName, KStreamOptionsMotion* pOptions, bool pFirst);

private:
    // Whether the last ReadNode found a line to start a block on: a block
    // that then fails was cut off or broken, not the end of the file.
    bool mBlockStarted;
};

}  // namespace vynsdk_400
