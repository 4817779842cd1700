// VynVeskMergeNodeMatcher: pairs the imported scene's nodes with host nodes
// that already exist, so that a merge import updates them instead of making
// new ones. One per import-mode manager, made on first use and destroyed
// with it; it owns nothing.
//
// Names are compared without the scene's class prefix ("Model::") and, for
// host names, without their namespace where the namespace is compared on
// its own. Only host transforms and joints are paired, never shapes.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "vesk/mdagpath.h"
#include "vesk/mfn.h"
#include "vesk/mobject.h"
#include "vesk/mstatus.h"

namespace vynsdk_400 {

class KVynNode;
class KVynPath;
class KVynPluginBase;
class KVynUserProperty;
class VynVeskNode;
class VynVeskSdkManager;

// The name a scene node is matched by: its name without "Model::".
char const* MatchName(KVynNode const* pNode);

// The nodes of a tree by name, gathered in one walk and sorted once. A
// record lists every node of a name met at least twice, in depth-first
// pre-order; names met once are looked up apart (FindUnique).
class VynNameClashTable {
public:
    struct Clash {
        KString mName;
        KArrayTemplate<KVynNode*> mNodes;  // not owned
    };

    // The tree under pRoot, the root included; empty for null.
    explicit VynNameClashTable(KVynNode* pRoot);
    ~VynNameClashTable();

    // The record of a name met at least twice, else null.
    Clash* Find(char const* pName) const;
    // The node of a name met exactly once, else null.
    KVynNode* FindUnique(char const* pName) const;
    // Keeps the records in name order; a new record goes after equal ones.
    void Add(Clash* pClash);
    int GetCount() const { return mClashes.GetCount(); }
    Clash* GetClash(int pIndex) const { return mClashes[pIndex]; }

private:
    VynNameClashTable(VynNameClashTable const&) = delete;
    VynNameClashTable& operator=(VynNameClashTable const&) = delete;

    void BuildTable(KVynNode* pRoot);

    KArrayTemplate<Clash*> mClashes;  // owned, sorted by name
    struct Single {
        char const* mName;  // the node's own text
        KVynNode* mNode;
    };
    std::vector<Single> mSingles;  // sorted by name
};

class VynVeskMergeNodeMatcher {
public:
    explicit VynVeskMergeNodeMatcher(VynVeskSdkManager& pManager);
    ~VynVeskMergeNodeMatcher();

    VynVeskSdkManager& GetSdkManager() const { return mManager; }
    // The import driver, for the root-node test; set before matching.
    void SetImportDriver(KVynPluginBase* pDriver) { mImportDriver = pDriver; }
    KVynPluginBase* GetImportDriver() const { return mImportDriver; }

    // Pairs the tree under pRoot with the host DAG nodes the filter keeps
    // (kInvalid: all). Always success.
    MStatus Apply(KVynNode* pRoot, MFn::Type pType);
    // True when one of the host node's instances sits under ancestors named
    // like the scene node's.
    bool FindPathEquivalent(KVynNode* pNode, MDagPath& pHostPath);
    // The ancestors of the path's node against those of the host path, level
    // by level from the parent up (the scene's "RootNode" left out, host
    // namespaces ignored); the nodes' own names are not compared.
    bool ComparePath(KVynPath& pPath, MDagPath pHostPath);
    bool ComparePath(KVynNode* pNode, MDagPath pHostPath);
    // Which attributes of the node's host transform carry its user
    // properties (label, else label and 1 to 10, spaces as "_").
    void ResolveUserPropertyNames(KVynNode* pNode);
    static bool UserPropertyTypesMatch(KVynUserProperty* pProperty, MObject& pAttribute);

private:
    VynVeskMergeNodeMatcher(VynVeskMergeNodeMatcher const&) = delete;
    VynVeskMergeNodeMatcher& operator=(VynVeskMergeNodeMatcher const&) = delete;

    void Pair(VynVeskNode* pNode, MDagPath const& pHostPath);

    VynVeskSdkManager& mManager;
    KVynPluginBase* mImportDriver;
};

// A root marker of the plug-in that shares no child name with the host
// node: it must not be paired with it. False for a node that is no marker.
bool IsOstrelPatch(MDagPath& pHostPath, VynVeskNode* pNode, KVynPluginBase* pPlugin);

}  // namespace vynsdk_400
