// KVynNodeFinderDuplicateName: collects the nodes, materials, textures and
// gobos of a subtree and reports those whose names repeat within it or
// clash with an entity's. Look-ups go through name sets, so a run costs
// one pass over the subtree (and over the entity, once, when given).
#pragma once

#include <string>
#include <unordered_set>

#include "kernel/containers/karraytemplate.h"
#include "scene/kvynnodefinder.h"

namespace vynsdk_400 {

class KVynEntity;
class KVynGeometry;
class KVynLight;
class KVynObject;

class KVynNodeFinderDuplicateName : public KVynNodeFinder {
public:
    enum EState { eCheckNode = 0, eCheckMaterial = 1, eCheckTexture = 2, eCheckGobo = 3, eCheckGenericNode = 4 };

    // The entity may be null: names are then checked within the subtree.
    explicit KVynNodeFinderDuplicateName(KVynEntity* pEntity);
    ~KVynNodeFinderDuplicateName() override;

    void Reset() override;
    void ApplyRecursive(KVynNode& pNode) override;
    bool CheckNode(KVynNode& pNode) override;

    // Kinds 0 to 4; others read false and write nothing.
    bool GetState(int pKind) const;
    void SetState(int pKind, bool pOn);

    KArrayTemplate<KVynObject*>& GetNodeArray() { return mNodes; }
    KArrayTemplate<KVynObject*>& GetDuplicateNodeArray() { return mDuplicateNodes; }
    KArrayTemplate<KVynObject*>& GetMaterialArray() { return mMaterials; }
    KArrayTemplate<KVynObject*>& GetDuplicateMaterialArray() { return mDuplicateMaterials; }
    KArrayTemplate<KVynObject*>& GetTextureArray() { return mTextures; }
    KArrayTemplate<KVynObject*>& GetDuplicateTextureArray() { return mDuplicateTextures; }
    KArrayTemplate<KVynObject*>& GetGoboArray() { return mGobos; }
    KArrayTemplate<KVynObject*>& GetDuplicateGoboArray() { return mDuplicateGobos; }
    KArrayTemplate<KVynObject*>& GetGenericNodeArray() { return mGenericNodes; }
    KArrayTemplate<KVynObject*>& GetDuplicateGenericNodeArray() { return mDuplicateGenericNodes; }

    // False for null or with the generic-node check off; else true when a
    // generic node of the entity has the name (it joins the duplicates).
    bool CheckGenericNodeName(char const* pName);

    bool CheckNodeName(KVynNode& pNode);
    bool CheckMaterialName(KVynGeometry& pGeometry);
    bool CheckTextureName(KVynGeometry& pGeometry);
    bool CheckGoboName(KVynLight& pLight);

    // Whether any duplicate list is non-empty, and the node error id the
    // first non-empty kind gives (nodes 1, textures 3, materials 2, gobos
    // 4); 0 when there is none.
    int GetDuplicateErrorId() const;

private:
    // The geometry's materials and textures and the light's gobo.
    bool CheckAttributeNames(KVynNode& pNode);
    // Names of the entity's root tree (root excluded) and of its
    // material, texture and gobo lists, gathered on first use.
    void GatherEntityNodeNames();
    void GatherEntityNames();

    bool mStates[5];
    KArrayTemplate<KVynObject*> mNodes;
    KArrayTemplate<KVynObject*> mDuplicateNodes;
    KArrayTemplate<KVynObject*> mMaterials;
    KArrayTemplate<KVynObject*> mDuplicateMaterials;
    KArrayTemplate<KVynObject*> mTextures;
    KArrayTemplate<KVynObject*> mDuplicateTextures;
    KArrayTemplate<KVynObject*> mGobos;
    KArrayTemplate<KVynObject*> mDuplicateGobos;
    KArrayTemplate<KVynObject*> mGenericNodes;
    KArrayTemplate<KVynObject*> mDuplicateGenericNodes;
    KVynEntity* mEntity;

    // Membership and names of what was collected.
    std::unordered_set<KVynObject const*> mCollected;
    std::unordered_set<std::string> mNodeNames;
    std::unordered_multiset<std::string> mMaterialNames;
    std::unordered_multiset<std::string> mTextureNames;
    std::unordered_multiset<std::string> mGoboNames;
    bool mEntityNodeNamesGathered;
    std::unordered_set<std::string> mEntityNodeNames;
    bool mEntityNamesGathered;
    std::unordered_multiset<std::string> mEntityMaterialNames;
    std::unordered_multiset<std::string> mEntityTextureNames;
    std::unordered_multiset<std::string> mEntityGoboNames;
};

}  // namespace vynsdk_400
