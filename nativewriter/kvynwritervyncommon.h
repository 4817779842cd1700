// KVynWriterVynCommon: the one implementation behind both native writers.
// KVynWriterVyn (version-5 layout, file version 5800) and KVynWriterVyn6
// (version-6 layout, file version 6000) only pick the layout; every block
// writer lives here once and asks Is5() / Is6() where the layouts differ, so
// a fix lands in both.
//
// Where each group is defined:
//   kvynwritervyncommon.cpp      frame: construction, FileCreate, FileClose,
//                                Write with both layouts' steps, error
//                                mapping, progress, name checks
//   kvynwritervynsections.cpp    "Definitions", "Objects", "GenericNode",
//                                "ControlSetPlug", "Relations", "Connections"
//   kvynwritervynsummary.cpp     summary section, password, scene generic
//                                persistence, shape-name walks
//   kvynwritervynmodel.cpp       model blocks, WriteThumbnail, WriteSceneInfo
//   kvynwritervynattributes.cpp  node attribute writers (not the geometry
//                                base)
//   kvynwritervynmesh.cpp        mesh writer, geometry base
//   kvynwritervynlayers.cpp      layer elements and layers (version 6)
//   kvynwritervynnurbs.cpp       NURBS and patch writers
//   kvynwritervyndeformers.cpp   deformers, skin links, shapes
//   kvynwritervyntakes.cpp       takes and animation
//   kvynwritervynmaterials.cpp   textures, materials, version-5 geometry
//                                layers
//   kvynwritervynsettings.cpp    camera switcher, global settings, gobos
//   kvynwritervynmedia.cpp       media section (version 5)
//   kvynwritervyncharacters.cpp  character model
//   kvynlayertokens.cpp          the three layer-element token tables
//
// Writing goes through the object layer only (a KVyn token file). Token
// errors are sticky; the frame looks at them after each tested step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kset.h"
#include "kernel/strings/kstring.h"
#include "nativeio/kvynwriter.h"

class KPlug;
class KObject;
class KStreamOptions;
class KVynVector4;

namespace vynsdk_400 {

class IVynObject;
class KStreamOptionsVyn;
class KVynWriterFront;
class KVynObject;
class KVynNode;
class KVynNull;
class KVynCamera;
class KVynCameraSwitcher;
class KVynLight;
class KVynSkeleton;
class KVynOpticalReference;
class KVynGeometry;
class KVynMesh;
class KVynNurb;
class KVynPatch;
class KVynLayerContainer;
class KVynDeformer;
class KVynLink;
class KVynShape;
class KVynTexture;
class KVynMaterial;
class KVynGobo;
class KVynCharacter;
class KVynControlSet;
class KVynEntity;
class KVynFilterSet;
class KVynCharacterPose;
class KVynPose;
class KVynTakeNodeContainer;
class KVynTakeInfo;
class KVynThumbnail;
class KVynSceneInfo;

class KVynWriterVynCommon : public KVynWriter {
public:
    enum EExportMode : int { kAscii = 0, kBinary = 1, kEncrypted = 2 };
    enum ELayout : int { kLayout5 = 5, kLayout6 = 6 };

    // Closes an open file first.
    ~KVynWriterVynCommon() override;

    // ---- Frame (kvynwritervyncommon.cpp)
    // Any mode other than 1 and 2 writes text.
    void SetExportMode(EExportMode pMode) { mExportMode = pMode; }
    EExportMode GetExportMode() const { return mExportMode; }
    KVynWriterFront* GetFront() const { return mFront; }
    ELayout GetLayout() const { return mLayout; }
    bool Is5() const { return mLayout == kLayout5; }
    bool Is6() const { return mLayout == kLayout6; }

    // A fresh object layer, then the file of the given name created in place
    // (the exporter hands a fresh name beside its target).
    bool FileCreate(char const* pName) override;
    // False with "File not opened" when no file is open.
    bool FileClose() override;
    bool IsFileOpen() override;
    KStreamOptions* GetWriteOptions() override;
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;
    // New default native options; the object layer is not looked at.
    virtual KStreamOptions* GetWriteOptions(IVynObject* pObject);
    // With pObject, into that already open object layer instead of the
    // writer's own file: no section close and no summary then.
    virtual bool Write(KVynScene& pScene, KStreamOptions* pOptions, IVynObject* pObject);

    // The layer being written (the handed-in one during such a Write).
    IVynObject* GetObjectLayer() const { return mObject; }
    KStreamOptionsVyn* GetCurrentOptions() const { return mCurrentOptions; }

