/*
 * Holds a surface's skin links, blend-shape targets and pivot on top of the layer container, and
 * ties the shapes to animation channels. The shape name is the link between the parts: it names
 * the property on the node's handler and the curve node under a take's root, and mShapeNames runs
 * parallel to mShapes so that one index serves both. AddShape validates first, then stores shape
 * and name, then makes the property, then the channels of the node's takes. Converting to
 * version-5 names records the former names before it renames, and a revert works from those
 * records, so they must outlive the last take to be reverted. Links, shapes, names and look-up
 * tables share one lazily made Deformers block, so readers have to allow for it being null.
 */
#include "attributes/kvyngeometry.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "attributes/kvynattributechannels.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynshape.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/math/kgemath.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// In the order of EError: id 0 is the out-of-range text and id 9 the missing curve. A new enum
// value needs its text at the same position, or the slots left at the end are null.
char const* const kGeometryErrorTexts[KVynGeometry::eErrorCount] = {
    "Parameter out of range.", "Parameter is NULL.",     "Material not found.",
    "Material already added.", "Texture not found.",     "Texture already added.",
    "Shape already added.",    "Shape name is invalid.", "Shape name is already used.",
    "No shape curve found.",
};

// White space off both ends, as the kernel strings count it.
KString Trimmed(char const* pName) { return pName ? KString(pName).UnPad(KString::ePadBoth) : KString(); }

// Display colours of the shape channels, by shape index modulo 20.
float const kShapeColors[20][3] = {
    {1.0f, 0.0f, 0.0f},   {0.0f, 1.0f, 0.0f},    {0.0f, 0.0f, 1.0f},    {1.0f, 1.0f, 0.0f},
    {0.0f, 1.0f, 1.0f},   {1.0f, 0.0f, 1.0f},    {0.47f, 0.0f, 0.0f},   {0.3f, 0.61f, 0.0f},
    {0.51f, 0.75f, 1.0f}, {1.0f, 0.49f, 0.0f},   {0.57f, 0.0f, 1.0f},   {1.0f, 0.78f, 1.0f},
    {0.0f, 0.35f, 0.0f},  {1.0f, 0.98f, 0.61f},  {0.65f, 0.49f, 0.31f}, {0.8f, 0.8f, 0.8f},
    {0.78f, 1.0f, 0.61f}, {1.0f, 0.86f, 0.73f},  {0.37f, 0.0f, 0.37f},  {0.65f, 0.65f, 0.0f},
};

// Slots may be null, since SetNameAt pads with them; deleting a null pointer does nothing.
void DeleteNames(KArrayTemplate<KString*>& pNames) {
    for (int i = 0; i < pNames.GetCount(); ++i) delete pNames[i];
    pNames.Clear();
}


// The direct children of a curve node by name (case-insensitive), so that a
// pass over all shapes looks each name up once instead of scanning. A taken
// child is marked dead; the first live child of a name answers.
class ChildTable {
public:
    // The positions stored here are those of the root at this moment, in ascending order per name.
    // The root must not gain or lose children until Apply, or the stored positions point at other
    // nodes.
    explicit ChildTable(KFCurveNode* pRoot) : mRoot(pRoot) {
        int const lCount = pRoot->GetCount();
        mDead.assign(static_cast<size_t>(lCount), 0);
        for (int i = 0; i < lCount; ++i)
            if (KFCurveNode* lChild = pRoot->Get(i)) mByName[KString(lChild->GetName()).Upper().ToChars()].mAt.push_back(i);
    }
    // Index of the first live child of that name, or -1.
    int Find(KString const& pName) {
        // With children "A" at 0 and "a" at 3, Find("a") gives 0, after Kill(0) it gives 3, and
        // after Kill(3) it gives -1. mNext only moves forward, which is sound because a killed
        // child never becomes live again, and it keeps repeated look-ups from rescanning dead
        // entries.
        auto lFound = mByName.find(pName.Upper().ToChars());
        if (lFound == mByName.end()) return -1;
        Entry& lEntry = lFound->second;
        while (lEntry.mNext < lEntry.mAt.size() && mDead[static_cast<size_t>(lEntry.mAt[lEntry.mNext])]) ++lEntry.mNext;
        return lEntry.mNext < lEntry.mAt.size() ? lEntry.mAt[lEntry.mNext] : -1;
    }
    KFCurveNode* Get(int pIndex) const { return mRoot->Get(pIndex); }
    void Kill(int pIndex) {
        // Marking instead of deleting keeps the other positions valid while the caller is still
        // looking names up.
        mDead[static_cast<size_t>(pIndex)] = 1;
        mAnyDead = true;
    }
    // An appended node is not entered in the name table, so a later Find in the same pass cannot
    // pick up a channel that has just been renamed.
    void Append(KFCurveNode* pNode) { mAppended.push_back(pNode); }
    // Dead children deleted, the live ones kept in order, the appended ones
    // after them: one pass, removing from the end only.
    void Apply() {
        // When nothing was killed, the existing children stay where they are and only the appended
        // ones are added.
        if (mAnyDead) {
            std::vector<KFCurveNode*> lKept;
            // Working from the end keeps i valid both for the root and for mDead. lKept fills in
            // reverse, hence the backward loop that adds the nodes again: A, B, C with B dead
            // gives lKept = C, A and the root ends as A, C. The name table is not rebuilt
            // afterwards, so the range methods call Apply once, as their last step.
            for (int i = mRoot->GetCount(); i-- > 0;) {
                if (mDead[static_cast<size_t>(i)]) {
                    mRoot->Delete(i);
                } else {
                    lKept.push_back(mRoot->Get(i));
                    mRoot->Remove(i);
                }
            }
            for (size_t i = lKept.size(); i-- > 0;) mRoot->Add(lKept[i]);
        }
        for (KFCurveNode* lNode : mAppended) mRoot->Add(lNode);
        mAppended.clear();
        mAnyDead = false;
    }

private:
    struct Entry {
        std::vector<int> mAt;
        // Index into mAt of the first entry not yet found dead.
        size_t mNext = 0;
    };
    KFCurveNode* mRoot;
    std::unordered_map<std::string, Entry> mByName;
    std::vector<char> mDead;
    std::vector<KFCurveNode*> mAppended;
    bool mAnyDead = false;
};

