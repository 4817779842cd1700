// KVynWriterVyn: the writer of the native file's version-5 layout (file version 5800),
// in text, binary or enciphered binary form. The export front creates one
// per file and sets its export mode. Everything it writes is
// KVynWriterVynCommon's, in this layout.
#pragma once

#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

class KVynWriterVyn : public KVynWriterVynCommon {
public:
    // Binary by default.
    KVynWriterVyn(KVynSdkManager& pManager, KVynWriterFront& pFront);
};

}  // namespace vynsdk_400