    // ---- Object sections, version 6 (kvynwritervynsections.cpp)
    virtual bool WriteObjectDefinition(KVynScene& pScene);
    virtual bool WriteObjectProperties(KVynScene& pScene);
    virtual bool WriteKVynGenericNodes(KVynScene& pScene);
    virtual bool WriteControlSetPlug(KVynScene& pScene);
    virtual bool WriteObjectRelations(KVynScene& pScene);
    virtual bool WriteNodeRelations(KVynScene& pScene);
    // Every node under the node, pre-order, without recursion.
    virtual bool WriteKVynNodeRelations(KVynNode* pNode);
    virtual bool WriteMaterialRelations(KVynScene& pScene);
    virtual bool WriteKVynMaterialRelations(KVynMaterial* pMaterial);
    virtual bool WriteTextureRelations(KVynScene& pScene);
    virtual bool WriteKVynTextureRelations(KVynTexture* pTexture);
    virtual bool WriteCharacterRelations(KVynScene& pScene);
    virtual bool WriteKVynCharacterRelations(KVynCharacter* pCharacter);
    virtual bool WriteDeformerRelations(KVynScene& pScene);
    virtual bool WriteKVynDeformerRelations(KVynDeformer* pDeformer);
    virtual bool WritePoseRelations(KVynScene& pScene);
    virtual bool WriteKVynPoseRelations(KVynPose* pPose);
    virtual bool WriteKVynCharacterPoseRelations(KVynCharacterPose* pPose);
    virtual bool WriteObjectConnections(KVynScene& pScene);
    // The object's connections and, with pRecurse, those of the objects
    // connected to it (by name space), each object once; false with writer
    // error 5 when the connections run in a cycle.
    virtual bool WriteObjectConnections(KVynObject* pObject, bool pRecurse);
    virtual bool WriteFieldConnection(KPlug* pSource, KPlug* pDestination);

    // ---- Summary and small sections (kvynwritervynsummary.cpp)
    virtual bool WriteExtensionSection(KVynScene& pScene, int pMediaCount);
    virtual bool WritePassword();
    virtual bool WriteSceneGenericPersistenceSection(KVynScene& pScene);
    // Depth first, children before the node, without recursion.
    virtual void ConvertShapeNamesToV5Format(KVynNode& pNode);
    virtual void RevertShapeNamesToV6Format(KVynNode& pNode);

    // ---- Model blocks (kvynwritervynmodel.cpp)
    // Every node under pNode, pre-order, without recursion; the node itself
    // is not written. Calls ModelProgressStep once per node entered.
    virtual bool WriteNode(KVynNode& pNode);
    virtual bool WriteKVynNode(KVynNode& pNode);
    virtual bool WriteKVynNodeBegin(KVynNode& pNode);
    virtual bool WriteKVynNodeEnd(KVynNode& pNode);
    virtual bool WriteKVynNodeParameters(KVynNode& pNode);
    virtual bool WriteKVynNodeVersion(KVynNode& pNode);
    virtual bool WriteKVynNodeProperties(KVynNode& pNode);
    virtual bool WriteKVynNodeAnimationSettings(KVynNode& pNode);
    virtual bool WriteKVynNodeShading(KVynNode& pNode);
    virtual bool WriteKVynNodeCullingType(KVynNode& pNode);
    virtual bool WriteKVynNodeAttribute(KVynNode& pNode);
    virtual bool WriteKVynNodeLimits(KVynNode& pNode);
    virtual bool WriteKVynNodeTarget(KVynNode& pNode);
    virtual bool WriteKVynNodeAnimatedProperties(KVynNode& pNode);
    virtual bool WriteKVynNodeDefaultAttributes(KVynNode& pNode);
    virtual bool WriteKVynNodeChildrenList(KVynNode& pNode);
    // Both call the blocks shared with the reader (nativeio/reader/kvynsummaryblocks.h).
    virtual bool WriteThumbnail(KVynThumbnail* pThumbnail);
    virtual void WriteSceneInfo(KVynSceneInfo* pSceneInfo);

