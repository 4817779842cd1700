/*
 * Pairs the nodes of a scene tree with transforms and joints that are already in the host, so that
 * a merge import can write onto them. Apply sorts the tree's names into unique and shared ones,
 * then walks the host's nodes and looks each one up by name, namespace and, for shared names, its
 * path. A pair is recorded on the scene node as host path, matched flag and, for cameras and
 * lights, shape. Last come the names of attributes that fit its user properties, which the
 * property import reads later. The name table holds bare node pointers, so the tree must outlive
 * it.
 */
#include "hostimport/import/vynveskmergenodematcher.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <string>

#include "host/kvynpluginbase.h"
#include "host/vynvesknode.h"
#include "host/vynvesksdkmanager.h"
#include "hostimport/import/vynveskimport.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynpath.h"
#include "scene/kvynuserproperty.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfncamera.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnlight.h"
#include "vesk/mfntransform.h"
#include "vesk/mitdag.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

namespace {

char const kModelPrefix[] = "Model::";
size_t const kModelPrefixLength = sizeof(kModelPrefix) - 1;

// The text after the last ":" (host names inside a path).
char const* AfterLastColon(char const* pName) {
    char const* lColon = std::strrchr(pName, ':');
    return lColon ? lColon + 1 : pName;
}

bool IsPairable(MDagPath const& pPath) {
    MFn::Type const lType = pPath.apiType();
    return lType == MFn::kTransform || lType == MFn::kJoint;
}

std::string HostName(MObject const& pNode) {
    MStatus lStatus;
    MFnDagNode lDag(pNode, &lStatus);
    if (!lStatus) return std::string();
    return std::string(lDag.name().asChar());
}

}  // namespace

// Does not return null, so the result can go straight into strcmp. It points into the text GetName
// gave, past the prefix if there is one: "Model::arm" yields "arm".
char const* MatchName(KVynNode const* pNode) {
    if (!pNode) return "";
    char const* lName = pNode->GetName();
    if (!lName) return "";
    return std::strncmp(lName, kModelPrefix, kModelPrefixLength) == 0 ? lName + kModelPrefixLength : lName;
}

// ---- Clash table

VynNameClashTable::VynNameClashTable(KVynNode* pRoot) { BuildTable(pRoot); }

// The table owns its Clash records, including those handed to Add, but not the scene nodes they
// list.
VynNameClashTable::~VynNameClashTable() {
    for (int i = 0; i < mClashes.GetCount(); ++i) delete mClashes[i];
    mClashes.Clear();
}

// A name held by one node goes to mSingles, a name held by several to one Clash. Nodes arm, leg,
// arm give the single leg and a clash arm with both its nodes in tree order.
void VynNameClashTable::BuildTable(KVynNode* pRoot) {
    if (!pRoot) return;
    // Every node once, in pre-order, then one stable sort by name: equal
    // names keep their tree order.
    struct Entry {
        char const* mName;
        KVynNode* mNode;
    };
    std::vector<Entry> lEntries;
    std::vector<KVynNode*> lStack(1, pRoot);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        lEntries.push_back(Entry{MatchName(lNode), lNode});
        // Pushed last to first, so that the first child is popped first and its whole subtree
        // comes before the next sibling.
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
    std::stable_sort(lEntries.begin(), lEntries.end(),
                     [](Entry const& a, Entry const& b) { return std::strcmp(a.mName, b.mName) < 0; });
    for (size_t i = 0; i < lEntries.size();) {
        size_t j = i + 1;
        while (j < lEntries.size() && std::strcmp(lEntries[i].mName, lEntries[j].mName) == 0) ++j;
        if (j - i == 1) {
            // Appended in name order, which the binary search in FindUnique relies on.
            mSingles.push_back(Single{lEntries[i].mName, lEntries[i].mNode});
        } else {
            // Groups come in name order: appending keeps the records sorted.
            Clash* lClash = new Clash;
            lClash->mName = lEntries[i].mName;
            lClash->mNodes.Reserve(static_cast<int>(j - i));
            for (size_t k = i; k < j; ++k) lClash->mNodes.Add(lEntries[k].mNode);
            mClashes.Add(lClash);
        }
        i = j;
    }
}

// The record belongs to the table from here on. Equal names are allowed, and the new record goes
// behind them.
void VynNameClashTable::Add(Clash* pClash) {
    if (!pClash) return;
    // After the last record that does not compare greater.
    int lLow = 0, lHigh = mClashes.GetCount();
    while (lLow < lHigh) {
        int const lMid = lLow + (lHigh - lLow) / 2;
        if (std::strcmp(mClashes[lMid]->mName.ToChars(), pClash->mName.ToChars()) <= 0)
            lLow = lMid + 1;
        else
            lHigh = lMid;
    }
    mClashes.InsertAt(lLow, pClash);
}

