// KVynScene: what a reader fills and a writer walks. One node tree under
// the root of its entity, a camera switcher node beside it, the
// character-model objects, the poses in use, the global settings, the
// current take name, take infos and the scene info. Scenes are made and
// destroyed by the manager.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/base/kerror.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynActor;
class KVynCameraSwitcher;
class KVynCharacter;
class KVynCharacterPose;
class KVynControlSetPlug;
class KVynDeformer;
class KVynEntity;
class KVynGenericNode;
class KVynGlobalCameraSettings;
class KVynGlobalLightSettings;
class KVynGlobalTimeSettings;
class KVynMarkerSet;
class KVynMaterial;
class KVynNode;
class KVynObject;
class KVynPose;
class KVynSceneInfo;
class KVynSdkManager;
class KVynTakeInfo;
class KVynTakeNodeContainer;
class KVynTexture;

class KVynScene {
public:
    enum EError { eTakeError = 0, eErrorCount };

    explicit KVynScene(KVynSdkManager& pManager);
    ~KVynScene();

    // ---- Structure
    KVynNode* GetRootNode() const;
    KVynEntity* GetEntity() const { return mEntity; }
    KVynNode* GetCameraSwitcher() const { return mCameraSwitcher; }
    KVynSdkManager& GetSdkManager() const { return *mManager; }
    bool ValidateNewName(KVynObject& pObject, char const* pName);
    KVynGlobalLightSettings* GetGlobalLightSettings() const { return mGlobalLightSettings; }
    KVynGlobalCameraSettings* GetGlobalCameraSettings() const { return mGlobalCameraSettings; }
    KVynGlobalTimeSettings* GetGlobalTimeSettings() const { return mGlobalTimeSettings; }
    KVynSceneInfo* GetSceneInfo() const { return mSceneInfo; }
    // The previous scene info is not destroyed.
    void SetSceneInfo(KVynSceneInfo* pSceneInfo) { mSceneInfo = pSceneInfo; }

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

    // Empties the scene for reuse; the root and its default take stay, so
    // do materials, textures, gobos and deformers. The source file is
    // forgotten.
    void Clear();

    // The file the scene was last read from (an import sets it): writers
    // copy or embed the maps of that file's folder tree as well as their
    // own target's. Empty for a scene built in memory.
    void SetSourceFileName(char const* pFileName) { mSourceFileName = pFileName ? pFileName : ""; }
    char const* GetSourceFileName() const { return mSourceFileName.ToChars(); }

    // ---- The entity's lists
    void FillTextureArray(KArrayTemplate<KVynTexture*>& pArray);
    void FillMaterialArray(KArrayTemplate<KVynMaterial*>& pArray);
    int GetGenericNodeCount() const;
    KVynGenericNode* GetGenericNode(int pIndex);
    bool AddGenericNode(KVynGenericNode* pGenericNode);
    bool RemoveGenericNode(KVynGenericNode* pGenericNode);
    // pType: 0 every type, 1 skin, 2 cluster.
    int GetDeformerCount(int pType = 0) const;
    KVynDeformer* GetDeformer(int pIndex, int pType = 0) const;
    KVynDeformer* GetDeformer(char const* pName) const;
    bool AddDeformer(KVynDeformer* pDeformer);
    bool RemoveDeformer(KVynDeformer* pDeformer);

    // ---- Character-model objects (owned). Create returns the new index
    // (-1 when nothing could be made); destroy ignores a bad index.
    int GetMarkerSetCount() const { return mMarkerSets.GetCount(); }
    KVynMarkerSet* GetMarkerSet(int pIndex) const;
    int CreateMarkerSet(char const* pName);
    void DestroyMarkerSet(int pIndex);
    int GetActorCount() const { return mActors.GetCount(); }
    KVynActor* GetActor(int pIndex) const;
    int CreateActor(char const* pName);
    void DestroyActor(int pIndex);
    int GetCharacterCount() const { return mCharacters.GetCount(); }
    KVynCharacter* GetCharacter(int pIndex) const;
    int CreateCharacter(char const* pName);
    void DestroyCharacter(int pIndex);
    int GetControlSetPlugCount() const { return mControlSetPlugs.GetCount(); }
    KVynControlSetPlug* GetControlSetPlug(int pIndex) const;
    int CreateControlSetPlug(char const* pName);
    void DestroyControlSetPlug(int pIndex);
    int GetCharacterPoseCount() const { return mCharacterPoses.GetCount(); }
    KVynCharacterPose* GetCharacterPose(int pIndex) const;
    int CreateCharacterPose(char const* pName);
    void DestroyCharacterPose(int pIndex);

    // ---- Poses (listed, not owned)
    int GetPoseCount() const { return mPoses.GetCount(); }
    KVynPose* GetPose(int pIndex) const;
    // False for null or a pose already listed.
    bool AddPose(KVynPose* pPose);
    bool RemovePose(KVynPose* pPose);
    bool RemovePose(int pIndex);
    bool IsPoseListed(KVynPose const* pPose) const { return pPose && mPoseSet.count(pPose) != 0; }
    // Whether a listed bind pose other than pExcept holds the node name with
    // another matrix. Answered from an index of the listed bind poses'
    // entries, rebuilt only when the list or a listed pose changed, so a
    // pose filled entry by entry costs no walk over every pose.
    bool HasConflictingBindEntry(char const* pNodeName, KVynMatrix const& pMatrix, KVynPose const* pExcept) const;
    // A listed pose's new entry pIndex, taken into the index in place.
    void NoteBindEntryAdded(KVynPose const* pPose, int pIndex);