    // ---- Node attributes (kvynwritervynattributes.cpp)
    virtual bool WriteNodeType(KVynNode& pNode);
    virtual bool WriteKVynNull(KVynNull* pNull);
    virtual bool WriteKVynMarker(KVynNode& pNode);
    virtual bool WriteKVynOpticalReference(KVynOpticalReference& pReference);
    // pOmitType: the version-5 global camera settings leave out the type.
    virtual bool WriteKVynCamera(KVynCamera& pCamera, bool pOmitType = false);
    virtual bool WriteKVynCameraSwitcher(KVynCameraSwitcher& pSwitcher);
    virtual bool WriteKVynLight(KVynLight& pLight);
    virtual bool WriteKVynSkeleton(KVynSkeleton& pSkeleton);
    virtual bool WriteKVynSkeletonRoot(KVynSkeleton& pSkeleton);
    virtual bool WriteKVynSkeletonLimb(KVynSkeleton& pSkeleton);
    virtual bool WriteKVynSkeletonLimbNode(KVynSkeleton& pSkeleton);
    virtual bool WriteKVynSkeletonEffector(KVynSkeleton& pSkeleton);

    // ---- Geometry, animation, materials, settings, media, characters
    // Geometry base.
    virtual bool WriteKVynGeometry(KVynGeometry& pGeometry);
    virtual bool WriteKVynGeometryLayer(KVynGeometry& pGeometry);
    virtual bool WriteKVynGeometryTextureLayer(KVynGeometry& pGeometry, int pLayer);
    // Takes and animation.
    virtual bool WriteAnimation(KVynScene& pScene);
    virtual bool WriteAnimation(KVynNode& pNode, char const* pTakeName);
    virtual bool WriteTakeNode(KVynTakeNodeContainer& pContainer, char const* pTakeName, char const* pKind,
                               bool pIsMaterial);
    virtual void FindAnimatedChannels(KVynScene& pScene);
    virtual void ClearAnimatedChannels();
    // Stores the default take info a take without one gets; false when the
    // scene refuses it (the take is then written from a local one).
    virtual bool StoreTakeInfo(KVynScene& pScene, KVynTakeInfo const& pInfo);
    // Mesh.
    virtual bool WriteKVynMesh(KVynMesh& pMesh);
    virtual bool WriteKVynMeshVertices(KVynMesh& pMesh);
    virtual bool WriteKVynMeshNormals(KVynMesh& pMesh);
    virtual bool WriteKVynMeshMaterial(KVynMesh& pMesh);
    virtual bool WriteKVynMeshTexture(KVynMesh& pMesh);
    virtual bool WriteKVynMeshPolyVertexIndex(KVynMesh& pMesh);
    virtual bool WriteKVynMeshPolyGroupIndex(KVynMesh& pMesh);
    virtual bool WriteKVynMeshGeometryUVInfo(KVynMesh& pMesh);
    virtual bool WriteKVynMeshVertexColors(KVynMesh& pMesh);
    // NURBS and patches.
    virtual bool WriteKVynNurb(KVynNurb& pNurb);
    virtual bool WriteKVynPatch(KVynPatch& pPatch);
    virtual bool WriteKVynPatchType(KVynPatch& pPatch, int pType);
    // Layer elements (version 6).
    virtual bool WriteKVynLayerElementNormals(KVynLayerContainer& pLayers, KSet& pConnections);
    virtual bool WriteKVynLayerElementMaterials(KVynLayerContainer& pLayers, KSet& pConnections);
    virtual bool WriteKVynLayerElementTextures(KVynLayerContainer& pLayers, KSet& pConnections);
    virtual bool WriteKVynLayerElementPolygonGroups(KVynLayerContainer& pLayers, KSet& pConnections);
    virtual bool WriteKVynLayerElementVertexColors(KVynLayerContainer& pLayers, KSet& pConnections);
    virtual bool WriteKVynLayerElementUVs(KVynLayerContainer& pLayers, KSet& pConnections);
    virtual bool WriteKVynLayers(KVynLayerContainer& pLayers, KSet& pConnections);
    virtual int MapLayeredMaterialIndexToConnectionIndex(KObject* pHandler, void* pElement, int pEntry);
    virtual int MapLayeredTextureIndexToConnectionIndex(KObject* pHandler, void* pElement, int pEntry);
    // Deformers.
    virtual bool WriteDeformers(KVynScene& pScene);
    virtual bool WriteKVynDeformer(KVynDeformer& pDeformer);
    // Links and shapes.
    virtual bool WriteKVynLink(KVynLink& pLink);
    virtual bool WriteKVynShape(KVynShape& pShape, KString pName, KVynGeometry& pGeometry);
    static void FindShapeValidIndices(KArrayTemplate<KVynVector4>& pGeometryPoints,
                                      KArrayTemplate<KVynVector4>& pShapePoints, KArrayTemplate<int>& pIndices);
    // Textures and materials.
    virtual bool WriteTextures(KVynScene& pScene);
    virtual bool WriteMaterials(KVynScene& pScene);
    virtual bool WriteKVynTexture(KVynTexture& pTexture);
    virtual bool WriteKVynMaterial(KVynMaterial& pMaterial);
    // Global settings and gobos.
    virtual bool WriteCameraSwitcher(KVynScene& pScene);
    virtual void WriteGlobalLightSettings(KVynScene& pScene);
    virtual void WriteAmbientColor(KVynScene& pScene);
    virtual void WriteFogOption(KVynScene& pScene);
    virtual void WriteShadowPlane(KVynScene& pScene);
    virtual void WriteShadowPlaneSection(KVynScene& pScene);
    virtual void WriteGobo(KVynScene& pScene);
    virtual void WriteGoboSection(KVynScene& pScene);
    virtual void WriteKVynGobo(KVynGobo& pGobo);
    virtual void WriteGlobalCameraAndTimeSettings(KVynScene& pScene);  // version 5
    virtual void WriteGlobalCameraSettings(KVynScene& pScene);         // version 6
    virtual void WriteGlobalTimeSettings(KVynScene& pScene);           // version 6
    // Media (version 5).
    virtual bool WriteMedia(KVynScene& pScene, bool pEmbed, int& pCount);
    // pFileName becomes the file the clip names (a converted image's);
    // pConverted tells that a converted image was written, into a file of
    // the call's own that is removed before it returns.
    virtual bool WriteMediaClip(KString& pFileName, bool pEmbed, bool& pConverted);
    virtual void WriteDefaultMedia();
    static int FindString(KString pText, KArrayTemplate<KString*>& pList);
    // One line in the writer's message: the file named was written as a
    // reference although embedding was asked for; null: all pCount files
    // of the scene's textures were.
    void WarnMediaNotEmbedded(char const* pFile, int pCount = 0);
    // Character model.
    virtual bool WriteMarkerSet(KVynScene& pScene);
    virtual bool WriteKVynMarkerSet(KVynScene& pScene, int pIndex);
    virtual bool WriteActor(KVynScene& pScene);
    virtual bool WriteKVynActor(KVynScene& pScene, int pIndex);
    virtual bool WriteCharacter(KVynScene& pScene);
    virtual bool WriteKVynCharacter(KVynScene& pScene, int pIndex);
    // pFlag: version 5's old-elements flag.
    virtual bool WriteKVynCharacterLinkGroup(KVynCharacter& pCharacter, int pGroup, KVynEntity& pEntity,
                                             bool pFlag = false);
    // pFlag: version 5's always flag.
    virtual bool WriteKVynCharacterLink(KVynCharacter& pCharacter, int pLink, KVynEntity& pEntity, bool pFlag = false);
    virtual bool WriteKVynFilterSet(KVynFilterSet& pFilterSet);
    virtual bool WriteKVynControlSet(KVynControlSet& pControlSet, KVynEntity& pEntity, bool pOldElements);
    virtual bool WriteKVynControlSetLinkGroup(KVynControlSet& pControlSet, int pGroup, KVynEntity& pEntity,
                                              bool pOldElements);
    virtual bool WriteKVynControlSetLink(KVynControlSet& pControlSet, int pLink, KVynEntity& pEntity);
    virtual bool WriteKVynEffector(KVynControlSet& pControlSet, int pEffector, KVynEntity& pEntity);
    virtual bool WriteKVynEffectorAux(KVynControlSet& pControlSet, int pEffector, KVynEntity& pEntity);
    virtual bool WriteConstraint(KVynScene& pScene);
    virtual bool WriteCharacterPose(KVynScene& pScene);
    virtual bool WriteKVynCharacterPose(KVynCharacterPose& pPose);
    virtual bool WritePose(KVynScene& pScene);
    virtual bool WriteKVynPose(KVynPose& pPose);

protected:
    KVynWriterVynCommon(KVynSdkManager& pManager, KVynWriterFront& pFront, ELayout pLayout);

