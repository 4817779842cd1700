// Operations of the later writer issues. Each writes nothing yet and reports
// success, so the layouts already call them in their place.
#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

// Gives a wide set of writer methods a body that does no work, so a caller's sequence runs through
// them without a break. The bool ones answer true, the void ones just return, and the two index
// mappers answer -1; none of them looks at its arguments, at mObject or at any other member. The
// object-section code calls several of them, such as WritePose and WriteMaterials, in between its
// own records. FindString is the exception: it searches a list of string pointers and depends only
// on what it is passed.
bool KVynWriterVynCommon::WriteKVynGeometry(KVynGeometry&) { return true; }
bool KVynWriterVynCommon::WriteKVynGeometryLayer(KVynGeometry&) { return true; }
bool KVynWriterVynCommon::WriteKVynGeometryTextureLayer(KVynGeometry&, int) { return true; }
bool KVynWriterVynCommon::WriteAnimation(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteAnimation(KVynNode&, char const*) { return true; }
bool KVynWriterVynCommon::WriteTakeNode(KVynTakeNodeContainer&, char const*, char const*, bool) { return true; }
void KVynWriterVynCommon::FindAnimatedChannels(KVynScene&) {}
void KVynWriterVynCommon::ClearAnimatedChannels() {}
bool KVynWriterVynCommon::WriteKVynMesh(KVynMesh&) { return true; }
// True here means only that no error was met; it does not tell the caller that any vertex reached
// the output.
bool KVynWriterVynCommon::WriteKVynMeshVertices(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshNormals(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshMaterial(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshTexture(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshPolyVertexIndex(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshPolyGroupIndex(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshGeometryUVInfo(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshVertexColors(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynNurb(KVynNurb&) { return true; }
bool KVynWriterVynCommon::WriteKVynPatch(KVynPatch&) { return true; }
bool KVynWriterVynCommon::WriteKVynPatchType(KVynPatch&, int) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementNormals(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementMaterials(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementTextures(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementPolygonGroups(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementVertexColors(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementUVs(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayers(KVynLayerContainer&, KSet&) { return true; }
// Answers -1 whatever the object, pointer and index are. Since 0 is a usable index, a caller has
// to test for a negative value and must not treat the result as true or false.
int KVynWriterVynCommon::MapLayeredMaterialIndexToConnectionIndex(KObject*, void*, int) { return -1; }
int KVynWriterVynCommon::MapLayeredTextureIndexToConnectionIndex(KObject*, void*, int) { return -1; }
bool KVynWriterVynCommon::WriteDeformers(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynDeformer(KVynDeformer&) { return true; }
bool KVynWriterVynCommon::WriteKVynLink(KVynLink&) { return true; }
bool KVynWriterVynCommon::WriteKVynShape(KVynShape&, KString, KVynGeometry&) { return true; }
bool KVynWriterVynCommon::WriteTextures(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteMaterials(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynTexture(KVynTexture&) { return true; }
bool KVynWriterVynCommon::WriteKVynMaterial(KVynMaterial&) { return true; }
bool KVynWriterVynCommon::WriteCameraSwitcher(KVynScene&) { return true; }
void KVynWriterVynCommon::WriteGlobalLightSettings(KVynScene&) {}
void KVynWriterVynCommon::WriteAmbientColor(KVynScene&) {}
void KVynWriterVynCommon::WriteFogOption(KVynScene&) {}
void KVynWriterVynCommon::WriteShadowPlane(KVynScene&) {}
void KVynWriterVynCommon::WriteShadowPlaneSection(KVynScene&) {}
void KVynWriterVynCommon::WriteGobo(KVynScene&) {}
void KVynWriterVynCommon::WriteGoboSection(KVynScene&) {}
void KVynWriterVynCommon::WriteKVynGobo(KVynGobo&) {}
void KVynWriterVynCommon::WriteGlobalCameraAndTimeSettings(KVynScene&) {}
void KVynWriterVynCommon::WriteGlobalCameraSettings(KVynScene&) {}
void KVynWriterVynCommon::WriteGlobalTimeSettings(KVynScene&) {}
// The int reference is not assigned, so it keeps the value the caller gave it. A caller that reads
// it afterwards must have set it first.
bool KVynWriterVynCommon::WriteMedia(KVynScene&, bool, int&) { return true; }
// As with WriteMedia, the bool reference comes back just as it was passed in.
bool KVynWriterVynCommon::WriteMediaClip(KString&, bool, bool&) { return true; }
void KVynWriterVynCommon::WriteDefaultMedia() {}
bool KVynWriterVynCommon::WriteMarkerSet(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynMarkerSet(KVynScene&, int) { return true; }
bool KVynWriterVynCommon::WriteActor(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynActor(KVynScene&, int) { return true; }
bool KVynWriterVynCommon::WriteCharacter(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynCharacter(KVynScene&, int) { return true; }
bool KVynWriterVynCommon::WriteKVynCharacterLinkGroup(KVynCharacter&, int, KVynEntity&, bool) { return true; }
bool KVynWriterVynCommon::WriteKVynCharacterLink(KVynCharacter&, int, KVynEntity&, bool) { return true; }
bool KVynWriterVynCommon::WriteKVynFilterSet(KVynFilterSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynControlSet(KVynControlSet&, KVynEntity&, bool) { return true; }
bool KVynWriterVynCommon::WriteKVynControlSetLinkGroup(KVynControlSet&, int, KVynEntity&, bool) { return true; }
bool KVynWriterVynCommon::WriteKVynControlSetLink(KVynControlSet&, int, KVynEntity&) { return true; }
bool KVynWriterVynCommon::WriteKVynEffector(KVynControlSet&, int, KVynEntity&) { return true; }
bool KVynWriterVynCommon::WriteKVynEffectorAux(KVynControlSet&, int, KVynEntity&) { return true; }
bool KVynWriterVynCommon::WriteConstraint(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteCharacterPose(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynCharacterPose(KVynCharacterPose&) { return true; }
// WriteObjectProperties calls this straight after the generic nodes and does not look at the
// result, so the answer cannot stop the sections that follow.
bool KVynWriterVynCommon::WritePose(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynPose(KVynPose&) { return true; }

// None of the three arrays is read, cleared or filled. Entries already in the index array are
// still there after the call, so its count says nothing about the shapes.
void KVynWriterVynCommon::FindShapeValidIndices(KArrayTemplate<KVynVector4>&, KArrayTemplate<KVynVector4>&,
                                                KArrayTemplate<int>&) {}

// Linear search that returns the position of the first entry whose text compares equal to pText,
// so with duplicates the lowest index wins. Null entries are passed over but still hold their
// place: in a list of "a", null, "b", the search for "b" returns 2, not 1. The list is only read.
int KVynWriterVynCommon::FindString(KString pText, KArrayTemplate<KString*>& pList) {
    // An empty list never enters the loop and falls through to -1.
    for (int i = 0; i < pList.GetCount(); ++i)
        if (pList[i] && pList[i]->Compare(pText.ToChars()) == 0) return i;
    // No match. The value cannot be mistaken for a position, because positions start at 0.
    return -1;
}

}  // namespace vynsdk_400