// A new channel named pName carrying a copy of pSource's curve.
KFCurveNode* RenamedCopy(KFCurveNode* pSource, KString const& pName) {
    // The source is left as it is, so the caller has to kill it separately. The copy has no parent
    // until ChildTable::Apply adds it to the root.
    KFCurveNode* lNode = KFCurveNodeCreate(pName.ToChars(), nullptr, KFCL_NOLAYER, 0);
    lNode->CopyFrom(pSource, false);
    return lNode;
}

// An index past the end and an empty slot both give null, so HasV5Record need not tell them apart.
KString* NameAt(KArrayTemplate<KString*> const& pNames, int pIndex) {
    return pIndex >= 0 && pIndex < pNames.GetCount() ? pNames[pIndex] : nullptr;
}

void SetNameAt(KArrayTemplate<KString*>& pNames, int pIndex, KString const& pName) {
    // Grown with empty slots so that entry i always belongs to shape i,
    // whatever order the shapes are converted in.
    while (pNames.GetCount() <= pIndex) pNames.Add(nullptr);
    // The old string is freed before pName is copied, so pName must not refer to the string held
    // in this very slot. Setting index 2 on an empty list leaves null, null, name.
    delete pNames[pIndex];
    pNames[pIndex] = new KString(pName);
}

}  // namespace

KVynGeometry::KVynGeometry(KVynSdkManager& pManager)
    : KVynLayerContainer(pManager), mError(kGeometryErrorTexts, eErrorCount) {}

KVynGeometry::~KVynGeometry() {
    // The temporary version-5 names need their own call at the end, because DestroyShapes frees
    // only the shape names proper.
    DestroyLinks();
    DestroyShapes();
    ClearTemporaryShapeNames();
}

KVynGeometry::Deformers& KVynGeometry::Deform() {
    // Only code about to store something calls this; readers test mDeform or use the counts, so
    // looking at a surface without links or shapes allocates nothing.
    if (!mDeform) mDeform.reset(new Deformers);
    return *mDeform;
}

KArrayTemplate<KVynLink*> const& KVynGeometry::Links() const {
    // One shared empty list stands in when nothing was ever added, so callers can loop over the
    // reference without a null test.
    static KArrayTemplate<KVynLink*> const kNone;
    return mDeform ? mDeform->mLinks : kNone;
}

KArrayTemplate<KVynShape*> const& KVynGeometry::Shapes() const {
    static KArrayTemplate<KVynShape*> const kNone;
    return mDeform ? mDeform->mShapes : kNone;
}

void KVynGeometry::ForgetShapeLookups() {
    if (!mDeform) return;
    mDeform->mShapeSet.clear();
    mDeform->mShapeNameIndex.clear();
    // An empty index is a correct one only for an empty name list, so this may be called only once
    // mShapeNames has been cleared, as DestroyShapes and ClearShape do.
    mDeform->mShapeNameIndexValid = true;
}

int KVynGeometry::FindShapeName(KString const& pName) {
    if (!mDeform) return -1;
    Deformers& d = *mDeform;
    // Renaming in place only clears the valid flag, and the rebuild waits for the next look-up.
    // emplace keeps the first entry, so if renaming left "A", "B", "A", the answer for "A" is 0.
    if (!d.mShapeNameIndexValid) {
        d.mShapeNameIndex.clear();
        for (int i = 0; i < d.mShapeNames.GetCount(); ++i) d.mShapeNameIndex.emplace(d.mShapeNames[i]->ToChars(), i);
        d.mShapeNameIndexValid = true;
    }
    auto lFound = d.mShapeNameIndex.find(pName.ToChars());
    return lFound == d.mShapeNameIndex.end() ? -1 : lFound->second;
}

void KVynGeometry::DestroyLinks() {
    if (!mDeform) return;
    KArrayTemplate<KVynLink*>& lLinks = mDeform->mLinks;
    for (int i = 0; i < lLinks.GetCount(); ++i) GetSdkManager().DestroyKVynLink(lLinks[i]);
    lLinks.Clear();
}

void KVynGeometry::DestroyShapes() {
    if (!mDeform) return;
    KArrayTemplate<KVynShape*>& lShapes = mDeform->mShapes;
    for (int i = 0; i < lShapes.GetCount(); ++i) {
        // The entity is released while the shape still exists, before the manager destroys it.
        // Unlike ClearShape, this leaves the channels in the takes alone.
        lShapes[i]->UnsetEntity();
        GetSdkManager().DestroyKVynShape(lShapes[i]);
    }
    lShapes.Clear();
    DeleteNames(mDeform->mShapeNames);
    ForgetShapeLookups();
}

