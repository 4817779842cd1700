// KVynWriterFront: what the native writers need of the export front that
// runs them: progress through the front's options and a nested export of a
// scene into the file being written (a character pose's), made by a front
// of its own.
#pragma once

#include "kernel/strings/kstring.h"
#include "nativeio/kvynio.h"

class KStreamOptions;

namespace vynsdk_400 {

class IVynObject;
class KVynScene;

class KVynWriterFront : public KVynIO {
public:
    explicit KVynWriterFront(KVynSdkManager& pManager) : KVynIO(pManager) {}

    // Writes pScene at the object's current block in the given layout;
    // pMessage receives the nested writer's message. False when no front
    // could be made or the write failed.
    virtual bool ExportNested(KVynScene& pScene, KStreamOptions* pOptions, IVynObject& pObject, bool pLayout6,
                              KString& pMessage) = 0;
};

}  // namespace vynsdk_400
