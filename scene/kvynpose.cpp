/*
 * Keeps a pose's list of node names and matrices and refuses an entry that would give a node a
 * second matrix. Entries come in through Add, which validates the name against the scenes' indexes
 * of bind entries (bind poses only) and then against the pose itself. Lookups by name use a map
 * that is rebuilt when stale. Added entries are passed on to the scenes at once, while removals
 * and renames in a listed bind pose raise a shared generation counter that makes the scenes
 * rebuild their indexes. Properties are left to an owned handler.
 */
#include "scene/kvynpose.h"

#include <unordered_set>

#include "object/kproperty.h"
#include "scene/kvynposeproperties.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

namespace {

char const* const kPoseErrorTexts[] = {"Error", nullptr};

// Shared by every pose: what the getters answer out of range.
KString const& FallbackName() {
    static KString const sName;
    return sName;
}

KVynMatrix& FallbackMatrix() {
    static KVynMatrix sMatrix;
    return sMatrix;
}

// One counter for the whole process, so a change in one listed bind pose makes the index of each
// scene stale, even of scenes that do not list that pose.
uint64_t& ListedEntryGeneration() {
    static uint64_t sGeneration = 0;
    return sGeneration;
}

}  // namespace

KVynPose::KVynPose(KVynSdkManager& pManager, KString& pName, bool pBindPose)
    : KVynTakeNodeContainer(pManager, pName.ToChars(), &mError),
      mError(kPoseErrorTexts, eErrorCount),
      mType(pBindPose ? 'b' : 'r'),
      mPropertyHandler(new KVynPoseProperties(this)),
      mNameIndexValid(true) {
    // Set on each construction, so that GetMatrix's out-of-range answer is the identity before a
    // pose can be asked for it.
    FallbackMatrix().SetIdentity();
}

KVynPose::~KVynPose() {
    // A pose may go while scenes still list it: they drop it. They are
    // known here, not through the manager, which may be going too.
    std::vector<KVynScene*> lScenes;
    // Swapped out first, so the member is already empty while the scenes let go; DropPose does not
    // call back into SetListedBy.
    lScenes.swap(mListedBy);
    for (KVynScene* lScene : lScenes) lScene->DropPose(this);
    // Forced, since the unforced path would go through the manager. The scenes' indexes may hold
    // pointers to this pose and must be rebuilt before their next use.
    ListedEntriesChanged(true);
    if (mPropertyHandler) mPropertyHandler->Destroy(0);
    mPropertyHandler = nullptr;
    for (KVynPoseInfo* lInfo : mPoseInfo) delete lInfo;
    mPoseInfo.clear();
}