// Needs mClashes in strcmp order, as BuildTable and Add keep it. Null means that no clash has the
// name; it may still be a unique one.
VynNameClashTable::Clash* VynNameClashTable::Find(char const* pName) const {
    if (!pName) return nullptr;
    int lLow = 0, lHigh = mClashes.GetCount();
    while (lLow < lHigh) {
        int const lMid = lLow + (lHigh - lLow) / 2;
        int const lOrder = std::strcmp(mClashes[lMid]->mName.ToChars(), pName);
        if (lOrder == 0) return mClashes[lMid];
        if (lOrder < 0)
            lLow = lMid + 1;
        else
            lHigh = lMid;
    }
    return nullptr;
}

KVynNode* VynNameClashTable::FindUnique(char const* pName) const {
    if (!pName) return nullptr;
    auto lIt = std::lower_bound(mSingles.begin(), mSingles.end(), pName,
                                [](Single const& a, char const* b) { return std::strcmp(a.mName, b) < 0; });
    // The lower bound is only the first name not less than pName, so equality still has to be
    // checked.
    return lIt != mSingles.end() && std::strcmp(lIt->mName, pName) == 0 ? lIt->mNode : nullptr;
}

// ---- Matcher

VynVeskMergeNodeMatcher::VynVeskMergeNodeMatcher(VynVeskSdkManager& pManager)
    : mManager(pManager), mImportDriver(nullptr) {}

VynVeskMergeNodeMatcher::~VynVeskMergeNodeMatcher() {}

// The tree's nodes must be VynVeskNode objects, since table entries are cast without a check. The
// result is kSuccess even when the root is null or nothing could be paired.
MStatus VynVeskMergeNodeMatcher::Apply(KVynNode* pRoot, MFn::Type pType) {
    if (!pRoot) return MStatus::kSuccess;
    VynNameClashTable const lTable(pRoot);
    MItDag lIt(MItDag::kDepthFirst, pType);
    for (; !lIt.isDone(); lIt.next()) {
        MDagPath lPath;
        if (!lIt.getPath(lPath) || !IsPairable(lPath)) continue;
        std::string const lFull = HostName(lPath.node());
        if (lFull.empty()) continue;
        // Namespace before the first ":", the rest is the name.
        size_t const lColon = lFull.find(':');
        // "ns:arm" splits into "ns" and "arm", "a:b:arm" into "a" and "b:arm", and plain "arm" has
        // an empty namespace, which then must equal the scene node's.
        std::string const lNamespace = lColon == std::string::npos ? std::string() : lFull.substr(0, lColon);
        std::string const lName = lColon == std::string::npos ? lFull : lFull.substr(lColon + 1);

        VynVeskNode* lCandidate = nullptr;
        bool lFromClash = false;
        // A shared name needs both the namespace and the path to agree, and the first such node in
        // tree order is taken. A unique name needs only the namespace, so it pairs even under a
        // different host parent.
        if (VynNameClashTable::Clash* lClash = lTable.Find(lName.c_str())) {
            lFromClash = true;
            for (int i = 0; i < lClash->mNodes.GetCount() && !lCandidate; ++i) {
                VynVeskNode* lNode = static_cast<VynVeskNode*>(lClash->mNodes[i]);
                if (std::strcmp(lNode->mNamespace.ToChars(), lNamespace.c_str()) == 0 && FindPathEquivalent(lNode, lPath))
                    lCandidate = lNode;
            }
        } else if (KVynNode* lUnique = lTable.FindUnique(lName.c_str())) {
            VynVeskNode* lNode = static_cast<VynVeskNode*>(lUnique);
            if (std::strcmp(lNode->mNamespace.ToChars(), lNamespace.c_str()) == 0) lCandidate = lNode;
        }
        if (!lCandidate || IsOstrelPatch(lPath, lCandidate, mImportDriver)) continue;
        // The first host node of a name in walk order wins.
        if (!lFromClash && lCandidate->GetDagPath()) continue;
        Pair(lCandidate, lPath);
    }
    return MStatus::kSuccess;
}