    // ---- Takes, over the camera switcher, the nodes, textures and
    // materials (and generic nodes for the current take). Every object is
    // visited; false with the scene's take error when one visit failed.
    bool CreateTake(char const* pName);
    bool RemoveTake(char const* pName);
    bool SetCurrentTake(char const* pName);
    // Every object's take node pOld gets the name pNew; false (nothing
    // renamed) when pNew is empty or an object already has a take pNew.
    bool RenameTake(char const* pOld, char const* pNew);
    char const* GetCurrentTakeName() const { return mCurrentTakeName.ToChars(); }
    // Distinct take names in first-seen order; the strings the array held
    // are deleted, the new ones belong to the caller.
    void FillTakeNameArray(KArrayTemplate<KString*>& pArray);
    bool FindTakeName(KString const& pName);
    bool SetTakeInfo(KVynTakeInfo const& pInfo);
    KVynTakeInfo* GetTakeInfo(KString const& pName);
    // A copy at the end of the list, whatever the objects hold: a reader
    // records each take it read.
    void AppendTakeInfo(KVynTakeInfo const& pInfo);

    // ---- Geometry layers and skins
    void ConnectMaterials();
    void ConnectTextures();
    void BuildMaterialLayersDirectArray();
    void BuildTextureLayersDirectArray();
    void BuildKVynLinkFromKVynDeformer();
    void BuildKVynDeformerFromKVynLink();
    // The same, with the deformers it made appended to pBuilt, so that a
    // writer can take out those alone and a deformer of the scene's own
    // stays.
    void BuildKVynDeformerFromKVynLink(KArrayTemplate<KVynDeformer*>& pBuilt);
    // Every deformer of the entity (what a reader wants once the links are
    // rebuilt).
    void RemoveKVynDeformers();
    // Only the listed deformers, clusters first; each is taken out of the
    // entity and destroyed, and the list is emptied.
    void RemoveKVynDeformers(KArrayTemplate<KVynDeformer*>& pDeformers);

private:
    friend class KVynPose;

    KVynScene(KVynScene const&) = delete;
    KVynScene& operator=(KVynScene const&) = delete;

    // The objects the take operations visit, in their order: the camera
    // switcher, the entity's nodes, textures, materials and, when asked,
    // generic nodes.
    void CollectTakeObjects(std::vector<KVynTakeNodeContainer*>& pObjects, bool pGenericNodes);
    // Shared by the material and texture pairs.
    void ConnectLayerElements(bool pTextures);
    void BuildLayersDirectArray(bool pTextures);
    // The parts whose classes live in the attribute and character folders:
    // the camera switcher's attribute and the global settings made, reset
    // and deleted; the character-model objects destroyed.
    void MakeParts();
    void DeleteCameraSwitcherAttribute();
    void ResetSettings();
    void DeleteSettings();
    void DestroyCharacterObjects();
    // Each generic node leaves the entity and is destroyed through the manager.
    void DestroyGenericNodes();
    void DeleteTakeInfos();
    void ResetCameraSwitcher();
    void ClearPoses();
    // A listed pose being destroyed leaves the list (the pose is not told).
    void DropPose(KVynPose const* pPose);
    bool BindIndexCurrent() const;
    void IndexFirstBindEntry(KVynPose const* pPose, int pIndex) const;

    KVynSdkManager* mManager;
    KVynEntity* mEntity;
    KVynNode* mCameraSwitcher;
    // Made and deleted by the scene itself, outside the manager's lists.
    KVynCameraSwitcher* mCameraSwitcherAttribute;
    KArrayTemplate<KVynMarkerSet*> mMarkerSets;
    KArrayTemplate<KVynActor*> mActors;
    KArrayTemplate<KVynCharacter*> mCharacters;
    KArrayTemplate<KVynControlSetPlug*> mControlSetPlugs;
    KArrayTemplate<KVynCharacterPose*> mCharacterPoses;
    KArrayTemplate<KVynPose*> mPoses;
    std::unordered_set<KVynPose const*> mPoseSet;  // the same poses, for membership
    // Node name -> the listed bind poses holding it, grouped by identical
    // matrices (equality within a tolerance is not transitive, so only
    // identical ones may share a group).
    struct BindGroup {
        KVynMatrix mMatrix;
        std::vector<KVynPose const*> mPoses;
    };
    mutable std::unordered_map<std::string, std::vector<BindGroup>> mBindIndex;
    mutable bool mBindIndexValid = false;
    mutable uint64_t mBindIndexGeneration = 0;
    KVynGlobalLightSettings* mGlobalLightSettings;
    KVynGlobalCameraSettings* mGlobalCameraSettings;
    KVynGlobalTimeSettings* mGlobalTimeSettings;
    KString mCurrentTakeName;
    KString mSourceFileName;
    KArrayTemplate<KVynTakeInfo*> mTakeInfos;
    KVynSceneInfo* mSceneInfo;
    KError mError;
};

}  // namespace vynsdk_400
