// The "GoboManager" section: the gobos first, then which light projects
// which. The names are looked up through indexes built once per section, so
// the cost stays linear in the file and the scene however many assignments
// the file holds.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "attributes/kvyngobo.h"
#include "attributes/kvynlight.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynnodenameindex.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvynreadervynvalues.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

std::string Text(char const* pValue) { return pValue ? std::string(pValue) : std::string(); }

}  // namespace

void KVynReaderVyn::ReadGobo(KVynScene& pScene) {
    if (!mObject || !mObject->FieldReadBegin("GoboManager")) return;
    {
        KVynReadBlock lBlock(*mObject);
        if (lBlock.IsOpen()) ReadGoboSection(pScene);
    }
    mObject->FieldReadEnd();
}

void KVynReaderVyn::ReadGoboSection(KVynScene& pScene) {
    IVynObject& lObject = *mObject;
    KVynSdkManager& lManager = GetSdkManager();

    std::vector<KVynGobo*> lGobos;
    std::unordered_map<std::string, size_t> lGoboByName;  // first gobo of the name
    while (lObject.FieldReadBegin("Gobo")) {
        {
            KVynReadBlock lBlock(lObject);
            if (lBlock.IsOpen()) {
                if (KVynGobo* lGobo = lManager.CreateKVynGobo("")) {
                    ReadKVynGobo(*lGobo);
                    lGoboByName.emplace(Text(lGobo->GetName()), lGobos.size());
                    lGobos.push_back(lGobo);
                }
            }
        }
        lObject.FieldReadEnd();
    }

    // Only lights given a gobo here can hold one of these gobos; which one
    // each ends with decides what is kept (a light named twice keeps its last).
    std::vector<KVynLight*> lAssigned;
    KVynNodeNameIndex lNodeByName;
    KVynNode* lRoot = pScene.GetRootNode();
    KString const lGoboPrefix = KVynObject::GetDefaultNameSpacePrefix(KVynObject::kNameSpaceVideo);
    while (lObject.FieldReadBegin("LightGobo")) {
        if (!lGobos.empty() && lRoot && lObject.FieldReadGetCount() >= 2) {
            std::string const lNodeName = Text(lObject.FieldReadC());
            std::string const lGoboName = Text(lObject.FieldReadC());
            if (!lNodeByName.IsBuilt()) lNodeByName.Build(*lRoot);
            KVynNode* lNode = lNodeByName.Find(lNodeName.c_str());
            KVynLight* lLight = lNode ? lNode->GetLight() : nullptr;
            // Compared as the gobo stores its name, as node names are.
            auto lGobo = lGoboByName.find(
                KVynSdkManager::PrefixName(lGoboPrefix.ToChars(), lGoboName.c_str()).ToChars());
            if (lLight && lGobo != lGoboByName.end() && lLight->SetGobo(lGobos[lGobo->second])) {
                lAssigned.push_back(lLight);
            }
        }
        lObject.FieldReadEnd();
    }

    std::unordered_map<KVynGobo*, size_t> lIndexOf;
    for (size_t i = 0; i < lGobos.size(); ++i) lIndexOf.emplace(lGobos[i], i);
    std::vector<char> lUsed(lGobos.size(), 0);
    for (KVynLight* lLight : lAssigned) {
        auto lFound = lIndexOf.find(lLight->GetGobo());
        if (lFound != lIndexOf.end()) lUsed[lFound->second] = 1;
    }
    for (size_t i = 0; i < lGobos.size(); ++i) {
        if (!lUsed[i]) lManager.DestroyKVynGobo(lGobos[i]);
    }
}

bool KVynReaderVyn::ReadKVynGobo(KVynGobo& pGobo) {
    IVynObject& lObject = *mObject;
    pGobo.SetName(lObject.FieldReadC("GoboName", ""));
    pGobo.SetFileName(lObject.FieldReadC("GoboPath", ""));
    if (lObject.FieldReadBegin("DrawComponent")) {
        // A field short of its three flags is taken as absent.
        if (lObject.FieldReadGetCount() >= 3) {
            bool const lGround = lObject.FieldReadI() != 0;
            bool const lVolumetric = lObject.FieldReadI() != 0;
            bool const lFront = lObject.FieldReadI() != 0;
            pGobo.SetGroundProjection(lGround);
            pGobo.SetVolumetricProjection(lVolumetric);
            pGobo.SetFrontVolumetricProjection(lFront);
        }
        lObject.FieldReadEnd();
    }
    return true;
}

}  // namespace vynsdk_400