void KVynGeometry::SetNode(KVynNode& pNode) {
    // The base call comes first because CreateShapeChannelProperties works through GetNode().
    // Shapes added while the geometry was detached get their property and entity here; their
    // channels come from AddChannels, one take at a time.
    KVynNodeAttribute::SetNode(pNode);
    for (int i = 0; i < GetShapeCount(); ++i) {
        mDeform->mShapes[i]->SetEntity(pNode.GetEntity());
        CreateShapeChannelProperties(*mDeform->mShapeNames[i]);
    }
    SetEntity(pNode.GetEntity());
}

void KVynGeometry::UnsetNode() {
    // Entity uses are given up before the base class lets go of the node, the reverse of SetNode.
    UnsetEntity();
    for (int i = 0; i < GetShapeCount(); ++i) mDeform->mShapes[i]->UnsetEntity();
    KVynNodeAttribute::UnsetNode();
}

bool KVynGeometry::AddChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    // A take without a root, or a geometry without shapes, counts as success: there is nothing to
    // add.
    if (!lRoot || ShapeNameCount() == 0) return true;
    KArrayTemplate<KString*> const& lNames = mDeform->mShapeNames;
    // AddShapeChannel for every shape, with the root's children looked up
    // in a table (names compared in upper case, the first child of a name
    // answering) instead of one scan per shape.
    std::unordered_map<std::string, KFCurveNode*> lChildren;
    for (int i = 0; i < lRoot->GetCount(); ++i)
        if (KFCurveNode* lChild = lRoot->Get(i)) lChildren.emplace(KString(lChild->GetName()).Upper().ToChars(), lChild);
    for (int i = 0; i < lNames.GetCount(); ++i) {
        KString const& lName = *lNames[i];
        if (lName.IsEmpty()) continue;
        // The reference points into the table, so a node created below is registered at once. Two
        // shapes named "Smile" and "SMILE" therefore share one channel, which ends with the colour
        // of the later shape.
        KFCurveNode*& lNode = lChildren[lName.Upper().ToChars()];
        if (!lNode) {
            lNode = KFCurveNodeCreate(lName.ToChars(), nullptr, KFCL_NOLAYER, 0);
            lRoot->Add(lNode);
        }
        if (!lNode->FCurveGet()) lNode->FCurveSet(KFCurveCreate(), false);
        // The colours repeat after 20 shapes: index 23 takes entry 3, yellow.
        lNode->FCurveGet()->SetColor(kShapeColors[i % 20]);
    }
    return true;
}

bool KVynGeometry::RemoveChannels(KVynTakeNode* pTakeNode) {
    RemoveAllShapeChannels(pTakeNode);
    return true;
}

void KVynGeometry::RemoveAllShapeChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot || ShapeNameCount() == 0) return;
    KArrayTemplate<KString*> const& lNames = mDeform->mShapeNames;
    // As RemoveShapeChannel for every shape, in one pass over the root's
    // children: each name takes its first child, names compared in upper case.
    std::unordered_map<std::string, int> lPending;
    // Counted rather than just noted, so that names equal apart from case take one child each:
    // with "A" and "a" pending and three children named "A", the first two go and the third stays.
    // The scan stops as soon as nothing is pending.
    for (int i = 0; i < lNames.GetCount(); ++i) ++lPending[lNames[i]->Upper().ToChars()];
    std::vector<int> lDoomed;
    for (int i = 0; i < lRoot->GetCount() && !lPending.empty(); ++i) {
        KFCurveNode* lChild = lRoot->Get(i);
        if (!lChild) continue;
        auto lFound = lPending.find(KString(lChild->GetName()).Upper().ToChars());
        if (lFound == lPending.end()) continue;
        lDoomed.push_back(i);
        if (--lFound->second == 0) lPending.erase(lFound);
    }
    // Deleted from the highest position down, because each deletion shifts the children after it.
    for (size_t i = lDoomed.size(); i-- > 0;) lRoot->Delete(lDoomed[i]);
}

KString KVynGeometry::GetTypeName() { return KString(); }
KStringList KVynGeometry::GetTypeFlags() { return KStringList(); }

int KVynGeometry::AddTexture(KVynTexture* pTexture, unsigned int pLayerIndex) {
    int const lResult = KVynLayerContainer::AddTexture(pTexture, pLayerIndex);
    // The container reports only -1, so the cause is worked out afterwards. The order matters: a
    // null texture is reported as null even if the layer is out of reach as well, and the
    // duplicate error is what remains when both other causes are ruled out.
    if (lResult == -1)
        mError.SetLastErrorID(!pTexture                       ? eParameterIsNull
                              : !CanReachLayer(pLayerIndex) ? eParameterOutOfRange
                                                            : eTextureAlreadyAdded);
    return lResult;
}

KVynTexture* KVynGeometry::GetTexture(int pIndex, unsigned int pLayerIndex) {
    KVynTexture* lResult = KVynLayerContainer::GetTexture(pIndex, pLayerIndex);
    if (!lResult) mError.SetLastErrorID(eParameterOutOfRange);
    return lResult;
}

