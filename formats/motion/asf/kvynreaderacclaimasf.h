// KVynReaderAcclaimAsf: the reader of Acclaim ASF skeleton files (import
// format 6). The bones become LimbNode skeleton nodes ("<name>_End" under
// leaves of some length), under "<skeleton>:reference" when option 8 is on;
// the skeleton model stays in the options, owned by them, for an AMC read
// to animate. A failed read leaves the scene as it was.
#pragma once

#include "formats/motion/asf/kvynfileacclaimasf.h"
#include "formats/motion/common/kvynmotiontextreader.h"

namespace vynsdk_400 {

class KVynReaderAcclaimAsf : public KVynMotionTextReader<KVynFileAcclaimAsf> {
public:
    explicit KVynReaderAcclaimAsf(KVynSdkManager& pManager);
    ~KVynReaderAcclaimAsf() override;

    // Options 8 (ImportCreateReferenceNode) 1, 9 (ImportDummyNodes) and 10
    // (ImportLimits) 0; the caller owns them. Null with error 3 (no file).
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    // False with error 3 (no file), 6 (options) or 0 (the file does not
    // parse, or two nodes would share a name; the second message callback
    // is shown the names).
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
