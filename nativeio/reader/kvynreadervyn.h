// KVynReaderVyn: the reader of the native file. It opens the file through
// its own object layer, reports the file's form, version and render
// resolution, decides which of the two layouts the file uses (the version-5
// one with "Model" sections, the version-6 one with "Definitions", "Objects"
// and "Connections"), gathers the read options and, in Read, visits the
// sections in one fixed order, each gated by its stream option.
//
// Each section has its own hook below, and the readers of the sections live
// in their own files. The hooks are virtual so that a subclass can watch or
// replace one section without touching the order.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kcharptrset.h"
#include "kernel/strings/kstring.h"
#include "nativeio/kvynreader.h"
#include "nativeio/reader/kvynreadprogress.h"
#include "nativeio/reader/kvynreadrepairs.h"

class KFCurveNode;
class KPlug;
class KSet;
class KVyn;
class KStreamOptions;

namespace vynsdk_400 {

class IVynObject;
class KStreamOptionsVyn;
class KVynCamera;
class KVynCharacter;
class KVynCharacterPose;
class KVynDeformer;
class KVynGenericNode;
class KVynGeometry;
class KVynGobo;
class KVynLight;
class KVynLink;
class KVynLayerElement;
class KVynMarker;
class KVynMaterial;
class KVynMesh;
class KVynNull;
class KVynNurb;
class KVynPatch;
class KVynPose;
class KVynShape;
class KVynReaderFront;
class KVynNode;
class KVynObject;
class KVynScene;
class KVynSceneInfo;
class KVynSdkManager;
class KVynTakeInfo;
class KVynTexture;
class KVynThumbnail;
// Character model (kvynreadervyncharacter.cpp).
class KVynActor;
class KVynControlSet;
class KVynFilterSet;
class KVynMarkerSet;

// One object type of a version-6 file's "Definitions" list. Only the type
// name is ever filled; the other two are kept for the record's shape.
struct ObjectTypeInfo {
    KString mTypeName;
    KString mSubTypeName;
    KString mClassName;
};

// The index of the first entry whose type name equals pName exactly; -1
// when there is none (null entries are skipped).
int FindTypeIndex(KString& pName, KArrayTemplate<ObjectTypeInfo*>& pList);

// The words of the layer elements' mapping, reference and blend modes;
// exact comparison, 0 for any other word (or null).
int ConvertMappingModeToken(char const* pToken);
int ConvertReferenceModeToken(char const* pToken);
int ConvertBlendModeToken(char const* pToken);

class KVynReaderVyn : public KVynReader {
public:
    KVynReaderVyn(KVynSdkManager& pManager, KVynReaderFront& pFront);
    // Closes a file still open.
    ~KVynReaderVyn() override;