int KVynGeometry::GetTextureIndex(char const* pName, unsigned int pLayerIndex) {
    int const lResult = KVynLayerContainer::GetTextureIndex(pName, pLayerIndex);
    if (lResult == -1) mError.SetLastErrorID(eTextureNotFound);
    return lResult;
}

int KVynGeometry::AddMaterial(KVynMaterial* pMaterial, unsigned int pLayerIndex) {
    int const lResult = KVynLayerContainer::AddMaterial(pMaterial, pLayerIndex);
    // The cause is found in the same order as in AddTexture.
    if (lResult == -1)
        mError.SetLastErrorID(!pMaterial                      ? eParameterIsNull
                              : !CanReachLayer(pLayerIndex) ? eParameterOutOfRange
                                                            : eMaterialAlreadyAdded);
    return lResult;
}

KVynMaterial* KVynGeometry::GetMaterial(int pIndex, unsigned int pLayerIndex) {
    KVynMaterial* lResult = KVynLayerContainer::GetMaterial(pIndex, pLayerIndex);
    if (!lResult) mError.SetLastErrorID(eParameterOutOfRange);
    return lResult;
}

int KVynGeometry::GetMaterialIndex(char const* pName, unsigned int pLayerIndex) {
    int const lResult = KVynLayerContainer::GetMaterialIndex(pName, pLayerIndex);
    if (lResult == -1) mError.SetLastErrorID(eMaterialNotFound);
    return lResult;
}

KVynLink* KVynGeometry::GetLink(int pIndex) {
    if (pIndex < 0 || pIndex >= GetLinkCount()) {
        mError.SetLastErrorID(eParameterOutOfRange);
        return nullptr;
    }
    return mDeform->mLinks[pIndex];
}

// No error is raised here for a repeated link. The same link must not be added twice, since
// DestroyLinks hands every entry to the manager for destruction.
int KVynGeometry::AddLink(KVynLink* pLink) { return Deform().mLinks.Add(pLink); }

KVynLink* KVynGeometry::RemoveLink(int pIndex) {
    if (pIndex < 0 || pIndex >= GetLinkCount()) {
        mError.SetLastErrorID(eParameterOutOfRange);
        return nullptr;
    }
    // The link leaves the list undestroyed, so from here on the caller is responsible for it.
    return mDeform->mLinks.RemoveAt(pIndex);
}

void KVynGeometry::ClearLink() {
    // Drops the pointers without destroying the links, unlike DestroyLinks; whoever calls this
    // must hold them elsewhere.
    if (mDeform) mDeform->mLinks.Clear();
}

void KVynGeometry::CopyLinks(KVynGeometry* pSource) {
    // Copying from itself has to stop here, as DestroyLinks would destroy the links about to be
    // copied.
    if (!pSource || pSource == this) return;
    DestroyLinks();
    KArrayTemplate<KVynLink*> const& lSource = pSource->Links();
    for (int i = 0; i < lSource.GetCount(); ++i) {
        KVynLink* lLink = GetSdkManager().CreateKVynLink();
        // A link the manager cannot create is skipped, so the copy can end up shorter than the
        // source.
        if (!lLink) continue;
        *lLink = *lSource[i];
        Deform().mLinks.Add(lLink);
    }
}

KVynShape* KVynGeometry::GetShape(int pIndex) {
    if (pIndex < 0 || pIndex >= GetShapeCount()) {
        mError.SetLastErrorID(eParameterOutOfRange);
        return nullptr;
    }
    return mDeform->mShapes[pIndex];
}

char const* KVynGeometry::GetShapeName(int pIndex) {
    if (pIndex < 0 || pIndex >= ShapeNameCount()) {
        mError.SetLastErrorID(eParameterOutOfRange);
        return nullptr;
    }
    // The pointer leads into the stored name, so it must not be kept across a rename, a conversion
    // or a clearing of the shapes.
    return mDeform->mShapeNames[pIndex]->ToChars();
}

int KVynGeometry::AddShape(KVynShape* pShape, char const* pName) {
    if (!pShape) {
        mError.SetLastErrorID(eParameterIsNull);
        return -1;
    }
    if (mDeform && mDeform->mShapeSet.count(pShape)) {
        mError.SetLastErrorID(eShapeAlreadyAdded);
        return -1;
    }
    // A null name becomes an empty one and is refused below. Trimming comes before the duplicate
    // check, so " Smile " clashes with an existing "Smile".
    KString lName = Trimmed(pName);
    if (lName.IsEmpty()) {
        mError.SetLastErrorID(eShapeNameIsInvalid);
        return -1;
    }
    if (FindShapeName(lName) >= 0) {
        mError.SetLastErrorID(eShapeNameIsAlreadyUsed);
        return -1;
    }
    // A node whose default take waits for a shapeless geometry makes it now,
    // as it stands without the shape: the shape's channel then comes as on
    // a take made with the node.
    if (KVynNode* lNode = GetNode()) lNode->BuildDefaultTake();
    Deformers& d = Deform();
    int const lIndex = d.mShapes.Add(pShape);
    if (lIndex < 0) return -1;
    KString* lStored = new KString(lName);
    // If the name cannot be stored, the shape is taken off again, because mShapes and mShapeNames
    // must keep the same length for a shared index to work.
    if (d.mShapeNames.Add(lStored) < 0) {
        delete lStored;
        d.mShapes.RemoveLast();
        return -1;
    }
    d.mShapeSet.insert(pShape);
    // An index already marked invalid is left alone: FindShapeName rebuilds it from mShapeNames,
    // which holds the new name by now.
    if (d.mShapeNameIndexValid) d.mShapeNameIndex.emplace(lName.ToChars(), lIndex);
    if (KVynNode* lNode = GetNode()) {
        // The property has to exist before the channels, because AddShapeChannel looks it up by
        // name to tie the default take's channel to it.
        CreateShapeChannelProperties(lName);
        for (int i = 0; i < lNode->GetTakeNodeCount(); ++i) AddShapeChannel(lNode->GetTakeNode(i), lIndex);
    }
    pShape->SetEntity(mEntity);
    return lIndex;
}

