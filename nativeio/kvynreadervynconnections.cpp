// The version-6 "Connections" section: each "Connect" links two objects
// the "Objects" section registered by name, or an object to a property of
// another. Anything that cannot be resolved is skipped without a word.
// Also the reading of a block's channels into a curve-node tree and of a
// take's time warps.
#include <cstdint>
#include <unordered_set>

#include "curves/kfcurvenode.h"
#include "kernel/containers/kset.h"
#include "kernel/strings/kstring.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kvynreadervyn.h"
#include "object/kobject.h"
#include "object/kplug.h"
#include "object/kproperty.h"

namespace vynsdk_400 {

namespace {

char const kConnections[] = "Connections";
char const kConnect[] = "Connect";
char const kTimeWarps[] = "TimeWarps";
char const kTimeWarp[] = "TW";
unsigned long const kPlugInterfaceId = 0xDE1947F3ul;

// The registered object of that name as an object; null when the name is
// unknown or names no object.
KObject* FetchObject(IVynObject& pLayer, char const* pName) {
    IKObject* lObject = pLayer.ObjectFetch(pName);
    if (!lObject) return nullptr;
    KPlug* lPlug = static_cast<KPlug*>(lObject->IQuery(kPlugInterfaceId, 0));
    if (!lPlug || !lPlug->Is(KObject::ClassId)) return nullptr;
    return static_cast<KObject*>(lPlug);
}

}  // namespace

bool KVynReaderVyn::IsAlreadyConnected(KPlug& pSource, KPlug& pDestination) {
    // Searched from the side with fewer connections: a scene root with many
    // children, or a material on many nodes, is never scanned per connect.
    if (pDestination.GetSrcCount() <= pSource.GetDstCount()) return pDestination.IsConnectedSrc(&pSource);
    return pSource.IsConnectedDst(&pDestination);
}

bool KVynReaderVyn::ReadConnectionSection() {
    if (!mObject) return true;
    if (!mObject->FieldReadBegin(kConnections)) return true;
    {
        KVynReadBlock lBlock(*mObject);
        if (lBlock.IsOpen()) {
            while (mObject->FieldReadBegin(kConnect)) {
                ReadConnect();
                mObject->FieldReadEnd();
            }
        }
    }
    mObject->FieldReadEnd();
    return true;
}

void KVynReaderVyn::ReadConnect() {
    KString const lKind(mObject->FieldReadC());
    bool const lToProperty = lKind == "OP";
    if (!lToProperty && lKind != "OO") return;
    KString const lSourceName(mObject->FieldReadC());
    KString const lDestinationName(mObject->FieldReadC());
    KString const lPropertyName(lToProperty ? mObject->FieldReadC() : "");

    KObject* lSource = FetchObject(*mObject, lSourceName.ToChars());
    KObject* lOwner = FetchObject(*mObject, lDestinationName.ToChars());
    if (!lSource || !lOwner) return;
    KPlug* lDestination = lOwner;
    if (lToProperty) {
        if (lPropertyName.IsEmpty()) return;
        lDestination = lOwner->FindPropertyByName(lPropertyName.ToChars());
        if (!lDestination) return;
    }
    if (IsAlreadyConnected(*lSource, *lDestination)) return;
    // A node made its own ancestor is refused by the node's own connection
    // check; the connection is then simply absent.
    lDestination->ConnectSrc(lSource, kConnectionNormal);
}

// ---- Channels and time warps

bool KVynReaderVyn::ReadAnimation(KVyn& pFile, KFCurveNode* pTree) {
    if (!pTree) return true;
    // Each call takes the next "Channel" instance, so this ends with them.
    while (KFCurveNodeCreate(&pFile, pTree, false, true, false)) {
    }
    return true;
}

bool KVynReaderVyn::ReadTimeWarps(KVyn& pFile, KSet& pSet) {
    if (!pFile.FieldReadBegin(kTimeWarps)) return true;
    {
        KVynReadBlock lBlock(pFile);
        if (lBlock.IsOpen()) {
            pFile.FieldReadI("Version", 0);
            // Numbers in the set so far, looked up without sorting it per warp.
            std::unordered_set<uintptr_t> lNumbers;
            for (int i = 0; i < pSet.GetCount(); ++i) {
                uintptr_t lKey = 0;
                pSet.GetFromIndex(i, &lKey);
                lNumbers.insert(lKey);
            }
            while (pFile.FieldReadBegin(kTimeWarp)) {
                int const lNumber = pFile.FieldReadI();
                KFCurveNode* lWarp = nullptr;
                {
                    KVynReadBlock lWarpBlock(pFile);
                    if (lWarpBlock.IsOpen()) lWarp = KFCurveNodeCreate(&pFile, false, false);
                }
                if (lWarp) {
                    uintptr_t const lKey = static_cast<uintptr_t>(static_cast<uint32_t>(lNumber));
                    // A repeated number would leave its first warp unreachable.
                    if (!lNumbers.insert(lKey).second)
                        lWarp->Destroy();
                    else
                        pSet.Add(lKey, reinterpret_cast<uintptr_t>(lWarp));
                }
                pFile.FieldReadEnd();
            }
        }
    }
    pFile.FieldReadEnd();
    return true;
}

}  // namespace vynsdk_400