    // The object layer FileCreate starts from (tests hand in layers over
    // failing files through the three-argument Write instead).
    virtual IVynObject* CreateObjectLayer();

    // The model walk calls this once per node it enters: progress (outermost
    // Write only, 0 for a total of 0, never above 100), then one more
    // written model.
    void ModelProgressStep();
    // Names the object being written, for the error text of a token error
    // that object's data caused (a field name too long, unsafe text).
    void SetCurrentObjectName(char const* pName) { mCurrentObjectName = pName ? pName : ""; }
    char const* GetCurrentObjectName() const { return mCurrentObjectName.ToChars(); }
    // Fails the write with writer error 5 and the text given; the token
    // layer is marked too, so later tested steps are skipped.
    void FailWrite(char const* pText);
    // Version 5: counts the node when its rotation order, scaling offset or
    // geometric transform cannot be held.
    void CountVersion5NodeLosses(KVynNode& pNode);

    // Members, in the order of the format's owner.
    IVynObject* mObject;  // owned outside a handed-in Write; the open file
    KVynWriterFront* mFront;
    KStreamOptionsVyn* mCurrentOptions;  // set for the length of one Write
    EExportMode mExportMode;
    int32_t mWrittenModelCount;
    int32_t mModelTotal;
    // Version 5: what the model walk met that the layout cannot hold, told
    // once per file and kind, with the count.
    int32_t mRotationOrdersNotKept = 0;
    int32_t mLayerMaterialsNotKept = 0;  // geometries with materials past layer 0
    int32_t mPivotsNotKept = 0;          // nodes with a scaling offset or geometric transform
    KSet mTextureChannels;   // texture -> its animated-channel record
    KSet mMaterialChannels;  // material -> its animated-channel record
    // State of the block writers, one line each, per file:
    // -- mesh and geometry base:
    // -- layer elements:
    // -- NURBS and patches:
    // While a flipped NURBS is written from its copy, the scene surface's
    // node: the copy has none, and the node's connections number the
    // geometry's materials and textures. Null otherwise.
    KVynNode* mFlippedSurfaceNode = nullptr;
    // -- deformers, links and shapes:
    // -- takes and animation:
    // (channel table records: nativewriter/kvynanimatedchannels.h)
    struct KVynWriterTakeIndex* mTakeIndex = nullptr;  // look-ups of the take section being written
    // -- textures and materials:
    // The place of the textured layer the version-5 geometry layers are
    // writing: set only for the length of one WriteKVynGeometryTextureLayer.
    KVynGeometry const* mTextureLayerGeometry = nullptr;
    int32_t mTextureLayerNumber = -1;  // its number among textured layers
    int32_t mTextureLayerIndex = -1;   // its absolute layer index
    int32_t mTextureLayerOffset = 0;   // texture blocks written for earlier layers
    // -- global settings and gobos:
    // -- media:
    // -- character model:
    KSet mCharacterModelIndexes;          // actor, character, marker set -> scene index + 1
    KVynScene* mIndexedScene = nullptr;  // the scene of those indexes while a list is written

private:
    // The layouts' steps (kvynwritervyncommon.cpp); false when a tested
    // step failed.
    bool WriteSteps6(KVynScene& pScene, bool pOwnFile);
    bool WriteSteps5(KVynScene& pScene, bool pOwnFile);
    // Version 5: what the model walk could not hold, told to the caller.
    void WarnVersion5Losses();
    // After a tested step: maps a token error to writer error 3 or 5.
    bool StepFailed();
    // Refuses names the layout cannot hold before anything is written.
    bool CheckSceneNames(KVynScene& pScene);

    // The name a connection gives an object: the scene root's is the one
    // the reader gives the root.
    char const* ConnectionName(KVynObject* pObject) const;

    ELayout mLayout;
    KVynObject* mConnectionRoot;  // the root while connections are written
    int32_t mWriteDepth;          // nested Write calls of this writer
    bool mDrivesProgress;         // this Write is the outermost of the process
    bool mWriteFailed;            // a writer error set during the steps
    KString mCurrentObjectName;
    // The scene's source file while its media are written: its folder tree
    // may be embedded from too, for names read from no file.
    KString mMediaSourceFile;
    // The trees the clip being written was named from (its textures' and
    // backgrounds' admitted trees; null for a name read from no file).
    std::vector<std::shared_ptr<std::string const>> mMediaTrees;
};

// Cuts one trailing user-property type suffix (" (Bool)", " (Real)",
// " (Color)", " (Integer)", " (Vector)", tried in this order) off the name.
void RemoveTypeIdentifierFromName(KString& pName);
// Cuts only the suffix the reader adds back for a user property of type
// pType (KVynUserProperty::EUserPropertyType): none for vectors, whose names
// it reads without one, and none for an unknown type.
void RemoveTypeIdentifierFromName(KString& pName, int pType);

}  // namespace vynsdk_400