void KVynGeometry::ClearShape() {
    // The channels go first, while the names still exist, since RemoveAllShapeChannels finds them
    // by name.
    if (KVynNode* lNode = GetNode()) {
        for (int t = 0; t < lNode->GetTakeNodeCount(); ++t) RemoveAllShapeChannels(lNode->GetTakeNode(t));
    }
    if (mDeform) {
        for (int i = 0; i < mDeform->mShapes.GetCount(); ++i) mDeform->mShapes[i]->UnsetEntity();
        mDeform->mShapes.Clear();
        DeleteNames(mDeform->mShapeNames);
    }
    ForgetShapeLookups();
    // Records by index would otherwise be taken for the next shapes' names.
    ClearTemporaryShapeNames();
}

void KVynGeometry::CopyShapes(KVynGeometry* pSource) {
    if (!pSource || pSource == this) return;
    // A copy of the list itself, because ClearShape empties the member without destroying the
    // shapes. ClearShape is used rather than DestroyShapes so that the channels of the former
    // shapes leave the takes too; the former shapes are destroyed right after.
    KArrayTemplate<KVynShape*> lFormer = Shapes();
    ClearShape();
    for (int i = 0; i < lFormer.GetCount(); ++i) GetSdkManager().DestroyKVynShape(lFormer[i]);
    for (int i = 0; i < pSource->GetShapeCount(); ++i) {
        KVynShape* lShape = GetSdkManager().CreateKVynShape();
        if (!lShape) continue;
        *lShape = *pSource->mDeform->mShapes[i];
        // A refused shape has not been taken over by the geometry, so it must be destroyed here or
        // it would leak.
        if (AddShape(lShape, pSource->mDeform->mShapeNames[i]->ToChars()) < 0)
            GetSdkManager().DestroyKVynShape(lShape);
    }
}

bool KVynGeometry::AddShapeChannel(KVynTakeNode* pTakeNode, int pIndex) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot || pIndex < 0 || pIndex >= ShapeNameCount()) return false;
    KString const& lName = *mDeform->mShapeNames[pIndex];
    if (lName.IsEmpty()) return false;
    // In the default take the channel is the shape property's own, tied to
    // it, so that the value set on the channel is the one the file keeps.
    KVynNode* lOwner = GetNode();
    KVynPropertyHandler* lHandler = lOwner ? lOwner->GetPropertyHandler() : nullptr;
    if (lHandler && KString(pTakeNode->GetName()).CompareNoCase("Default") == 0) {
        if (KProperty* lProperty = lHandler->FindPropertyByName(lName.ToChars()))
            lOwner->CreateChannelsForProperty(lProperty, pTakeNode);
    }
    // After the step above this finds the property's own channel by name; in other takes, or
    // without a property, it creates a plain one. The result tells whether the node exists, not
    // whether it has a curve.
    KFCurveNode* lNode = lRoot->FindOrCreate(lName.ToChars(), true);
    if (lNode && lNode->FCurveGet()) lNode->FCurveGet()->SetColor(kShapeColors[pIndex % 20]);
    return lNode != nullptr;
}

bool KVynGeometry::RemoveShapeChannel(KVynTakeNode* pTakeNode, int pIndex) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot || pIndex < 0 || pIndex >= ShapeNameCount()) return false;
    char const* lName = mDeform->mShapeNames[pIndex]->ToChars();
    for (int i = 0; i < lRoot->GetCount(); ++i) {
        KFCurveNode* lChild = lRoot->Get(i);
        if (lChild && KString(lChild->GetName()).CompareNoCase(lName) == 0) {
            // Returns straight after the deletion, so the shifted positions are never used. Only
            // the first child of that name goes.
            lRoot->Delete(i);
            return true;
        }
    }
    return false;
}

KFCurveNode* KVynGeometry::GetShapeCurveNode(KVynTakeNode* pTakeNode, int pIndex) {
    if (pIndex < 0 || pIndex >= GetShapeCount()) {
        mError.SetLastErrorID(eParameterOutOfRange);
        return nullptr;
    }
    if (!pTakeNode) {
        mError.SetLastErrorID(eParameterIsNull);
        return nullptr;
    }
    KFCurveNode* lRoot = pTakeNode->GetKFCurveNode();
    // Searches the whole tree below the take's node, whereas the add and remove methods look at
    // the root's direct children. A name not found gives null without an error id; GetShapeChannel
    // sets that one.
    return lRoot ? lRoot->FindRecursive(mDeform->mShapeNames[pIndex]->ToChars()) : nullptr;
}