// The path is set first because ResolveUserPropertyNames reads it back from the node. A node
// without a node attribute is marked as matched and goes no further; ImportUserProperties skips
// such nodes too.
void VynVeskMergeNodeMatcher::Pair(VynVeskNode* pNode, MDagPath const& pHostPath) {
    MDagPath lPath(pHostPath);
    pNode->SetDagPath(&lPath);
    pNode->mMatched = true;
    KVynNodeAttribute* lAttribute = pNode->GetNodeAttribute();
    if (!lAttribute) return;
    KVynNodeAttribute::EAttributeType const lType = lAttribute->GetAttributeType();
    if (lType == KVynNodeAttribute::eCamera) {
        MStatus lStatus;
        MFnCamera lCamera(lPath, &lStatus);
        // If the host has no camera at this path, the node stays paired and no shape is set here.
        // Lights are handled the same way.
        if (lStatus) {
            MObject lShape = lCamera.object();
            pNode->SetShapeObject(&lShape);
        }
    } else if (lType == KVynNodeAttribute::eLight) {
        MStatus lStatus;
        MFnLight lLight(lPath, &lStatus);
        if (lStatus) {
            MObject lShape = lLight.object();
            pNode->SetShapeObject(&lShape);
        }
    }
    ResolveUserPropertyNames(pNode);
}

// A host node can be instanced under several parents, so all its paths are tried and one that
// agrees is enough.
bool VynVeskMergeNodeMatcher::FindPathEquivalent(KVynNode* pNode, MDagPath& pHostPath) {
    if (!pNode) return false;
    std::vector<MDagPath> lPaths;
    if (!MDagPath::getAllPathsTo(pHostPath.node(), lPaths)) return false;
    for (MDagPath const& lPath : lPaths)
        if (ComparePath(pNode, lPath)) return true;
    return false;
}

bool VynVeskMergeNodeMatcher::ComparePath(KVynPath& pPath, MDagPath pHostPath) {
    return ComparePath(pPath.GetNode(), pHostPath);
}

// Compares the depth, then the ancestors' names from the parent upward; the node's own name is
// left to the caller. For RootNode, hips, leg, foot there are 3 steps, so the host path must have
// length 3. It is popped to leg, then to hips, and the loop ends before RootNode. The path is
// passed by value, so the pops do not reach the caller.
bool VynVeskMergeNodeMatcher::ComparePath(KVynNode* pNode, MDagPath pHostPath) {
    if (!pNode) return false;
    // Steps from the tree's root down to the node, and that root.
    unsigned lSteps = 0;
    KVynNode* lTop = pNode;
    while (KVynNode* lParent = lTop->GetParent()) {
        lTop = lParent;
        ++lSteps;
    }
    unsigned const lSkip = std::strcmp(MatchName(lTop), "RootNode") == 0 ? 1u : 0u;
    if (pHostPath.length() != lSteps) return false;
    KVynNode* lAncestor = pNode->GetParent();
    for (unsigned i = lSteps; i > lSkip && lAncestor; --i, lAncestor = lAncestor->GetParent()) {
        // Nothing left of the host path: nothing to compare against.
        if (pHostPath.length() == 0 || !pHostPath.pop(1) || pHostPath.length() == 0) return false;
        std::string const lHost = HostName(pHostPath.node());
        if (std::strcmp(AfterLastColon(lHost.c_str()), MatchName(lAncestor)) != 0) return false;
    }
    return true;
}

// AddUserProperty numbers a name that is taken, so a property whose plain name is not on the
// transform is tried again with numbers: the label "Size" can map to "Size1". A property left
// without an entry is skipped by ImportUserProperties in exclusive merge and gets a new attribute
// in the other modes.
void VynVeskMergeNodeMatcher::ResolveUserPropertyNames(KVynNode* pNode) {
    VynVeskNode* lNode = static_cast<VynVeskNode*>(pNode);
    if (!lNode || !lNode->GetDagPath()) return;
    MStatus lStatus;
    MFnTransform lTransform(*lNode->GetDagPath(), &lStatus);
    if (!lStatus) return;

    // The name the import gives the label's attribute.
    auto AttributeName = [](KString const& pLabel) {
        return std::string(VynVeskImport::UserPropertyAttributeName(pLabel).ToChars());
    };
    auto Lookup = [&lTransform](std::string const& pName, MObject& pAttribute) {
        MStatus lFound;
        pAttribute = lTransform.attribute(MString(pName.c_str()), &lFound);
        return static_cast<bool>(lFound) && !pAttribute.isNull();
    };

    std::vector<KVynUserProperty*> lRetry;
    int const lCount = lNode->UserPropertyScanCount();
    for (int i = 0; i < lCount; ++i) {
        KVynUserProperty* lProperty = lNode->GetProperty(i);
        if (!lProperty || !lProperty->GetFlag(KVynUserProperty::kUser)) continue;
        KString const lLabel = lProperty->GetLabel(true);
        std::string const lName = AttributeName(lLabel);
        MObject lAttribute;
        if (!Lookup(lName, lAttribute)) {
            lRetry.push_back(lProperty);
            continue;
        }
        if (UserPropertyTypesMatch(lProperty, lAttribute)) lNode->AddUserPropertyName(lLabel.ToChars(), lName.c_str());
    }
    for (KVynUserProperty* lProperty : lRetry) {
        KString const lLabel = lProperty->GetLabel(true);
        std::string const lBase = AttributeName(lLabel);
        // The lowest number that exists settles the search, even if its type does not fit and no
        // entry is made.
        for (int n = 1; n <= 10; ++n) {
            std::string const lName = lBase + std::to_string(n);
            MObject lAttribute;
            if (!Lookup(lName, lAttribute)) continue;
            if (UserPropertyTypesMatch(lProperty, lAttribute))
                lNode->AddUserPropertyName(lLabel.ToChars(), lName.c_str());
            break;
        }
    }
}

