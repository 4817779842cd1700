// KVynReaderFront: what the native reader needs of the import front that
// runs it: progress through the front's options, the repairs and resample
// budget the whole import shares, and a nested import of a scene the open
// file holds (a character pose's), made by a front of its own.
#pragma once

#include "nativeio/kvynio.h"
#include "nativeio/kstreamoptionsvyn.h"

namespace vynsdk_400 {

class IVynObject;
class KVynReadRepairs;
class KVynScene;

class KVynReaderFront : public KVynIO {
public:
    explicit KVynReaderFront(KVynSdkManager& pManager) : KVynIO(pManager) {}

    // Reads the scene nested at the object's current block into pScene with
    // the listed native options off; the nested front's repairs and messages
    // stay its own.
    virtual bool ImportNested(KVynScene& pScene, IVynObject& pObject, KStreamOptionsVyn::EOption const* pOff,
                              int pOffCount) = 0;

protected:
    friend class KVynReaderVyn;
    virtual KVynReadRepairs& GetReadRepairs() = 0;
};

}  // namespace vynsdk_400
