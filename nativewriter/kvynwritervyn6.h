// KVynWriterVyn6: the writer of the native file's version-6 layout (file version 6000),
// in text, binary or enciphered binary form. The export front creates one
// per file and sets its export mode. Everything it writes is
// KVynWriterVynCommon's, in this layout.
#pragma once

#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

class KVynWriterVyn6 : public KVynWriterVynCommon {
public:
    // Binary by default.
    KVynWriterVyn6(KVynSdkManager& pManager, KVynWriterFront& pFront);
};

}  // namespace vynsdk_400
