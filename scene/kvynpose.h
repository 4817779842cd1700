// KVynPose: a named set of node matrices, a bind pose (the skeleton's
// matrices when the skin was bound) or a rest pose. A node name keeps one
// matrix within a pose and, for bind poses, across every bind pose of the
// manager's scenes. Created through the manager, listed by scenes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/base/kerror.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/strings/kstring.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

class KVynPoseProperties;
class KVynScene;
class KVynSdkManager;

class KVynPose : public KVynTakeNodeContainer {
public:
    enum EError { eError = 0, eErrorCount };

    // One node's matrix in the pose.
    struct KVynPoseInfo {
        KString mNodeName;
        KVynMatrix mMatrix;
        bool mMatrixIsLocal;
    };

    // No take, not even "Default": the container's Init is not run.
    KVynPose(KVynSdkManager& pManager, KString& pName, bool pBindPose);
    ~KVynPose() override;

    // ---- Virtual operations
    void Destruct() override;
    ENameSpace GetNameSpace() const override { return kNameSpacePose; }
    KVynPropertyHandler* GetPropertyHandler() override;
    void FillPropertyList(void* pList) override;
    // "BindPose" or "RestPose".
    KString GetTypeName() override;
    KStringList GetTypeFlags() override;
    void PropertyAdded(KVynUserProperty* pProperty) override;
    void PropertyRemoved(KVynUserProperty* pProperty) override;
    void AddChannels(KVynTakeNode* pTakeNode) override;

    // Copies nothing.
    KVynPose& operator=(KVynPose const&) { return *this; }

    bool IsBindPose() const { return mType == 'b'; }
    bool IsRestPose() const { return mType == 'r'; }

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

    // Wraps every kernel property of the set not wrapped yet.
    void PublishProperties();

    // ---- Entries
    // -1 when the name is null or the matrix conflicts; the existing index
    // for the same name with an equal matrix; else the new index.
    int Add(char const* pNodeName, KVynMatrix& pMatrix, bool pLocalMatrix = false);
    void Remove(int pIndex);
    int GetCount() const { return static_cast<int>(mPoseInfo.size()); }
    // Out of range: the empty name, the identity, false.
    KString const& GetNodeName(int pIndex) const;
    void ReplaceNodeName(int pIndex, char const* pName);
    KVynMatrix const& GetMatrix(int pIndex) const;
    bool IsLocalMatrix(int pIndex) const;
    int Find(char const* pNodeName) const;

    // Every pose of every scene of the manager that holds the name (any
    // kind, bind only, rest only); appended to the arrays; true when one
    // was found.
    static bool GetPosesContaining(KVynSdkManager& pManager, char const* pNodeName, KArrayTemplate<KVynPose*>& pPoses,
                                   KArrayTemplate<int>& pIndexes);
    static bool GetBindPoseContaining(KVynSdkManager& pManager, char const* pNodeName,
                                      KArrayTemplate<KVynPose*>& pPoses, KArrayTemplate<int>& pIndexes);
    static bool GetRestPoseContaining(KVynSdkManager& pManager, char const* pNodeName,
                                      KArrayTemplate<KVynPose*>& pPoses, KArrayTemplate<int>& pIndexes);

    // The index of the first entry of the name (-1 when none); false when
    // that entry's matrix differs.
    bool LocalValidateParams(KString const& pNodeName, KVynMatrix const& pMatrix, int& pIndex) const;
    // For a bind pose, every other bind pose of the manager's scenes first.
    bool ValidateParams(KString const& pNodeName, KVynMatrix const& pMatrix, int& pIndex) const;

    // Changes whenever the entries of a bind pose listed by a scene may have
    // changed; the scenes' indexes of bind entries are valid while it holds.
    static uint64_t GetListedEntryGeneration();

private:
    friend class KVynScene;

    KVynPose(KVynPose const&) = delete;
    // Kept by the scenes as they list and drop the pose; each scene still
    // listing it drops it when the pose goes.
    void SetListedBy(KVynScene* pScene, bool pListed);
    // 'b', 'r' or 0 for any kind.
    static bool GetPosesContaining(KVynSdkManager& pManager, char const* pNodeName, KArrayTemplate<KVynPose*>& pPoses,
                                   KArrayTemplate<int>& pIndexes, char pType);
    // Marks the scenes' bind indexes stale when this bind pose is listed.
    void ListedEntriesChanged(bool pAlways) const;

    KError mError;
    char mType;
    std::vector<KVynPoseInfo*> mPoseInfo;
    KVynPoseProperties* mPropertyHandler;
    // First entry of each name, rebuilt after a removal or a rename.
    mutable std::unordered_map<std::string, int> mNameIndex;
    mutable bool mNameIndexValid;
    std::vector<KVynScene*> mListedBy;  // usually one scene
};

}  // namespace vynsdk_400