    // ---- Virtual operations of the base, in its order
    // Opens the file (".vyn" added when the name lacks it) without opening
    // its main section; the token layer's error id (0-4, else 7) and text on
    // failure. The object layer stays until FileClose.
    bool FileOpen(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    // ---- Virtual operations added here
    // New native options, owned by the caller (Destroy); null on failure.
    // With pObjectLayer the options come from that already open object
    // layer; it stands in for the reader's own for the length of the call.
    virtual KStreamOptions* GetReadOptions(IVynObject* pObjectLayer, bool pParseFile);
    // The driver. With pObjectLayer the scene is read from that open object
    // layer (a scene nested in the file being read): no password check, no
    // rewind, and its name registry is left as it was found.
    virtual bool Read(KVynScene& pScene, KStreamOptions* pOptions, IVynObject* pObjectLayer);
    // Writes the caller's scene and take information into the file's
    // summary. True when the summary was found and written back; false when
    // no file is open, a section is open, the options are not native or the
    // file has no summary. Callers that ignore the result lose nothing.
    virtual bool UpdateImportOptions(KStreamOptions* pOptions);

    // ---- File facts (a file must be open)
    // 2 enciphered, 1 binary, 0 text.
    int GetImportMode();
    // The main section's version number, split.
    void GetVersion(int& pMajor, int& pMinor, int& pRevision);
    // The header's render resolution; false, the outputs untouched, when the
    // file gave none.
    bool GetDefaultRenderResolution(KString& pCameraName, KString& pMode, double& pWidth, double& pHeight);

    // Decides the layout from the main section's version and records it on
    // the object layer. Only 5.8.0 needs to look into the main section: with
    // pOpenSection it is opened for that and closed again (an unopenable
    // section leaves the flag as it was); otherwise it is open already.
    void SetIsBeforeVersion6WithMainSection(bool pOpenSection);

    // The node of exactly that name read so far; null when none.
    KVynNode* FindNode(char const* pName);
    // Gives every property of the object's property set that no user
    // property wraps yet a user-property wrapper.
    void PublishKVynProperties(KVynObject& pObject);

    // ---- Connections (kvynreadervynconnections.cpp)
    // One "Connect" field, made current by the caller: "OO" source and
    // destination names, "OP" with a destination property name. Names the
    // registry lacks, plugs that are no objects, missing properties, other
    // kinds and connections already there are skipped; all but the last two,
    // and a connection the destination refuses, count as refused
    // connections (KVynReadRepairs).
    void ReadConnect();
    // Whether the destination has the source already, searched from the
    // side with fewer connections.
    static bool IsAlreadyConnected(KPlug& pSource, KPlug& pDestination);
    // Every "Channel" field of the current block, keys included, into the
    // tree's child of that channel name (made when missing).
    bool ReadAnimation(KVyn& pFile, KFCurveNode* pTree);
    // The current block's "TimeWarps": each "TW" number with the curve node
    // of its block's "Channel". The first warp of a number is kept; the set
    // owns what it is given.
    bool ReadTimeWarps(KVyn& pFile, KSet& pSet);
    // Bakes the time warps and layers of a tree into its curves: a node with
    // layers is plotted through them; a node below a warp is resampled
    // through it (two keys at least on both curves) and loses its warp. A
    // warp takes effect on the children of the node that carries it.
    // Intervals giving no sample are left alone. Every merge spends the
    // import's budget of resampled keys (KVynReadRepairs); one that would
    // pass it, or whose interval holds too many samples, leaves its node as
    // read (layers and warp kept, no filter) and is counted as stopped. The
    // two merge forms return false when stopped.
    void MergeLayerAndTimeWarp(KFCurveNode* pNode, KFCurveNode* pTimeWarp);
    bool MergeTimeWarpWithLayer(KFCurveNode* pNode, KFCurveNode* pTimeWarp);
    bool MergeTimeWarpWithoutLayer(KFCurveNode* pNode, KFCurveNode* pTimeWarp);
    // The repairs and the resampling budget of the import under way; a
    // count given here reaches the importer's caller as a warning.
    KVynReadRepairs& GetReadRepairs();
    void NoteRepair(KVynReadRepairs::EKind pKind, int64_t pCount = 1) { GetReadRepairs().Add(pKind, pCount); }
    // After the texture passes: a material or texture index naming an item
    // its layer's direct array lacks (a damaged file's lost connection)
    // becomes -1 (none), each such index a repair; the others keep theirs.
    void DropDanglingLayerIndices(KVynScene& pScene);

    IVynObject* GetObjectLayer() const { return mObject; }
    KVynReaderFront* GetFront() const { return mFront; }
    KStreamOptionsVyn* GetCurrentOptions() const { return mOptions; }

    // ---- Summary, take list, scene information and thumbnails
    // (kvynreadervynsummary.cpp)
    virtual bool ReadOptionsInExtensionSection(int& pIndex);
    virtual void WriteOptionsInExtensionSection(bool pReplace);
    virtual void ReadOptionsInMainSection();
    virtual void ReadTakeOptions();
    virtual void ReadOptionsInGenericSection();
    virtual KVynSceneInfo* ReadSceneInfo();
    virtual void WriteSceneInfo(KVynSceneInfo* pSceneInfo);
    virtual KVynThumbnail* ReadThumbnail();
    virtual bool WriteThumbnail(KVynThumbnail* pThumbnail);

    // ---- Sections, in the driver's order
    // Objects (version-6 "Definitions" and "Objects", version-5 "Model").
    virtual bool ReadDefinitionSection(KVynScene& pScene, KArrayTemplate<ObjectTypeInfo*>& pTypes);
    virtual void ReadCameraSwitcher(KVynScene& pScene);
    virtual bool ReadNode();
    virtual bool ReadObjectSection(KVynScene& pScene, KArrayTemplate<ObjectTypeInfo*>& pTypes);
    // Hierarchy and name resolution.
    virtual bool ReadHierarchy(KVynNode& pRoot);
    virtual bool ResolveCameraBackgrounds(KVynScene& pScene);
    virtual void RemoveDuplicateTextures(KVynScene& pScene);
    virtual void RemoveDuplicateMaterials(KVynScene& pScene);
    // Media, camera switcher indices, gobos.
    virtual bool ReadMedia(KVynScene& pScene, char const* pMediaDirectory);
    virtual void ReorderCameraSwitcherIndices(KVynScene& pScene);
    virtual void ReadGobo(KVynScene& pScene);
    // Character model.
    virtual void ReadMarkerSet(KVynScene& pScene);
    virtual void ReadActor(KVynScene& pScene);
    virtual void ReadCharacter(KVynScene& pScene);
    // Poses and scene information (kvynreadervynpassword.cpp).
    virtual void ReadSceneGenericPersistenceSection(KVynScene& pScene);
    // Global settings.
    virtual void ReadGlobalLightSettings(KVynScene& pScene);
    virtual void ReadGlobalCameraAndTimeSettings(KVynScene& pScene);
    virtual void ReadGlobalTimeSettings(KVynScene& pScene);
    // Version-6 connections, then the takes.
    virtual bool ReadConnectionSection();
    virtual bool ReadAnimation(KVynScene& pScene);
    // Poses of the current block: bind and rest poses; character poses
    // (false when it met a bind or rest pose).
    virtual void ReadPose(KVynScene& pScene);
    virtual bool ReadCharacterPose(KVynScene& pScene);

    // ---- Hierarchy, name resolution and duplicates
    // (kvynreadervynhierarchy.cpp)
    // The version-5 passes ReadHierarchy runs, in this order; each is true.
    // Names find nodes as KVynNode::FindChild(name, true, false) on pRoot
    // would, through one name index per pass. ResolveHierarchy gives the
    // models their named children (a child that would become its own
    // ancestor stays where it was), then the root every model left without
    // a parent. ResolveLinks resolves the skin links of pNode's subtree.
    virtual bool ResolveHierarchy(KVynNode& pRoot);
    virtual bool ResolveLinks(KVynNode& pRoot, KVynNode& pNode);
    virtual bool ResolveTargets(KVynNode& pRoot);
    virtual bool ResolveUpNodes(KVynNode& pRoot);

    // ---- Textures and materials (kvynreadervyntexture.cpp)
    // A version-6 object's block, or a version-5 "Texture"/"Material" field
    // (its name value, then its block). Always true: a failed read never
    // costs the caller its object.
    bool ReadKVynTexture(KVynTexture& pTexture);
    bool ReadKVynMaterial(KVynMaterial& pMaterial);

    // ---- Skin links, deformers and shapes (kvynreadervynlink.cpp)
    // A version-5 "Link" field (its name value, then its block); a
    // version-6 "Deformer" object's block; a "Shape" field's block (its name
    // was read by the caller). Always true.
    bool ReadKVynLink(KVynLink& pLink);
    bool ReadKVynDeformer(KVynDeformer& pDeformer);
    bool ReadKVynShape(KVynShape& pShape, KVynGeometry& pGeometry);

    // ---- Cameras and lights (kvynreadervyncamera.cpp)
    // The current "Model" block (or a producer camera's block) into the
    // attribute. A model's camera is attached to its node first: its stored
    // field of view, optical centre, roll and turntable then reach the
    // default take. A version-5 camera naming a background file is entered
    // in the camera background table. Values the attribute cannot hold
    // (enumerations out of range, numbers that are not finite, fields short
    // of values) are taken as absent. Always true.
    virtual bool ReadKVynCamera(KVynCamera& pCamera);
    virtual bool ReadKVynLight(KVynLight& pLight);

    // ---- Geometry and layer elements (kvynreadervyngeometry.cpp)
    // Called inside a model block. Nothing is reported to the driver:
    // whatever a field lacks is left out and reading goes on.
    // Version 5: inline materials, textures, links, shapes, texture layers.
    bool ReadKVynGeometry(KVynGeometry& pGeometry);
    // Version 6: the element lists, then the "Layer" bindings. Elements no
    // layer takes are freed; one element never goes to two slots.
    bool ReadLayerElements(KVynGeometry& pGeometry);
    // Every field of the kind, appended to pList (the caller owns them).
    bool ReadLayerElementsMaterial(KArrayTemplate<KVynLayerElement*>& pList);
    bool ReadLayerElementsNormal(KArrayTemplate<KVynLayerElement*>& pList);
    bool ReadLayerElementsVertexColor(KArrayTemplate<KVynLayerElement*>& pList);
    bool ReadLayerElementsPolygonGroup(KArrayTemplate<KVynLayerElement*>& pList);
    bool ReadLayerElementsTexture(KArrayTemplate<KVynLayerElement*>& pList);
    bool ReadLayerElementsUV(KArrayTemplate<KVynLayerElement*>& pList);
    bool ReadKVynGeometryMaterial(KVynGeometry& pGeometry);
    bool ReadKVynGeometryTexture(KVynGeometry& pGeometry);
    bool ReadKVynGeometryLinks(KVynGeometry& pGeometry);
    bool ReadKVynGeometryShapes(KVynGeometry& pGeometry);
    bool ReadKVynGeometryLayer(KVynGeometry& pGeometry);
    // One "LayerTextureInfo" block into layer pLayerIndex; false when a
    // mode or an id was invalid (the rest is still read).
    bool ReadKVynGeometryTextureLayer(KVynGeometry& pGeometry, int pLayerIndex);
    // Completes the index-to-direct texture elements of old version-5
    // meshes from the pending textures; growth never passes that list.
    bool CorrectTextureLayers(KVynMesh& pMesh);
    bool GenerateParametricGeometryLayer(KVynGeometry& pGeometry);

    // ---- Mesh (kvynreadervynmesh.cpp)
    // ReadKVynMesh (declared with the node reader's kinds below) fills a new
    // mesh from the model block. Polygons naming a control point the mesh
    // lacks are dropped with their per-polygon data; see
    // GetDroppedPolygonCount.
    bool ReadKVynMeshVertices(KVynMesh& pMesh);
    // False when a polygon was dropped.
    bool ReadKVynMeshPolygonIndex(KVynMesh& pMesh);
    bool ReadKVynMeshNormals(KVynMesh& pMesh);
    bool ReadKVynMeshPolyGroupIndex(KVynMesh& pMesh);
    // Whether the colours remained.
    bool ReadKVynMeshVertexColors(KVynMesh& pMesh);
    bool ReadKVynMeshAssignation(KVynMesh& pMesh);
    bool ReadKVynMeshMaterialsID(KVynMesh& pMesh);
    bool ReadKVynMeshTexturesID(KVynMesh& pMesh);
    bool ReadKVynMeshParameters(KVynMesh& pMesh);
    bool ReadKVynMeshTextureType(KVynMesh& pMesh);
    bool ReadKVynMeshTextureUV(KVynMesh& pMesh);
    bool ReadKVynMeshTextureIndex(KVynMesh& pMesh);
    // Polygons dropped by the mesh reads of this reader so far.
    int GetDroppedPolygonCount() const { return mDroppedPolygonCount; }

    // ---- NURBS surface and patch (kvynreadervynnurb.cpp)
    // ReadKVynNurb and ReadKVynPatch are declared with the node reader's
    // kinds below. ReadKVynNurb is false when a data error was found; the
    // error is set on the token layer while the surface is read and cleared
    // after it, so later writes through the layer still work.
    // GetLastNurbErrorID/String keep it.
    // The next string value of the current field as a patch type.
    int ReadKVynPatchType(KVynPatch& pPatch);
    int GetLastNurbErrorID() const { return mNurbErrorID; }
    char const* GetLastNurbErrorString() const { return mNurbErrorString.ToChars(); }

    // ---- Objects of a version-6 file and models of a version-5 file
    // (kvynreadervynobjects.cpp)
    // One object of the "Objects" block, the reader positioned inside its
    // block: created by its type and subtype, read by its kind's reader and
    // registered by name. Types and subtypes outside the table are skipped.
    // Always true.
    bool ReadObject(KVynScene& pScene, KString& pType, KString& pSubType, KString& pName);

    // ---- Nodes and node attributes (kvynreadervynnode.cpp,
    // kvynreadervynnodeattributes.cpp)
    // The current "Model" block into the node, in this order: shading,
    // culling, targets, child names, attribute, limits and pivots (version
    // 5) or the property list (version 6), take settings, default channel
    // values, user-property defaults (version 5), published properties.
    // Every step is true; absent fields give their defaults.
    bool ReadKVynNode(KVynNode& pNode);
    bool ReadKVynNodeShading(KVynNode& pNode);
    bool ReadKVynNodeCullingType(KVynNode& pNode);
    bool ReadKVynNodeTarget(KVynNode& pNode);
    bool ReadKVynNodeChildrenName(KVynNode& pNode);
    // The attribute named by "Type", created, read and attached; an unknown
    // word leaves the node without one.
    bool ReadKVynNodeAttribute(KVynNode& pNode);
    bool ReadKVynNodeLimits(KVynNode& pNode);
    bool ReadKVynNodePivots(KVynNode& pNode);
    bool ReadKVynNodeProperties(KVynNode& pNode);
    bool ReadKVynNodeAnimationSettings(KVynNode& pNode);
    bool ReadKVynNodeDefaultAttributes(KVynNode& pNode);
    bool ReadKVynNull(KVynNull& pNull);
    bool ReadKVynMarker(KVynMarker& pMarker);
    // The version-5 "UserProperty" blocks of the current model.
    bool ReadUserProperties(KVynNode& pNode);
    // Version 5: the user properties' defaults from the current take's
    // channels of their names.
    bool UpdatePropertiesDefaultValues(KVynNode& pNode);
    bool ReadKVynGenericNode(KVynGenericNode& pNode);

    // ---- Readers of the attribute kinds and of characters and poses, each
    // in its own file. Virtual so that a test can watch the order in which
    // the node reader calls them.
    virtual bool ReadKVynMesh(KVynMesh& pMesh);
    // False when the surface's data were found wrong.
    virtual bool ReadKVynNurb(KVynNurb& pNurb);
    virtual bool ReadKVynPatch(KVynPatch& pPatch);
    // The character's block; the actor or character it takes its input
    // from, by index, through pInputIndex.
    virtual bool ReadKVynCharacter(KVynCharacter& pCharacter, int& pInputIndex);
    // A pose's entries; a null pose reads and stores nothing.
    virtual bool ReadKVynPose(KVynPose* pPose, bool pIsBindPose);
    // The nested scene of a character pose; false when it could not be read.
    virtual bool ReadKVynCharacterPose(KVynCharacterPose& pCharacterPose);

    // ---- Takes (kvynreadervyntakes.cpp)
    // ReadAnimation(KVynScene&) (with the sections above) reads every take
    // of the options' list that is selected; false when a take kept in a
    // separate file could not be read.
    // One take's block, the file positioned inside it; its animation from
    // the take's separate file when it names one, then moved in time.
    bool ReadTakeAnimation(KVynScene& pScene, KVynTakeInfo* pTakeInfo);
    // The take's channels from pFile's current block (the open file's take
    // block or a take file's main section) into a take node of the take's
    // import name on every object named; the take's time warps are installed
    // for the length of the call only. Always true.
    bool ReadNodeAnimation(KVyn& pFile, KVynScene& pScene, KVynTakeInfo* pTakeInfo);
    // Moves the keys of the take by its import offset (offset mode 1) or so
    // that its earliest key lands on the offset (any other mode; a take
    // without keys stays), with its local time span. The scene ends on
    // "Default". Always true.
    bool TimeShiftNodeAnimation(KVynScene& pScene, KVynTakeInfo* pTakeInfo);

    // ---- Gobos (kvynreadervyngobo.cpp)
    // ReadGobo (with the sections above) reads the "GoboManager" block when
    // there is one. The section reads every "Gobo" block, then gives gobos to
    // lights by the names of "LightGobo" fields; a gobo no light holds at the
    // end is destroyed. Lights are found below the scene's root by node name
    // (the first in pre-order), gobos by their name (the first of the file).
    virtual void ReadGoboSection(KVynScene& pScene);
    // The current "Gobo" block into the gobo: name, file name and, when
    // "DrawComponent" holds three values, the projection flags.
    virtual bool ReadKVynGobo(KVynGobo& pGobo);

    // ---- Global settings (kvynreadervynglobalsettings.cpp)
    // The parts of ReadGlobalLightSettings, in its order: "AmbientRenderSettings",
    // "FogOptions" (its fields absent read as 0), "ShadowPlanes" (all planes
    // replaced; no more than the "Plane" fields present).
    void ReadAmbientColor(KVynScene& pScene);
    void ReadFogOption(KVynScene& pScene);
    void ReadShadowPlane(KVynScene& pScene);

    // ---- Marker sets, actors and characters (kvynreadervyncharacter.cpp)
    // ReadMarkerSet, ReadActor, ReadCharacter and ReadKVynCharacter are
    // declared above. Each reads the current block; nodes are found by name
    // in the node table, and a link to a missing node, a body part, slot or
    // effector out of range is dropped. pGroup outside 0 to 11 reads nothing.
    void ReadKVynMarkerSet(KVynMarkerSet& pMarkerSet);
    void ReadKVynActor(KVynActor& pActor, int& pMarkerSetIndex);
    void ReadKVynCharacterLinkGroup(KVynCharacter& pCharacter, int pGroup);
    void ReadKVynCharacterLink(KVynCharacter& pCharacter, int pNodeId);
    void ReadKVynFilterSet(KVynFilterSet& pFilterSet);
    void ReadKVynControlSet(KVynControlSet& pControlSet);
    void ReadKVynControlSetLinkGroup(KVynControlSet& pControlSet, int pGroup);
    void ReadKVynControlSetLink(KVynControlSet& pControlSet, int pNodeId);
    void ReadKVynEffector(KVynControlSet& pControlSet);
    void ReadKVynEffectorAux(KVynControlSet& pControlSet);

    // ---- Media and embedded files (kvynreadervynmedia.cpp)
    // ReadMedia (with the sections above) reads the "Media" section and
    // gives every texture and camera background whose media name it lists a
    // cleaned full file name. The directory arguments are not used: embedded
    // files go to the object layer's media directory.
    // The current clip's block: its resolved file name, or an empty one.
    KString ReadMediaClip(char const* pMediaDirectory);
    // The full path of pFileName when that file exists, else of
    // pRelativeName when that one exists, else the first of the two whose
    // name is not empty (full paths made against the native file's
    // directory).
    KString FindFile(KString const& pFileName, KString const& pRelativeName);
    // The index of the first entry equal to pText (exact), -1 when none.
    static int FindString(KString const& pText, KArrayTemplate<KString*>& pList);

    // ---- Poses and character poses (kvynreadervynpose.cpp)
    // How many character poses may nest within one another in a file; a
    // deeper one is not read and its character pose is dropped.
    static constexpr int kMaxCharacterPoseDepth = 8;

    // ---- Password, generic persistence and name lookups
    // (kvynreadervynpassword.cpp)
    // True for an unprotected file or a matching password. On a mismatch the
    // object layer sends its wrong-password event; a listener may lift the
    // protection, and the result is then true. The password is never logged.
    virtual bool ReadPassword(KString const& pPassword);
    // The character poses when option kCharacters is on (their result);
    // otherwise the option's value, false.
    int ReadPoses(KVynScene& pScene);
    // "Model::" and a producer camera name give the bare producer name;
    // every other name comes back unchanged.
    KString ConvertCameraName(KString const& pName);

protected:
    // The reader's current state, read by every section reader.
    IVynObject* mObject;        // owned; the open file, null while closed
    KVynReaderFront* mFront;    // not owned; progress, repairs, nested reads
    KVynReadProgress mProgress;  // one run from 0 to 100 percent per Read
    KStreamOptionsVyn* mOptions;  // not owned; set for one call only
    KCharPtrSet mNodeArray;               // node name -> KVynNode*
    KCharPtrSet mTargetArray;             // target name -> node aiming at it
    KCharPtrSet mUpNodeArray;             // up-vector node name -> node using it
    KCharPtrSet mCameraBackgroundArray;   // texture name -> KVynCamera*
    bool mRenderResolutionPresent;
    KString mRenderCameraName;
    KString mRenderResolutionMode;
    double mRenderResolutionW;
    double mRenderResolutionH;
    KArrayTemplate<KVynTexture*> mTexturePendingArray;  // not owned
    // The property list of the node being read, kept from node to node so
    // that a file of many nodes does not make one per node; busy while in
    // use (a nested read makes its own).
    KArrayTemplate<KProperty*> mNodePropertyList{64};
    bool mNodePropertyListBusy = false;

    // ---- Geometry, mesh and NURBS state
    // Per file polygon (and polygon vertex) of the mesh being read: whether
    // it was kept. Empty while nothing was dropped.
    std::vector<char> mKeptPolygons;
    std::vector<char> mKeptPolygonVertices;
    int32_t mDroppedPolygonCount = 0;
    int32_t mNurbErrorID = -1;
    KString mNurbErrorString;

    // ---- Media state
    // Embedded TIFF files this reader extracted, converted and removed, by
    // their path: the name the conversion gave, for a later clip or read
    // that finds the same extraction.
    std::unordered_map<std::string, std::string> mConvertedMedia;

private:
    KVynReaderVyn(KVynReaderVyn const&) = delete;
    KVynReaderVyn& operator=(KVynReaderVyn const&) = delete;

    // The driver's sections once the main section is open and the password
    // passed: step 8 of a read. Returns the success.
    bool ReadSections(KVynScene& pScene, KArrayTemplate<ObjectTypeInfo*>& pTypes);
    // Camera backgrounds, duplicate textures and materials, media: after the
    // hierarchy in a version-5 file, after the connections in a version-6 one.
    bool ReadTexturePasses(KVynScene& pScene);
    void ClearTables();
};

}  // namespace vynsdk_400
