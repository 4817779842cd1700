// VynVeskMergeNodeMatcher: pairs the imported scene's nodes with host nodes
// that already exist, so that a merge import updates them instead of making
// new ones. One per import-mode manager, made on first use and destroyed
// with it; it owns nothing.
#pragma once

namespace vynsdk_400 {

class KVynPluginBase;
class VynVeskSdkManager;

class VynVeskMergeNodeMatcher {
public:
    explicit VynVeskMergeNodeMatcher(VynVeskSdkManager& pManager);
    ~VynVeskMergeNodeMatcher();

    VynVeskSdkManager& GetSdkManager() const { return mManager; }
    // The import driver, for the root-node test; set before matching.
    void SetImportDriver(KVynPluginBase* pDriver) { mImportDriver = pDriver; }
    KVynPluginBase* GetImportDriver() const { return mImportDriver; }

private:
    VynVeskMergeNodeMatcher(VynVeskMergeNodeMatcher const&) = delete;
    VynVeskMergeNodeMatcher& operator=(VynVeskMergeNodeMatcher const&) = delete;

    VynVeskSdkManager& mManager;
    KVynPluginBase* mImportDriver;
};

}  // namespace vynsdk_400