void KVynPose::SetListedBy(KVynScene* pScene, bool pListed) {
    if (pListed) {
        mListedBy.push_back(pScene);
        return;
    }
    // Takes out one listing per call; AddPose refuses a pose the scene already lists, so a scene
    // stands here at most once.
    for (size_t i = mListedBy.size(); i-- > 0;) {
        if (mListedBy[i] == pScene) {
            mListedBy.erase(mListedBy.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void KVynPose::Destruct() {
    if (mPropertyHandler) mPropertyHandler->Destruct();
}

KVynPropertyHandler* KVynPose::GetPropertyHandler() { return mPropertyHandler; }

void KVynPose::FillPropertyList(void* pList) { FillPropertyListFrom(mPropertyHandler, pList); }

KString KVynPose::GetTypeName() { return KString(mType == 'r' ? "RestPose" : "BindPose"); }

KStringList KVynPose::GetTypeFlags() { return KStringList(); }

void KVynPose::PropertyAdded(KVynUserProperty* pProperty) { HandlerPropertyAdded(mPropertyHandler, pProperty); }

void KVynPose::PropertyRemoved(KVynUserProperty* pProperty) { HandlerPropertyRemoved(mPropertyHandler, pProperty); }

void KVynPose::AddChannels(KVynTakeNode* pTakeNode) { AddAnimatableChannels(mPropertyHandler, pTakeNode); }

void KVynPose::PublishProperties() {
    if (!mPropertyHandler) return;
    // Seeded with the kernel properties that already have a user property, so a repeated call does
    // not wrap them again.
    std::unordered_set<KProperty*> lWrapped;
    for (int i = 0; i < GetPropertyCount(); ++i)
        if (KProperty* lKProperty = GetProperty(i)->GetKProperty()) lWrapped.insert(lKProperty);
    int const lCount = mPropertyHandler->GetPropertyCount();
    for (int i = 0; i < lCount; ++i) {
        KProperty* lProperty = mPropertyHandler->GetProperty(i);
        if (!lProperty || lWrapped.count(lProperty)) continue;
        KVynUserProperty* lUser = GetSdkManager().CreateKVynUserProperty(lProperty);
        if (!lUser) continue;
        lWrapped.insert(lProperty);
        AddProperty(lUser);
    }
}

// ---- Entries ---------------------------------------------------------------------------

int KVynPose::Find(char const* pNodeName) const {
    if (!pNodeName) return -1;
    if (!mNameIndexValid) {
        // emplace keeps the first value of a key, so of two entries with one name the lower index
        // wins: with "Hip" at 1 and 3, Find answers 1.
        mNameIndex.clear();
        for (size_t i = 0; i < mPoseInfo.size(); ++i)
            mNameIndex.emplace(std::string(mPoseInfo[i]->mNodeName.ToChars()), static_cast<int>(i));
        mNameIndexValid = true;
    }
    auto lIt = mNameIndex.find(std::string(pNodeName));
    return lIt == mNameIndex.end() ? -1 : lIt->second;
}

// A free name passes with pIndex -1; a known one passes only when the matrices compare equal. On
// false, pIndex still tells which entry is in the way.
bool KVynPose::LocalValidateParams(KString const& pNodeName, KVynMatrix const& pMatrix, int& pIndex) const {
    pIndex = Find(pNodeName.ToChars());
    if (pIndex < 0) return true;
    return mPoseInfo[static_cast<size_t>(pIndex)]->mMatrix == pMatrix;
}

// Example: a listed bind pose holds "Hip" with the identity. Offering "Hip" with a translation of
// 5 to another bind pose fails with pIndex -1, as the clash lies outside that pose; a rest pose
// skips the scenes and looks at its own entries alone. This pose is passed as the exception
// because its own entries are checked last.
bool KVynPose::ValidateParams(KString const& pNodeName, KVynMatrix const& pMatrix, int& pIndex) const {
    if (mType == 'b') {
        // Each scene answers from its index of bind entries.
        KVynSdkManager& lManager = GetSdkManager();
        for (int s = 0; s < lManager.GetKVynSceneCount(); ++s) {
            KVynScene* lScene = lManager.GetKVynScene(s);
            if (lScene && lScene->HasConflictingBindEntry(pNodeName.ToChars(), pMatrix, this)) {
                pIndex = -1;
                return false;
            }
        }
    }
    return LocalValidateParams(pNodeName, pMatrix, pIndex);
}

uint64_t KVynPose::GetListedEntryGeneration() { return ListedEntryGeneration(); }

void KVynPose::ListedEntriesChanged(bool pAlways) const {
    if (!pAlways) {
        if (mType != 'b') return;
        bool lListed = false;
        KVynSdkManager& lManager = GetSdkManager();
        for (int s = 0; s < lManager.GetKVynSceneCount() && !lListed; ++s) {
            KVynScene* lScene = lManager.GetKVynScene(s);
            lListed = lScene && lScene->IsPoseListed(this);
        }
        // A pose being filled before any scene lists it leaves the indexes
        // as they are.
        if (!lListed) return;
    }
    ++ListedEntryGeneration();
}

int KVynPose::Add(char const* pNodeName, KVynMatrix& pMatrix, bool pLocalMatrix) {
    if (!pNodeName) return -1;
    KString const lName(pNodeName);
    int lIndex = -1;
    if (!ValidateParams(lName, pMatrix, lIndex)) return -1;
    // A repeat leaves the stored entry as it was, its local flag included.
    if (lIndex >= 0) return lIndex;
    // Entries are separate heap objects, so a reference from GetMatrix survives growth of the
    // vector and ends when Remove deletes the entry.
    mPoseInfo.push_back(new KVynPoseInfo{lName, pMatrix, pLocalMatrix});
    int const lNew = static_cast<int>(mPoseInfo.size()) - 1;
    // A stale map is left alone, as the next Find rebuilds it with this entry. The scenes are told
    // afterwards, since they index an entry only if Find answers its index.
    if (mNameIndexValid) mNameIndex.emplace(std::string(pNodeName), lNew);
    // The scenes that list this pose take the entry into their indexes.
    if (mType == 'b') {
        KVynSdkManager& lManager = GetSdkManager();
        for (int s = 0; s < lManager.GetKVynSceneCount(); ++s) {
            if (KVynScene* lScene = lManager.GetKVynScene(s)) lScene->NoteBindEntryAdded(this, lNew);
        }
    }
    return lNew;
}

void KVynPose::Remove(int pIndex) {
    if (pIndex < 0 || pIndex >= GetCount()) return;
    delete mPoseInfo[static_cast<size_t>(pIndex)];
    mPoseInfo.erase(mPoseInfo.begin() + pIndex);
    // Later entries move down by one (remove 1 of 0, 1, 2 and the old 2 becomes 1), so the mapped
    // indexes no longer hold.
    mNameIndexValid = false;
    ListedEntriesChanged(false);
}

KString const& KVynPose::GetNodeName(int pIndex) const {
    if (pIndex < 0 || pIndex >= GetCount()) return FallbackName();
    return mPoseInfo[static_cast<size_t>(pIndex)]->mNodeName;
}

void KVynPose::ReplaceNodeName(int pIndex, char const* pName) {
    if (pIndex < 0 || pIndex >= GetCount() || !pName || !*pName) return;
    mPoseInfo[static_cast<size_t>(pIndex)]->mNodeName = pName;
    mNameIndexValid = false;
    ListedEntriesChanged(false);
}

KVynMatrix const& KVynPose::GetMatrix(int pIndex) const {
    if (pIndex < 0 || pIndex >= GetCount()) return FallbackMatrix();
    return mPoseInfo[static_cast<size_t>(pIndex)]->mMatrix;
}

bool KVynPose::IsLocalMatrix(int pIndex) const {
    if (pIndex < 0 || pIndex >= GetCount()) return false;
    return mPoseInfo[static_cast<size_t>(pIndex)]->mMatrixIsLocal;
}

bool KVynPose::GetPosesContaining(KVynSdkManager& pManager, char const* pNodeName, KArrayTemplate<KVynPose*>& pPoses,
                                  KArrayTemplate<int>& pIndexes, char pType) {
    bool lFound = false;
    for (int s = 0; s < pManager.GetKVynSceneCount(); ++s) {
        KVynScene* lScene = pManager.GetKVynScene(s);
        for (int p = 0; p < lScene->GetPoseCount(); ++p) {
            KVynPose* lPose = lScene->GetPose(p);
            if (!lPose || (pType && lPose->mType != pType)) continue;
            int const lIndex = lPose->Find(pNodeName);
            if (lIndex < 0) continue;
            // The two arrays grow in step, one pair per find; a pose listed by two scenes is
            // reported twice.
            pPoses.Add(lPose);
            pIndexes.Add(lIndex);
            lFound = true;
        }
    }
    return lFound;
}

bool KVynPose::GetPosesContaining(KVynSdkManager& pManager, char const* pNodeName, KArrayTemplate<KVynPose*>& pPoses,
                                  KArrayTemplate<int>& pIndexes) {
    return GetPosesContaining(pManager, pNodeName, pPoses, pIndexes, 0);
}

bool KVynPose::GetBindPoseContaining(KVynSdkManager& pManager, char const* pNodeName,
                                     KArrayTemplate<KVynPose*>& pPoses, KArrayTemplate<int>& pIndexes) {
    return GetPosesContaining(pManager, pNodeName, pPoses, pIndexes, 'b');
}

bool KVynPose::GetRestPoseContaining(KVynSdkManager& pManager, char const* pNodeName,
                                     KArrayTemplate<KVynPose*>& pPoses, KArrayTemplate<int>& pIndexes) {
    return GetPosesContaining(pManager, pNodeName, pPoses, pIndexes, 'r');
}

}  // namespace vynsdk_400