KFCurve* KVynGeometry::GetShapeChannel(KVynTakeNode* pTakeNode, int pIndex) {
    KFCurveNode* lNode = GetShapeCurveNode(pTakeNode, pIndex);
    if (!lNode) {
        // The range and null errors stand as they were set.
        if (pIndex >= 0 && pIndex < GetShapeCount() && pTakeNode) mError.SetLastErrorID(eNoShapeCurveFound);
        return nullptr;
    }
    if (!lNode->FCurveGet()) mError.SetLastErrorID(eNoShapeCurveFound);
    return lNode->FCurveGet();
}

void KVynGeometry::SetDefaultShape(int pIndex, double pValue) {
    KVynNode* lNode = GetNode();
    if (!lNode) return;
    // A bad index or a missing curve leaves its error id behind through GetShapeChannel, and no
    // value is set. The value is narrowed to float, so 0.1 does not come back as exactly the same
    // double.
    if (KFCurve* lCurve = GetShapeChannel(lNode->GetDefaultTakeNode(), pIndex))
        lCurve->SetValue(static_cast<float>(pValue));
}

double KVynGeometry::GetDefaultShape(int pIndex) {
    KVynNode* lNode = GetNode();
    if (!lNode) return 0.0;
    KFCurve* lCurve = GetShapeChannel(lNode->GetDefaultTakeNode(), pIndex);
    return lCurve ? lCurve->GetValue() : 0.0;
}

void KVynGeometry::CreateShapeChannelProperties(KString& pName) {
    KVynNode* lNode = GetNode();
    KVynPropertyHandler* lHandler = lNode ? lNode->GetPropertyHandler() : nullptr;
    // A property already carrying the name is kept with its value, so SetNode and AddShape can
    // both call this without resetting anything.
    if (!lHandler || pName.IsEmpty() || lHandler->FindPropertyByName(pName.ToChars())) return;
    KDataType* lType = KDataTypeGet("Shape");
    if (!lType) return;
    KProperty* lProperty =
        lHandler->CreatePropertyFromType(pName.ToChars(), DataTypeToPropertyType(lType), lType, false, false, nullptr);
    if (!lProperty) return;
    lProperty->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
    lProperty->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    lProperty->SetDouble(0.0);
}

KString KVynGeometry::CreateShapeChannelName(int pIndex) {
    if (pIndex < 0) return KString();
    char lText[32];
    // Index 0 gives "Shape 01 (Shape)" and index 99 gives "Shape 100 (Shape)", as %02d sets only a
    // minimum width. Even a ten-digit number needs 24 characters, which fits the buffer.
    snprintf(lText, sizeof lText, "Shape %02d (Shape)", pIndex + 1);
    return KString(lText);
}

KString KVynGeometry::CreateShapeChannelName(KString pName) {
    static char const kSuffix[] = " (Shape)";
    unsigned const lSuffixLen = sizeof kSuffix - 1;
    KString lName = pName.UnPad(KString::ePadRight);
    // The length is checked first, so Right is not asked for more than the name has. "Smile  "
    // becomes "Smile (Shape)", while a name already ending in the suffix, 8 characters with its
    // space, comes back unchanged; applying this twice does no harm.
    if (lName.GetLen() >= lSuffixLen && lName.Right(lSuffixLen) == kSuffix) return lName;
    lName += kSuffix;
    return lName;
}

bool KVynGeometry::HasV5Record(int pIndex) const {
    // All three names must be present, since a revert needs the saved name and the channel name,
    // and RecordV5Names compares the version-5 name.
    return mDeform && NameAt(mDeform->mSavedV6ShapeNames, pIndex) && NameAt(mDeform->mV5ShapeNames, pIndex) &&
           NameAt(mDeform->mV5ChannelNames, pIndex);
}

void KVynGeometry::RecordV5Names(int pIndex) {
    Deformers& d = Deform();
    KString const& lCurrent = *d.mShapeNames[pIndex];
    // A later take of the same conversion finds the shape already carrying
    // its version-5 name: the record stands, so the version-6 name survives.
    if (HasV5Record(pIndex) && *d.mV5ShapeNames[pIndex] == lCurrent) return;
    KString lShapeName, lChannelName;
    // A mesh shape "Smile" keeps its name and only the channel becomes "Smile (Shape)". On other
    // kinds the third shape, whatever its name, becomes "Shape 03" with the channel "Shape 03
    // (Shape)", so the saved name is the only way back.
    if (GetAttributeType() == eMesh) {
        lShapeName = lCurrent;
        lChannelName = CreateShapeChannelName(lCurrent);
    } else {
        char lText[32];
        snprintf(lText, sizeof lText, "Shape %02d", pIndex + 1);
        lShapeName = lText;
        lChannelName = CreateShapeChannelName(pIndex);
    }
    SetNameAt(d.mSavedV6ShapeNames, pIndex, lCurrent);
    SetNameAt(d.mV5ShapeNames, pIndex, lShapeName);
    SetNameAt(d.mV5ChannelNames, pIndex, lChannelName);
}

