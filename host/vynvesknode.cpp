/*
 * Keeps the host-side data of a scene node: copies of its DAG path and shape object, its global
 * transform values and the host attribute names of its user properties. The shape object, pivot,
 * optional text and label set are allocated on first use, and the getters answer for a missing one
 * with null, an empty text or zeros. The label set stores KString pointers as integers, so the
 * node itself has to delete them.
 */
#include "host/vynvesknode.h"

#include "host/vynvesksdkmanager.h"

namespace vynsdk_400 {

// The global values start as an identity transform, with 1 as the translation's fourth component.
VynVeskNode::VynVeskNode(VynVeskSdkManager& pManager, char const* pName)
    : KVynNode(pManager, pName),
      mClusterName(""),
      mUNonUniformKnot(false),
      mVNonUniformKnot(false),
      mMatched(false),
      mNamespaceStart(false),
      mMeshMismatch(false),
      mHasDagPath(false),
      mGlobalTranslation{0.0, 0.0, 0.0, 1.0},
      mGlobalRotation{0.0, 0.0, 0.0},
      mGlobalScaling{1.0, 1.0, 1.0},
      mShapeIndex(-1) {}

VynVeskNode::OptionalText& VynVeskNode::OptionalText::operator=(OptionalText const& p) {
    // The unique_ptr member cannot be copied, so the text goes through the KString overload, which
    // makes or reuses this object's own string.
    if (this != &p) *this = static_cast<KString const&>(p);
    return *this;
}

VynVeskNode::OptionalText& VynVeskNode::OptionalText::operator=(KString const& p) {
    // An empty text frees the string instead of storing it, so a cleared text costs no more than
    // one never set.
    if (p.IsEmpty()) {
        mText.reset();
    } else if (mText) {
        *mText = p;
    } else {
        mText.reset(new KString(p));
    }
    return *this;
}

VynVeskNode::OptionalText& VynVeskNode::OptionalText::operator=(char const* p) { return *this = KString(p ? p : ""); }

VynVeskNode::OptionalText::operator KString const&() const {
    // Static, so the returned reference stays valid when there is no text to refer to.
    static KString const sEmpty("");
    return mText ? *mText : sEmpty;
}

VynVeskNode::~VynVeskNode() {
    // By index: removing by name would cost a search per entry and, with
    // repeated labels, could miss one.
    KCharPtrSet* lSet = mUserPropertyNames.mSet.get();
    if (!lSet) return;
    int const lCount = lSet->GetCount();
    for (int i = 0; i < lCount; ++i) delete reinterpret_cast<KString*>(lSet->GetFromIndex(i));
    lSet->Clear();
}

MDagPath* VynVeskNode::SetDagPath(MDagPath* pPath) {
    if (!pPath) {
        mHasDagPath = false;
        mDagPath = MDagPath();
        return nullptr;
    }
    mDagPath = *pPath;
    mHasDagPath = true;
    // This is the address of the node's own copy: a later call overwrites it in place, so a
    // pointer kept by a caller then shows the new path.
    return &mDagPath;
}

MDagPath* VynVeskNode::GetDagPath() { return mHasDagPath ? &mDagPath : nullptr; }

VynVeskNode::Rare& VynVeskNode::MadeRare() {
    if (!mRare) mRare.reset(new Rare);
    return *mRare;
}

MObject* VynVeskNode::SetShapeObject(MObject* pShape) {
    if (!pShape) {
        // Clearing does not make the block, and one already made stays, since it may also hold a
        // pivot.
        if (mRare) {
            mRare->mHasShapeObject = false;
            mRare->mShapeObject = MObject();
        }
        return nullptr;
    }
    Rare& lRare = MadeRare();
    lRare.mShapeObject = *pShape;
    lRare.mHasShapeObject = true;
    return &lRare.mShapeObject;
}

// The block may have been made for a pivot alone, so its existence does not prove a shape object.
MObject* VynVeskNode::GetShapeObject() { return mRare && mRare->mHasShapeObject ? &mRare->mShapeObject : nullptr; }

void VynVeskNode::SetRelativePivot(double const* pPivot) {
    if (!pPivot) return;
    Rare& lRare = MadeRare();
    for (int i = 0; i < 3; ++i) lRare.mRelativePivot[i] = pPivot[i];
}

double const* VynVeskNode::GetRelativePivot() const {
    static double const sNone[3] = {0.0, 0.0, 0.0};
    return mRare ? mRare->mRelativePivot : sNone;
}

void VynVeskNode::SetGlobalTranslation(KgeTVector const& pT) {
    mGlobalTranslation.x = pT.x;
    mGlobalTranslation.y = pT.y;
    mGlobalTranslation.z = pT.z;
}

void VynVeskNode::SetGlobalRotation(KgeRVector const& pR) { mGlobalRotation = pR; }

void VynVeskNode::SetGlobalScaling(KgeSVector const& pS) { mGlobalScaling = pS; }

void VynVeskNode::AddUserPropertyName(char const* pLabel, char const* pAttributeName) {
    if (!pLabel) return;
    std::unique_ptr<KCharPtrSet>& lSet = mUserPropertyNames.mSet;
    if (!lSet) {
        lSet.reset(new KCharPtrSet(20));
        // Attribute names are host names: "Tx" and "tx" are two attributes.
        lSet->SetCaseSensitive(true);
    }
    // A null attribute name is kept as an empty string, so the label still has a string to point
    // to.
    KString* lName = new KString(pAttributeName ? pAttributeName : "");
    lSet->Add(pLabel, reinterpret_cast<uintptr_t>(lName));
}

KString const* VynVeskNode::GetUserPropertyName(char const* pLabel) const {
    KCharPtrSet const* lSet = mUserPropertyNames.mSet.get();
    if (!pLabel || !lSet) return nullptr;
    // The string belongs to the node and lives until the node is destroyed.
    return reinterpret_cast<KString const*>(lSet->Get(pLabel));
}

}  // namespace vynsdk_400