// Compares kinds of value and not exact units, so a float attribute fits a kReal property as well
// as a double does; ImportUserProperties converts when it writes. An attribute that is not numeric
// fails in the function set and does not match.
bool VynVeskMergeNodeMatcher::UserPropertyTypesMatch(KVynUserProperty* pProperty, MObject& pAttribute) {
    if (!pProperty) return false;
    MStatus lStatus;
    MFnNumericAttribute lNumeric(pAttribute, &lStatus);
    if (!lStatus) return false;
    MFnNumericData::Type const lUnit = lNumeric.unitType(&lStatus);
    if (!lStatus) return false;
    KVynUserProperty::EUserPropertyType const lType = pProperty->GetPropertyType();
    switch (lUnit) {
        case MFnNumericData::kBoolean:
            return lType == KVynUserProperty::kBool;
        case MFnNumericData::kByte:
        case MFnNumericData::kChar:
        case MFnNumericData::kShort:
        case MFnNumericData::kInt:
            return lType == KVynUserProperty::kInteger;
        case MFnNumericData::kFloat:
        case MFnNumericData::kDouble:
            return lType == KVynUserProperty::kReal;
        case MFnNumericData::k3Float:
        case MFnNumericData::k3Double:
            return lType == KVynUserProperty::kColor || lType == KVynUserProperty::kVector;
        default:
            return false;
    }
}

// True makes Apply leave the two unpaired. It takes a node that the plug-in reports as its root
// node and no child name in common: host children a and b against scene children c and d give
// true, one shared name gives false. Without a plug-in the answer is false.
bool IsOstrelPatch(MDagPath& pHostPath, VynVeskNode* pNode, KVynPluginBase* pPlugin) {
    if (!pNode || !pPlugin || !pPlugin->IsVynRootNode(pNode)) return false;
    // The host children's names once, without namespace.
    std::unordered_set<std::string> lHostChildren;
    MStatus lStatus;
    unsigned const lCount = pHostPath.childCount(&lStatus);
    for (unsigned i = 0; lStatus && i < lCount; ++i) {
        std::string const lName = HostName(pHostPath.child(i));
        if (!lName.empty()) lHostChildren.insert(AfterLastColon(lName.c_str()));
    }
    int const lChildren = pNode->GetChildCount();
    for (int i = 0; i < lChildren; ++i)
        if (KVynNode* lChild = pNode->GetChild(i))
            if (lHostChildren.count(MatchName(lChild)) != 0) return false;
    return true;
}

// The host manager holds at most one matcher, made on first demand.
VynVeskMergeNodeMatcher* VynVeskSdkManager::CreateVynVeskMergeNodeMatcher() {
    // Later calls return the same object, which the manager owns, so callers share it and must not
    // delete it.
    if (!mMergeMatcher) mMergeMatcher = new VynVeskMergeNodeMatcher(*this);
    return mMergeMatcher;
}

// The argument is ignored: the held matcher is deleted, and pointers to it from earlier calls are
// dead. Clearing the member lets the next create call make a new one. False means there was none
// to delete.
bool VynVeskSdkManager::DestroyVynVeskMergeNodeMatcher(VynVeskMergeNodeMatcher*) {
    if (!mMergeMatcher) return false;
    delete mMergeMatcher;
    mMergeMatcher = nullptr;
    return true;
}

}  // namespace vynsdk_400