void KVynGeometry::ConvertShapeRange(KVynTakeNode* pTakeNode, int pFirst, int pLast) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot || pFirst < 0 || pLast > ShapeNameCount() || pFirst >= pLast) return;
    Deformers& d = *mDeform;
    ChildTable lChildren(lRoot);
    for (int i = pFirst; i < pLast; ++i) {
        // Must come before the shape is renamed, because it reads the current name as the
        // version-6 one.
        RecordV5Names(i);
        // Taken from the record, not from mShapeNames: in a second take the shape already carries
        // its version-5 name, while that take's channel still has the old one.
        KString const lOld = *d.mSavedV6ShapeNames[i];
        *d.mShapeNames[i] = *d.mV5ShapeNames[i];
        int const lAt = lChildren.Find(lOld);
        // The shape is renamed even if this take has no channel for it.
        if (lAt < 0) continue;
        lChildren.Append(RenamedCopy(lChildren.Get(lAt), *d.mV5ChannelNames[i]));
        lChildren.Kill(lAt);
    }
    // The names were assigned in place, so the look-up used by AddShape no longer matches them.
    ShapeNamesChanged();
    lChildren.Apply();
}

void KVynGeometry::RevertShapeRange(KVynTakeNode* pTakeNode, int pFirst, int pLast) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot || pFirst < 0 || pFirst >= pLast) return;
    // A range past the end is shortened here, whereas ConvertShapeRange refuses it outright.
    if (pLast > ShapeNameCount()) pLast = ShapeNameCount();
    if (pFirst >= pLast) return;
    Deformers& d = *mDeform;
    ChildTable lChildren(lRoot);
    bool lRenamed = false;
    for (int i = pFirst; i < pLast; ++i) {
        // Shapes without a record, such as those added after the conversion, keep their present
        // name and channel.
        if (!HasV5Record(i)) continue;
        *d.mShapeNames[i] = *d.mSavedV6ShapeNames[i];
        lRenamed = true;
        // Looked up by the recorded channel name, so this also works for later takes, when the
        // shape has its old name back. The records are left in place for that reason.
        int const lAt = lChildren.Find(*d.mV5ChannelNames[i]);
        if (lAt < 0) continue;
        lChildren.Append(RenamedCopy(lChildren.Get(lAt), *d.mSavedV6ShapeNames[i]));
        lChildren.Kill(lAt);
    }
    if (lRenamed) ShapeNamesChanged();
    lChildren.Apply();
}

void KVynGeometry::CleanShapeRange(KVynTakeNode* pTakeNode, int pFirst, int pLast) {
    EAttributeType const lType = GetAttributeType();
    if (lType != eNurb && lType != ePatch) return;
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot || pFirst < 0 || pLast > ShapeNameCount() || pFirst >= pLast) return;
    ChildTable lChildren(lRoot);
    for (int i = pFirst; i < pLast; ++i) {
        KString const& lName = *mDeform->mShapeNames[i];
        // The name-based form is tried first, then the numbered one: for shape 0 named "Smile",
        // "Smile (Shape)" and then "Shape 01 (Shape)".
        int lLegacy = lChildren.Find(CreateShapeChannelName(lName));
        if (lLegacy < 0) lLegacy = lChildren.Find(CreateShapeChannelName(i));
        if (lLegacy < 0) continue;
        int const lCurrent = lChildren.Find(lName);
        // Without a channel under the present name the legacy one stays as it is. The two can also
        // be the same node, when the shape's own name ends in " (Shape)"; killing it would then
        // lose the animation.
        if (lCurrent < 0 || lCurrent == lLegacy) continue;
        // Copied into the existing node instead of replacing it, so whatever is tied to the
        // present channel stays tied.
        lChildren.Get(lCurrent)->CopyFrom(lChildren.Get(lLegacy), true);
        lChildren.Kill(lLegacy);
    }
    lChildren.Apply();
}

void KVynGeometry::ConvertShapeNamesToV5Format(KVynTakeNode* pTakeNode) {
    // The whole-take forms do nothing on a detached geometry; the single-shape forms do not ask
    // for a node.
    if (GetNode()) ConvertShapeRange(pTakeNode, 0, ShapeNameCount());
}

void KVynGeometry::ConvertShapeNamesToV5Format(KVynTakeNode* pTakeNode, int pIndex) {
    ConvertShapeRange(pTakeNode, pIndex, pIndex + 1);
}

void KVynGeometry::RevertShapeNamesToV6Format(KVynTakeNode* pTakeNode) {
    if (GetNode()) RevertShapeRange(pTakeNode, 0, ShapeNameCount());
}

void KVynGeometry::RevertShapeNamesToV6Format(KVynTakeNode* pTakeNode, int pIndex) {
    RevertShapeRange(pTakeNode, pIndex, pIndex + 1);
}

void KVynGeometry::ClearTemporaryShapeNames() {
    if (!mDeform) return;
    // From here on HasV5Record is false for all shapes, so a revert changes nothing. Call it only
    // after the last take has been reverted.
    DeleteNames(mDeform->mSavedV6ShapeNames);
    DeleteNames(mDeform->mV5ShapeNames);
    DeleteNames(mDeform->mV5ChannelNames);
}

void KVynGeometry::CleanShapeChannels(KVynTakeNode* pTakeNode) {
    if (GetNode()) CleanShapeRange(pTakeNode, 0, ShapeNameCount());
}

void KVynGeometry::CleanShapeChannel(KVynTakeNode* pTakeNode, int pIndex) {
    CleanShapeRange(pTakeNode, pIndex, pIndex + 1);
}

KVynXMatrix& KVynGeometry::GetPivot(KVynXMatrix& pMatrix) const {
    pMatrix = mPivot ? *mPivot : KVynXMatrix();
    return pMatrix;
}

