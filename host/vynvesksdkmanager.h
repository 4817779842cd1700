// VynVeskSdkManager: the SDK manager of one host export or import. Every
// node it makes is a VynVeskNode; it owns the import's merge matcher and
// runs the name-clash pass both drivers apply before the scene is written
// or turned into host objects.
#pragma once

#include <cstdint>

#include "scene/kvynsdkmanager.h"
#include "vesk/mdagpath.h"

namespace vynsdk_400 {

class VynVeskMergeNodeMatcher;
class VynVeskNode;

class VynVeskSdkManager : public KVynSdkManager {
public:
    enum EMode : int32_t { eExport = 0, eImport = 1 };

    explicit VynVeskSdkManager(EMode pMode);
    // The merge matcher, then every object the manager made.
    ~VynVeskSdkManager() override;

    EMode GetMode() const { return mMode; }

    // A VynVeskNode of this manager.
    KVynNode* AllocateKVynNode(char const* pName) override;

    // A node named "Model::" + the name, holding a copy of the path (none
    // for null).
    VynVeskNode* CreateVynVeskNode(char const* pName, MDagPath* pPath);
    bool DestroyVynVeskNode(VynVeskNode* pNode, bool pRecursive);

    // The manager's one matcher, made on first use.
    VynVeskMergeNodeMatcher* CreateVynVeskMergeNodeMatcher();
    // Destroys the manager's own matcher whatever is given; false when
    // there is none.
    bool DestroyVynVeskMergeNodeMatcher(VynVeskMergeNodeMatcher* pMatcher);

    // Makes the names legal and unique for the direction of the operation.
    // Export (file names): every node, a case-clash pass then a duplicate
    // pass, names given with their "Model::" prefix; each node with a
    // namespace ("Model::rig:hip") records it. Import (host names): nodes,
    // then materials and textures, then the node names poses hold; names
    // given without their prefix; a node's namespace is recorded and flagged
    // where a run of it starts.
    void ResolveNameClashing();

private:
    void ResolveExportNames();
    void ResolveImportNames();

    EMode mMode;
    VynVeskMergeNodeMatcher* mMergeMatcher;
};

}  // namespace vynsdk_400
