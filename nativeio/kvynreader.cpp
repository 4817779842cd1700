/*
 * Holds the message text for each reader error id and reports node names that occur more than once
 * under a node, leaving the search to a finder and condensing its result into text.
 */
#include "nativeio/kvynreader.h"

#include <string>
#include <unordered_set>

#include "scene/kvynnode.h"
#include "scene/kvynobject.h"
#include "scene/kvynnodefinderduplicatename.h"

namespace vynsdk_400 {

// Indexed by EError, so the order must follow the enum: eWrongPassword is 5 and picks "Wrong
// password".
char const* const KVynReader::sErrorTable[KVynReader::eErrorCount] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "Wrong password",
    "Stream options not set",
    "Unidentified error",
};

KVynReader::KVynReader(KVynSdkManager& pManager) : mManager(pManager), mError(sErrorTable, eErrorCount) {}

KVynReader::~KVynReader() {}

bool KVynReader::CheckDuplicateNodeNames(KVynNode* pNode, KString& pNames) {
    if (!pNode) return true;
    // Node names only, within the subtree: no reference entity.
    KVynNodeFinderDuplicateName lFinder(nullptr);
    lFinder.SetState(KVynNodeFinderDuplicateName::eCheckNode, true);
    lFinder.SetState(KVynNodeFinderDuplicateName::eCheckMaterial, false);
    lFinder.SetState(KVynNodeFinderDuplicateName::eCheckTexture, false);
    lFinder.SetState(KVynNodeFinderDuplicateName::eCheckGobo, false);
    lFinder.Apply(*pNode);
    KArrayTemplate<KVynObject*>& lDuplicates = lFinder.GetDuplicateNodeArray();
    if (lDuplicates.GetCount() == 0) return true;
    // A name repeated many times is reported once; a set keeps the pass
    // linear in the number of duplicates.
    std::unordered_set<std::string> lReported;
    // Names are appended to whatever pNames already holds. Duplicates named Arm, Arm and Leg add
    // two lines, since the second insert of Arm fails; a null entry or name counts as an empty
    // name and still gets its line.
    for (int i = 0; i < lDuplicates.GetCount(); ++i) {
        char const* lName = lDuplicates[i] ? lDuplicates[i]->GetName() : nullptr;
        if (!lName) lName = "";
        if (!lReported.insert(lName).second) continue;
        pNames += "\n    ";
        pNames += lName;
    }
    return false;
}

}  // namespace vynsdk_400