void KVynGeometry::SetPivot(KVynXMatrix& pMatrix) {
    // Assignment copies the 3x3 part and row 3 over the identity's column 3;
    // when that gives the identity bit for bit nothing need be held.
    KVynXMatrix const kIdentity;
    bool lIdentity = true;
    for (int i = 0; i < 4 && lIdentity; ++i)
        for (int j = 0; j < (i < 3 ? 3 : 4) && lIdentity; ++j) {
            double const lValue = pMatrix.Get(i, j), lWanted = kIdentity.Get(i, j);
            // Compared by bytes, so a -0.0 in place of 0.0 counts as a difference and the matrix
            // is kept.
            lIdentity = std::memcmp(&lValue, &lWanted, sizeof lValue) == 0;
        }
    if (lIdentity) {
        mPivot.reset();
        return;
    }
    // Starts from an identity, so the column that the assignment leaves out has its proper values.
    if (!mPivot) mPivot.reset(new KVynXMatrix());
    *mPivot = pMatrix;
}

void KVynGeometry::CopyPivot(KVynGeometry* pSource) {
    if (!pSource || pSource == this) return;
    if (pSource->mPivot)
        SetPivot(*pSource->mPivot);
    else
        mPivot.reset();
}

void KVynGeometry::ApplyPivot() {
    KVynXMatrix const kIdentity;
    KVynXMatrix const& lPivot = mPivot ? *mPivot : kIdentity;
    double m[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = lPivot.Get(i, j);

    // Points are row vectors, with the translation in row 3: a pivot that only moves by (5, 0, 0)
    // takes (1, 2, 3) to (6, 2, 3). x, y and z are read before any is overwritten, and the fourth
    // component is left alone. As the pivot stays set, a second call moves the points again.
    for (int i = 0; i < mControlPoints.GetCount(); ++i) {
        KVynVector4& p = mControlPoints[i];
        double const x = p[0], y = p[1], z = p[2];
        p[0] = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
        p[1] = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
        p[2] = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    }

    KVynLayer* lLayer = GetLayer(0);
    KVynLayerElementNormal* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
    // Only the direct array is rotated, one time per stored normal, however many times an index
    // may refer to it.
    if (!lNormals || lNormals->directArray.GetCount() == 0) return;

    // The rotation alone: rows normalised by their scales, a mirror taken as
    // a negative scale on all three.
    double r[3][3];
    double s[3];
    for (int i = 0; i < 3; ++i) {
        s[i] = std::sqrt(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]);
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
    }
    double const lCross[3] = {r[0][1] * r[1][2] - r[0][2] * r[1][1], r[0][2] * r[1][0] - r[0][0] * r[1][2],
                              r[0][0] * r[1][1] - r[0][1] * r[1][0]};
    // The third row dotted with the cross product of the first two; it is negative when the matrix
    // mirrors. For diag(-1, 1, 1) the scales 1, 1, 1 turn to -1, -1, -1 and the normalised rows
    // become diag(1, -1, -1), a half turn about X that angles can express.
    double const lDeterminant = r[2][0] * lCross[0] + r[2][1] * lCross[1] + r[2][2] * lCross[2];
    if (lDeterminant < 0.0)
        for (double& lScale : s) lScale = -lScale;
    // A degenerate row keeps its zero rather than dividing by it.
    KgeRow4 lRows[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) lRows[i][j] = s[i] != 0.0 ? r[i][j] / s[i] : 0.0;
    double lAngles[3] = {0.0, 0.0, 0.0};
    // The angles come back in degrees. Rebuilding the matrix from them gives perpendicular unit
    // rows even if the pivot's rows were skewed, so the normals keep their length.
    KmRtoVXYZ(lAngles, lRows);
    double const kDegToRad = 0.017453292519943295;
    double const cx = std::cos(lAngles[0] * kDegToRad), sx = std::sin(lAngles[0] * kDegToRad);
    double const cy = std::cos(lAngles[1] * kDegToRad), sy = std::sin(lAngles[1] * kDegToRad);
    double const cz = std::cos(lAngles[2] * kDegToRad), sz = std::sin(lAngles[2] * kDegToRad);
    // Turns about X, then Y, then Z, again for row vectors: with only 90 degrees about Z, the
    // normal (1, 0, 0) becomes (0, 1, 0).
    double const R[3][3] = {{cz * cy, sz * cy, -sy},
                            {cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx},
                            {cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx}};

    for (int i = 0; i < lNormals->directArray.GetCount(); ++i) {
        KVynVector4& n = lNormals->directArray[i];
        double const x = n[0], y = n[1], z = n[2];
        n[0] = x * R[0][0] + y * R[1][0] + z * R[2][0];
        n[1] = x * R[0][1] + y * R[1][1] + z * R[2][1];
        n[2] = x * R[0][2] + y * R[1][2] + z * R[2][2];
    }
}

KVynGeometry& KVynGeometry::operator=(KVynGeometry& pSource) {
    // Stops self-assignment before Copy runs; the helpers below test for it on their own.
    if (&pSource == this) return *this;
    Copy(pSource, GetSdkManager());
    CopyLinks(&pSource);
    // Also clears this geometry's version-5 records by way of ClearShape, so the copy starts with
    // no conversion under way.
    CopyShapes(&pSource);
    CopyPivot(&pSource);
    return *this;
}

}  // namespace vynsdk_400
