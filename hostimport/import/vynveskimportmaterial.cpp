// Shaders, shading groups, textures and vertex colours of the imported
// meshes and surfaces.
//
// Everything the file says is checked before it indexes anything: material
// and colour indices against their arrays and the polygon or control-point
// counts, texture picks against the texture element; a bad entry is left
// out and counted in the log. Names reach commands only as literals.
// Polygons go to their shading groups in one walk, one set edit per group.
#include "hostimport/import/vynveskimport.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "attributes/kvyncolor.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvyntexture.h"
#include "host/vynveskconfirmdialog.h"
#include "host/vynveskdebug.h"
#include "host/vynveskhostinterface.h"
#include "host/vynvesknode.h"
#include "host/vynveskprogressmeter.h"
#include "host/vynveskuserparams.h"
#include "kernel/io/kpath.h"
#include "kernel/io/vynlogfile.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "vesk/mdgmodifier.h"
#include "vesk/mfncomponent.h"
#include "vesk/mfnlambertshader.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnset.h"
#include "vesk/mglobal.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"

namespace vynsdk_400 {

// One texture record: a shader and the polygon that stands for its part
// of the geometry (-1: the whole geometry), with the textures it gets.
struct FaceAttributes {
    // Not owned. It is handed on to ConnectTexture, where a NURBS surface gets other placement
    // values than a mesh.
    KVynGeometry* mGeometry = nullptr;
    // A polygon number of the scene mesh, not of the host mesh. AssignPolygons stores the first
    // polygon that took the shader, and the textures found for that polygon serve all polygons of
    // the shader.
    int mPolygon = -1;
    MObject mMaterial;
    // Runs in step with mTextures: entry k is the blend mode of texture k, so both must be
    // extended together.
    std::vector<int> mBlendModes;
    std::vector<KVynTexture*> mTextures;
};

namespace {

// A shader made for a material name, shared by the nodes of one import.
struct ShadingRecord {
    // The name without its namespace prefix, and the only search key. Two materials that share
    // this name share one shader, which keeps the values of the first.
    KString mName;
    MObject mShader;
    // The textures the shader's colour was given, once a node gave them:
    // a shader shared by several nodes takes its textures once.
    bool mTextured = false;
    // Compared as a whole, order included, with the textures another record wants for the same
    // shader. The pointers are not owned.
    std::vector<KVynTexture*> mTextures;
};

// Numbers the layered texture nodes for the library's life.
int32_t gLayeredTextureCount = 0;

// Texture rotations are read in degrees, while the cosine, the sine and the placement's rotation
// plug take radians.
double const kDegToRad = 0.017453292519943295;

// The defaults serve a geometry without materials and a material index that yields null.
MColor const kDefaultSpecular(0.3f, 0.3f, 0.3f, 1.0f);
MColor const kDefaultDiffuse(0.5f, 0.5f, 0.5f, 1.0f);
MColor const kDefaultAmbient(0.4f, 0.4f, 0.4f, 1.0f);

// Narrows the channels to float without clamping them and fixes alpha at 1; opacity goes to the
// shader separately, as transparency.
MColor HostColor(KVynColor const& pColor) {
    return MColor(static_cast<float>(pColor.mRed), static_cast<float>(pColor.mGreen), static_cast<float>(pColor.mBlue), 1.0f);
}

// Runs a host command, neither echoed nor put on the undo queue. Pass pResult when the command's
// answer is needed, such as the name the host really gave a new node.
MStatus RunCommand(KString const& pCommand, MStringArray* pResult = nullptr) {
    MString const lCommand(static_cast<char const*>(pCommand));
    if (pResult) return MGlobal::executeCommand(lCommand, *pResult, false, false);
    return MGlobal::executeCommand(lCommand, false, false);
}

// Gives a null object when nothing has this name, so callers test isNull instead of a status.
MObject NodeNamed(MString const& pName) {
    MSelectionList lList;
    MObject lNode;
    if (lList.add(pName)) lList.getDependNode(0, lNode);
    return lNode;
}

// The node a "shadingNode" command made, or null.
MObject MakeShadingNode(char const* pCommand, char const* pFailure) {
    MStringArray lResult;
    MStatus lStatus = RunCommand(pCommand, &lResult);
    MObject lNode;
    if (lStatus && lResult.length() > 0) lNode = NodeNamed(lResult[0]);
    // A command can succeed and still leave no node to be found. Its good status is then replaced
    // by kFailure, since reporting it unchanged would report nothing.
    if (lNode.isNull()) DebugCheckStatus(lStatus ? MStatus(MStatus::kFailure) : lStatus, pFailure);
    return lNode;
}

// The plug's name doubles as the message text. A missing plug or a refused value is reported and
// the caller carries on with the next one.
void SetPlug(MFnDependencyNode& pNode, char const* pPlug, double pValue) {
    MStatus lStatus;
    MPlug lPlug = pNode.findPlug(pPlug, &lStatus);
    if (lStatus) lStatus = lPlug.setValue(pValue);
    DebugCheckStatus(lStatus, pPlug);
}

// Host polygon f stands for scene polygon result[f] (-1: none). Polygons
// the creation left out (vertices outside the control points) are skipped
// as it skipped them; a host that dropped some keeps the others in order.
std::vector<int> HostToScenePolygons(KVynMesh& pMesh, MFnMesh& pHostMesh) {
    // First the scene polygons that could be sent are listed, then the host's polygons are paired
    // with that list. Example: on a mesh of 8 control points, polygon 1 of 0, 1, 2 names point 9.
    // The list is {0, 2}, and if the host has 2 polygons the result is {0, 2}: host polygon 1 is
    // scene polygon 2.
    int const lPointCount = pMesh.GetControlPointsCount();
    int const lPolygonCount = pMesh.GetPolygonCount();
    int const lPositionCount = pMesh.GetPolygonVertexCount();
    int const* lVertices = pMesh.GetPolygonVertices();
    std::vector<int> lSent;
    lSent.reserve(static_cast<size_t>(lPolygonCount > 0 ? lPolygonCount : 0));
    for (int p = 0; p < lPolygonCount && lVertices; ++p) {
        int const lSize = pMesh.GetPolygonSize(p);
        int const lFirst = pMesh.GetPolygonVertexIndex(p);
        // The sum is formed in 64 bits, because a start index near the int limit plus the size
        // would overflow and could pass the test. This check comes before the vertices are read,
        // so the next loop stays inside the array.
        bool lGood = lSize >= 1 && lFirst >= 0 && static_cast<int64_t>(lFirst) + lSize <= lPositionCount;
        for (int v = 0; lGood && v < lSize; ++v) lGood = lVertices[lFirst + v] >= 0 && lVertices[lFirst + v] < lPointCount;
        if (lGood) lSent.push_back(p);
    }
    int const lHostCount = pHostMesh.numPolygons();
    std::vector<int> lResult(static_cast<size_t>(lHostCount > 0 ? lHostCount : 0), -1);
    // With equal counts the polygons are paired by position and their vertices are not compared.
    if (static_cast<size_t>(lHostCount) == lSent.size()) {
        for (size_t f = 0; f < lSent.size(); ++f) lResult[f] = lSent[f];
        return lResult;
    }
    // The counts differ, so the vertices decide. Both sequences are in the same order, so s only
    // moves forward. Example: the list is {0, 1, 2} and the host kept 0 and 2. Host polygon 0
    // takes 0, host polygon 1 passes over 1 and takes 2. A host polygon that matches nothing runs
    // s to the end, and it and those after it keep -1.
    size_t s = 0;
    MIntArray lHost;
    for (int f = 0; f < lHostCount && s < lSent.size(); ++f) {
        pHostMesh.getPolygonVertices(f, lHost);
        for (; s < lSent.size(); ++s) {
            int const p = lSent[s];
            int const lSize = pMesh.GetPolygonSize(p);
            int const lFirst = pMesh.GetPolygonVertexIndex(p);
            bool lSame = static_cast<int>(lHost.length()) == lSize;
            // Corners are compared from the same starting corner, so a polygon whose vertices were
            // rotated does not count as equal.
            for (int v = 0; lSame && v < lSize; ++v) lSame = lHost[static_cast<unsigned>(v)] == lVertices[lFirst + v];
            if (lSame) break;
        }
        // The increment uses up the match, so that two host polygons with identical vertices are
        // not both given the same scene polygon.
        if (s < lSent.size()) lResult[static_cast<size_t>(f)] = lSent[s++];
    }
    return lResult;
}

// The texture the element gives for entry e; null (bad counted) when it
// names nothing there. An index of -1 is a polygon without texture, as the
// export writes it: null, nothing counted (the reader counts the unknown
// ids it turns into -1).
KVynTexture* PickTexture(KVynLayerElementTexture const& pElement, KVynGeometry& pGeometry, int pEntry, int& pBad) {
    if (pElement.referenceMode == KVynLayerElement::kDirect) {
        if (pEntry >= 0 && pEntry < pElement.directArray.GetCount()) return pElement.directArray[pEntry];
        ++pBad;
        return nullptr;
    }
    // The entry is checked before the array is read, and only values below -1 are counted as bad
    // here; -1 itself is handled next.
    if (pEntry < 0 || pEntry >= pElement.indexArray.GetCount() || pElement.indexArray[pEntry] < -1) {
        ++pBad;
        return nullptr;
    }
    int const lIndex = pElement.indexArray[pEntry];
    if (lIndex == -1) return nullptr;
    // The index is 0 or more from here on, so only the upper end needs a test. A null stored in
    // the direct array is returned as it is and not counted.
    if (pElement.referenceMode == KVynLayerElement::kIndexToDirect) {
        if (lIndex < pElement.directArray.GetCount()) return pElement.directArray[lIndex];
        ++pBad;
        return nullptr;
    }
    if (pElement.referenceMode == KVynLayerElement::kIndex) {
        // In this mode the index refers to the textures connected to the geometry, not to the
        // element's own array, so a null answer is the sign of a bad index.
        KVynTexture* lTexture = pGeometry.GetTexture(lIndex, 0);
        if (!lTexture) ++pBad;
        return lTexture;
    }
    // Other reference modes give no texture and are not counted as bad.
    return nullptr;
}

}  // namespace

// The array holds untyped pointers to records made with new, so each must be cast back before
// delete for its string and vector to be released. The shaders themselves stay in the host.
// Clearing the flag lets a missing shader list be logged again.
void VynVeskImport::ClearShadingRecords() {
    for (int i = 0; i < mShadingRecords.GetCount(); ++i) delete static_cast<ShadingRecord*>(mShadingRecords[i]);
    mShadingRecords.Clear();
    mShaderListReported = false;
}

// Sends one text to both the log, if there is one, and the host's warnings. Callers count their
// bad entries first and call this once per kind, so a broken mesh does not flood the log.
void VynVeskImport::TellMaterial(KString const& pText) {
    if (mLog) *mLog += pText.ToChars();
    MGlobal::displayWarning(MString(static_cast<char const*>(pText)));
}

// Tries two candidates, the texture's file name and then its relative name. Example: the scene
// lies in /a/b and the file name is tex/wood.png. The first candidate is /a/b/tex/wood.png, and
// the relative name counts only if no such file exists.
KString VynVeskImport::ResolveTexturePath(KVynTexture& pTexture) const {
    KString const lFileName(pTexture.GetFileName());
    KString const lRelative(pTexture.GetRelativeFileName());
    KString lDirectory;
    // The file's directory made absolute: a name resolved against a
    // relative one would stay relative to the host's current directory,
    // and a scene exported elsewhere would name a texture that is not
    // there.
    if (mImporter) lDirectory = ExtractDirectoryFromFilePath(KFullPath(mImporter->GetFileName().ToChars()).ToChars());
    // Relative names are taken from the imported file's directory, never
    // the host's current one: the name itself first, then the relative
    // name, the first that exists.
    auto lFull = [&lDirectory](KString const& pName) -> KString {
        // An empty name stays empty, so that it cannot turn into the directory itself, which might
        // then pass as an existing path.
        if (pName.IsEmpty()) return KString();
        if (!GetIsRelativePath(pName.ToChars())) return pName;
        if (lDirectory.IsEmpty()) return pName;
        return KCleanPath(MakeFullPath(lDirectory.ToChars(), pName.ToChars()).ToChars());
    };
    KString const lFull1 = lFull(lFileName);
    KString const lFull2 = lFull(lRelative);
    if (!lFull1.IsEmpty() && FileExist(lFull1.ToChars())) return lFull1;
    if (!lFull2.IsEmpty() && FileExist(lFull2.ToChars())) return lFull2;
    // Neither file exists. A path is still returned, so the texture node keeps the reference and
    // the user can see which file is wanted.
    return lFileName.IsEmpty() ? lFull2 : lFull1;
}

// Makes the group for one shader of a node; for "Cube" it asks for "CubeSG". The name returned is
// the one the host answered, which differs when the wanted name is taken, as happens for a node's
// second material. An empty result means there is no group, and callers skip such entries.
MString VynVeskImport::ConnectMaterialShader(MObject&, char const* pNodeName, MObject& pShader) {
    MStringArray lResult;
    KString const lGroup = KString(pNodeName ? pNodeName : "") + "SG";
    // The group starts without members and without a surface shader, which leaves its
    // surfaceShader input for the connection made below.
    MStatus lStatus = RunCommand(KString("sets -renderable true -noSurfaceShader true -empty -name ") + QuoteForCommand(lGroup), &lResult);
    DebugCheckStatus(lStatus, "Cannot create the shading group.");
    if (!lStatus || lResult.length() == 0) return MString();
    MString const lName = lResult[0];
    MStatus lNamed;
    MFnDependencyNode lShader(pShader, &lNamed);
    MString const lShaderName = lNamed ? lShader.name() : MString();
    lStatus = RunCommand(KString("connectAttr -f ") + QuoteForCommand((KString(lShaderName.asChar()) + ".outColor").ToChars()) + "  " +
                         QuoteForCommand((KString(lName.asChar()) + ".surfaceShader").ToChars()) + "  ");
    // A failed connection is reported, but the group's name is still returned, so members are
    // assigned to it all the same.
    DebugCheckStatus(lStatus, "Cannot connect the shader to its shading group.");
    return lName;
}

// With pForce the host takes the member out of the other sets of the same partition first. A new
// object normally sits in a default shading group already, and without the flag the host would
// refuse to place it in a second one.
MStatus VynVeskImport::FillSetWith(MString const& pSetName, char const* pMember, bool pForce) {
    KString const lCommand = KString(pForce ? "sets -e -forceElement " : "sets -e ") + QuoteForCommand(pSetName.asChar()) + "  " +
                             QuoteForCommand(pMember);
    return RunCommand(lCommand);
}

// Finds the shader's "color" plug and leaves the rest to the overload that takes a plug. That
// overload also serves the inputs of a layered texture.
void VynVeskImport::ConnectTexture(MObject& pShader, KVynTexture* pTexture, KVynGeometry* pGeometry) {
    MStatus lStatus;
    MFnDependencyNode lShader(pShader, &lStatus);
    MPlug lColor = lStatus ? lShader.findPlug("color", &lStatus) : MPlug();
    if (!lStatus) {
        DebugCheckStatus(lStatus, "Cannot find the shader's colour.");
        return;
    }
    ConnectTexture(lColor, pTexture, pGeometry);
}

void VynVeskImport::ConnectTexture(MPlug& pTarget, KVynTexture* pTexture, KVynGeometry* pGeometry) {
    if (!pTexture) return;
    MStatus lStatus;
    // Each call makes a new file node. Without one there is nothing to connect, so the target plug
    // is left as it was.
    MObject lFile = MakeShadingNode("shadingNode -at file", "Cannot create the texture.");
    if (lFile.isNull()) return;
    MFnDependencyNode lFileNode(lFile);
    lFileNode.setName(MString(static_cast<char const*>(pTexture->GetNameWithoutNameSpacePrefix())), false, &lStatus);
    DebugCheckStatus(lStatus, "Cannot name the texture.");

    MPlug lName = lFileNode.findPlug("fileTextureName", &lStatus);
    if (lStatus) lStatus = lName.setValue(MString(static_cast<char const*>(ResolveTexturePath(*pTexture))));
    DebugCheckStatus(lStatus, "Cannot find the texture file name.");

    // The placement is optional: if it cannot be made, the texture is still connected to the
    // target, and the function returns before the placement values are set.
    MObject lPlacement = MakeShadingNode("shadingNode -au place2dTexture", "Cannot create the texture placement object.");
    MFnDependencyNode lPlacementNode;
    if (!lPlacement.isNull()) {
        lPlacementNode.setObject(lPlacement);
        MPlug const lOutUv = lPlacementNode.findPlug("outUV", &lStatus);
        MPlug const lUv = lStatus ? lFileNode.findPlug("uv", &lStatus) : MPlug();
        if (lStatus) {
            MDGModifier lModifier;
            // The modifier only queues the connection; nothing changes in the host until doIt
            // runs.
            lStatus = lModifier.connect(lOutUv, lUv);
            if (lStatus) lStatus = lModifier.doIt();
        }
        DebugCheckStatus(lStatus, "Cannot connect the texture placement.");
    }

    // The texture's colour into the target, unless it already comes from
    // there; a target driven by something else keeps its source when the
    // host refuses.
    MPlug const lOutColor = lFileNode.findPlug("outColor", &lStatus);
    if (lStatus) {
        bool lConnect = true;
        if (pTarget.isConnected()) {
            MPlugArray lSources;
            // The arguments ask for the plugs that drive the target and leave out those it drives.
            pTarget.connectedTo(lSources, true, false);
            lConnect = false;
            for (unsigned i = 0; i < lSources.length(); ++i)
                if (lSources[i].attribute() != lOutColor.attribute() || lSources[i].node() != lFile) lConnect = true;
        }
        if (lConnect) {
            MDGModifier lModifier;
            lStatus = lModifier.connect(lOutColor, pTarget);
            if (lStatus) lStatus = lModifier.doIt();
            DebugCheckStatus(lStatus, "Cannot connect the texture.");
        }
    }
    if (lPlacement.isNull()) return;

    // The placement the export reads back into this texture's values:
    // "rotateUV" is folded into "rotateFrame" and "translateFrame" into the
    // offsets, so both stay 0. The rotation's centre correction and, on
    // surfaces, the closed-direction shift and the exchanged directions
    // are undone.
    double const lScaleU = pTexture->GetScaleU(), lScaleV = pTexture->GetScaleV();
    double const lTransU = pTexture->GetTranslationU(), lTransV = pTexture->GetTranslationV();
    double const lRotation = pTexture->GetRotationW();
    // Only NURBS surfaces get the exchanged treatment. Patches, meshes and a null geometry take
    // the plain branch below.
    KVynNurb* lNurb = pGeometry && pGeometry->GetAttributeType() == KVynNodeAttribute::eNurb ? static_cast<KVynNurb*>(pGeometry) : nullptr;
    // Exchanging U and V mirrors the plane, which reverses the sense of a rotation, hence the
    // sign.
    double const lTheta = lNurb ? -lRotation : lRotation;
    double const c = std::cos(lTheta * kDegToRad), s = std::sin(lTheta * kDegToRad);
    // The shift that moves the rotation's centre to the middle of the unit square. It is 0 in both
    // directions for no rotation. For 90 degrees, with c = 0 and s = 1, lDu is 0.5 * (0 - 1) - 0.5
    // = -1 and lDv is 0.5 * (1 + 0) - 0.5 = 0. A mesh texture moved by 0.25 in U then gets offsetU
    // -0.75.
    double const lDu = 0.5 * (c - s) - 0.5;
    double const lDv = 0.5 * (s + c) - 0.5;
    double lOffsetU, lOffsetV, lRepeatU, lRepeatV;
    if (lNurb) {
        // On a surface the two corrections change places, as the repeats do below. A rotation of
        // 90 degrees gives lTheta -90, so lDu is 0 and lDv is -1; without translation offsetU
        // becomes 1 and offsetV 0.
        lOffsetU = -lTransU - lDv;
        lOffsetV = -lTransV - lDu;
        // The closed V direction moves offsetU, again because the directions are exchanged. With 8
        // points in V the shift is 2 / 8 = 0.25. The test on the count keeps the division away
        // from zero.
        if (lNurb->GetNurbVType() == KVynNurb::eClosed && lNurb->GetVCount() > 0) lOffsetU += 2.0 / lNurb->GetVCount();
        if (lNurb->GetNurbUType() == KVynNurb::eClosed && lNurb->GetUCount() > 0) lOffsetV += 2.0 / lNurb->GetUCount();
        lRepeatU = lScaleV;
        lRepeatV = lScaleU;
    } else {
        lOffsetU = lTransU + lDu;
        lOffsetV = lTransV + lDv;
        lRepeatU = lScaleU;
        lRepeatV = lScaleV;
    }
    SetPlug(lPlacementNode, "offsetU", lOffsetU);
    SetPlug(lPlacementNode, "offsetV", lOffsetV);
    // The plug takes the angle in the host's internal unit, radians.
    SetPlug(lPlacementNode, "rotateFrame", lTheta * kDegToRad);
    SetPlug(lPlacementNode, "repeatU", lRepeatU);
    SetPlug(lPlacementNode, "repeatV", lRepeatV);
}

// Puts a layered texture node between the record's textures and its shader: each texture goes into
// one input, and the node's single output drives the shader's colour.
void VynVeskImport::ConnectLayeredTexture(FaceAttributes* pRecord) {
    if (!pRecord) return;
    KString const lName = KString("layeredTexture") + KString(gLayeredTextureCount);
    // The count advances before the node is made, so a failed attempt leaves a gap in the numbers
    // but no number is used twice.
    ++gLayeredTextureCount;
    MObject lLayered = MakeShadingNode("shadingNode -at layeredTexture", "Cannot create the texture.");
    if (lLayered.isNull()) return;
    MStatus lStatus;
    MFnDependencyNode lNode(lLayered);
    lNode.setName(MString(static_cast<char const*>(lName)), false, &lStatus);
    DebugCheckStatus(lStatus, "Cannot name the layered texture.");
    MPlug const lInputs = lNode.findPlug("inputs", &lStatus);
    if (!lStatus) {
        DebugCheckStatus(lStatus, "Cannot find the layered texture's inputs.");
        return;
    }
    size_t const n = pRecord->mTextures.size();
    // The record's first texture sits at the highest input.
    for (size_t k = 0; k < n; ++k) {
        // With 3 textures, k = 0, 1, 2 go to inputs 2, 1, 0. The host lays input 0 on top, so the
        // first texture becomes the lowest layer.
        MPlug lElement = lInputs.elementByLogicalIndex(static_cast<unsigned>(n - 1 - k), &lStatus);
        // One input that cannot be reached is left out; the others keep their positions.
        if (!lStatus) continue;
        int const lBlend = k < pRecord->mBlendModes.size() ? pRecord->mBlendModes[k] : 0;
        // Only kAdd and kModulate have a host mode of their own here; other blend modes become 0.
        short const lHostBlend = lBlend == KVynLayerElementTexture::kAdd ? 4 : lBlend == KVynLayerElementTexture::kModulate ? 6 : 0;
        // The children are addressed by position: 0 is the colour, 1 the alpha and 2 the blend
        // mode. The numbers must follow the order in which the host's node type declares them.
        DebugCheckStatus(lElement.child(2).setValue(lHostBlend), "blendMode");
        DebugCheckStatus(lElement.child(1).setValue(static_cast<float>(pRecord->mTextures[k]->GetDefaultAlpha())), "alpha");
        MPlug lColor = lElement.child(0);
        ConnectTexture(lColor, pRecord->mTextures[k], pRecord->mGeometry);
    }
    // The status is handed from step to step, so a shader or plug that cannot be found skips the
    // later ones and is reported once at the end.
    MFnDependencyNode lShader(pRecord->mMaterial, &lStatus);
    MPlug const lTarget = lStatus ? lShader.findPlug("color", &lStatus) : MPlug();
    MPlug const lOut = lStatus ? lNode.findPlug("outColor", &lStatus) : MPlug();
    if (lStatus) {
        MDGModifier lModifier;
        lStatus = lModifier.connect(lOut, lTarget);
        if (lStatus) lStatus = lModifier.doIt();
    }
    DebugCheckStatus(lStatus, "Cannot connect the layered texture.");
}

void VynVeskImport::BuildMaterialInformation(KVynNode* pRoot) {
    // Pre-order, children from the last to the first, without recursion.
    std::vector<KVynNode*> lStack;
    // Takes over the member's buffer to reuse its memory from walk to walk. During the walk the
    // member is empty, so the local stack is the only one in use.
    lStack.swap(mWalkStack);
    lStack.clear();
    if (pRoot) lStack.push_back(pRoot);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // The cast is unchecked, so every node below the root must have been created as a
        // VynVeskNode.
        BuildNodeMaterials(static_cast<VynVeskNode*>(lNode));
        int const lChildren = lNode->GetChildCount();
        for (int i = 0; i < lChildren; ++i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
    // Returns the emptied buffer with the capacity it has grown to, ready for the next walk.
    mWalkStack.swap(lStack);
}

// Works in three steps that must keep this order: make or find the shaders and their groups,
// assign the geometry to the groups while noting texture records, then give the shaders the
// textures of those records.
void VynVeskImport::BuildNodeMaterials(VynVeskNode* pNode) {
    if (!pNode) return;
    KString const lNodeName = pNode->GetNameWithoutNameSpacePrefix();
    VynVeskProgressMeter::Activate(lNodeName.ToChars());
    // The DAG path is dereferenced further down without another test, so nodes that have none must
    // leave here.
    if (!pNode->GetDagPath() || pNode->mMatched || GetImportMode() == kExclusiveMerge) return;
    KVynGeometry* lGeometry = pNode->GetGeometry();
    if (!lGeometry) return;
    KVynNodeAttribute::EAttributeType const lType = lGeometry->GetAttributeType();
    if (lType != KVynNodeAttribute::eMesh && lType != KVynNodeAttribute::eNurb && lType != KVynNodeAttribute::ePatch) return;

    // ---- Shaders and shading groups, one per material index.
    int const lMaterialCount = lGeometry->GetMaterialCount(0);
    // Both arrays are indexed by material index. A shader or group that could not be made still
    // gets a null or empty entry; otherwise the later indices would point at the wrong material.
    std::vector<MObject> lShaders;
    std::vector<MString> lGroups;
    MObject lShaderList = NodeNamed("defaultShaderList1");
    if (lShaderList.isNull() && !mShaderListReported) {
        // This host keeps no shader list; the groups are made without it.
        mShaderListReported = true;
        if (mLog) *mLog += "Cannot get ShaderList";
    }
    // The second condition runs the body once for a geometry without materials, which gives it a
    // shader with the default values.
    for (int i = 0; i < lMaterialCount || i == 0; ++i) {
        KVynMaterial* lMaterial = lGeometry->GetMaterial(i, 0);
        KString const lMaterialName = lMaterial ? lMaterial->GetNameWithoutNameSpacePrefix() : KString();
        MObject lShader;
        // A null material is neither looked up nor recorded, so each such case gets a new default
        // shader of its own.
        for (int r = 0; lMaterial && r < mShadingRecords.GetCount() && lShader.isNull(); ++r) {
            ShadingRecord* lRecord = static_cast<ShadingRecord*>(mShadingRecords[r]);
            if (lRecord->mName == lMaterialName) lShader = lRecord->mShader;
        }
        if (lShader.isNull()) {
            MStatus lStatus;
            MFnPhongShader lPhong;
            lShader = lPhong.create(true, &lStatus);
            if (!lStatus || lShader.isNull()) {
                lStatus.perror("Cannot create shader");
            } else {
                // Recorded only once the shader exists, so a failed creation is tried again when
                // the name next turns up.
                if (lMaterial) mShadingRecords.Add(new ShadingRecord{lMaterialName, lShader, false, {}});
                lPhong.setCosPower(3.0f);
                // Replaces the default set just before; a shininess of 0.25 gives an exponent of
                // 32.
                if (lMaterial) lPhong.setCosPower(static_cast<float>(lMaterial->GetShininess() * 128.0));
                lPhong.setSpecularColor(lMaterial ? HostColor(lMaterial->GetSpecular()) : kDefaultSpecular);
                lPhong.setColor(lMaterial ? HostColor(lMaterial->GetDiffuse()) : kDefaultDiffuse);
                // The host stores transparency instead of opacity, so an opacity of 0.75 becomes
                // 0.25 in each channel.
                float const lTransparency = lMaterial ? static_cast<float>(1.0 - lMaterial->GetOpacity()) : 0.0f;
                lPhong.setTransparency(MColor(lTransparency, lTransparency, lTransparency, 1.0f));
                lPhong.setAmbientColor(lMaterial ? HostColor(lMaterial->GetAmbient()) : kDefaultAmbient);
                // The host may alter the name to keep it unique, which is why the lookup above
                // goes by the recorded name and not by the node's.
                if (lMaterial) lPhong.setName(MString(lMaterialName.IsEmpty() ? "unnamed" : lMaterialName.ToChars()));
            }
        }
        // The group is made per node and material even when the shader is shared, so one shader
        // can drive the groups of several nodes.
        MString const lGroup = lShader.isNull() ? MString() : ConnectMaterialShader(lShaderList, lNodeName.ToChars(), lShader);
        lShaders.push_back(lShader);
        lGroups.push_back(lGroup);
    }

    // ---- Membership and texture records.
    std::vector<FaceAttributes> lRecords;
    int const lShaderCount = static_cast<int>(lShaders.size());
    // Assigns the geometry as a whole. Its records carry polygon -1, which makes the texture step
    // read entry 0. A material without a group gets no record and so no textures.
    auto lWhole = [&]() {
        MString const lMember = pNode->GetDagPath()->partialPathName();
        for (int k = 0; k < lShaderCount; ++k) {
            if (lGroups[static_cast<size_t>(k)].length() == 0) continue;
            DebugCheckStatus(FillSetWith(lGroups[static_cast<size_t>(k)], lMember.asChar(), true), "Cannot assign the material.");
            lRecords.push_back(FaceAttributes{lGeometry, -1, lShaders[static_cast<size_t>(k)], {}, {}});
        }
    };
    // A mesh is split by polygon only if it has materials and maps them by polygon or by control
    // point. A mesh without materials goes whole to the default shader.
    if (lType == KVynNodeAttribute::eMesh && lMaterialCount > 0) {
        KVynMesh& lMesh = *static_cast<KVynMesh*>(lGeometry);
        KVynMesh::EMappingType const lMapping = lMesh.GetMaterialMappingType();
        if (lMapping == KVynMesh::kMeshByPolygon || lMapping == KVynMesh::kMeshByControlPoint)
            AssignPolygons(*pNode, lMesh, lShaders, lGroups, lRecords);
        else
            lWhole();
    } else {
        lWhole();
    }

    // ---- Textures.
    if (lGeometry->GetLayerCount(KVynLayerElement::kTexturesElement) > 0) {
        int lBad = 0;
        // All layers are visited, since the textures may lie in any of them; those without a
        // texture element are passed over.
        int const lLayers = lGeometry->GetLayerCount();
        // Declared outside the loop because lElement may point to it while the records are filled.
        // It is cleared before each use.
        KVynLayerElementTexture lSubstitute;
        for (int l = 0; l < lLayers; ++l) {
            KVynLayer* lLayer = lGeometry->GetLayer(l);
            KVynLayerElementTexture const* lElement = lLayer ? lLayer->GetTextures() : nullptr;
            if (!lElement) continue;
            if (lElement->directArray.GetCount() == 0 && lElement->indexArray.GetCount() == 0) {
                if (lType == KVynNodeAttribute::eMesh) continue;
                // A surface's texture connected to the geometry alone.
                KVynTexture* lTexture = lGeometry->GetTexture(0, 0);
                // An element is built that yields the geometry's first texture for entry 0. If
                // that texture is null, PickTexture returns the null uncounted and the records
                // stay as they are.
                lSubstitute.mappingMode = KVynLayerElement::kAllSame;
                lSubstitute.referenceMode = KVynLayerElement::kIndexToDirect;
                lSubstitute.directArray.Clear();
                lSubstitute.indexArray.Clear();
                lSubstitute.directArray.Add(lTexture);
                lSubstitute.indexArray.Add(0);
                lSubstitute.blendMode =
                    lTexture ? static_cast<KVynLayerElementTexture::EBlendMode>(lTexture->GetBlendMode()) : KVynLayerElementTexture::kTranslucent;
                lSubstitute.alpha = 1.0;
                lElement = &lSubstitute;
            }
            for (FaceAttributes& r : lRecords) {
                // A record with a polygon looks up that scene polygon's entry, unless one entry
                // serves the whole geometry.
                int const e = lElement->mappingMode == KVynLayerElement::kAllSame || r.mPolygon < 0 ? 0 : r.mPolygon;
                KVynTexture* lTexture = PickTexture(*lElement, *lGeometry, e, lBad);
                if (!lTexture || !lTexture->GetFileName() || !*lTexture->GetFileName()) continue;
                bool lKnown = false;
                // A texture met again in a later layer is not added twice; it keeps the place and
                // blend mode of its first appearance.
                for (KVynTexture* t : r.mTextures) lKnown = lKnown || t == lTexture;
                if (lKnown) continue;
                r.mTextures.push_back(lTexture);
                r.mBlendModes.push_back(static_cast<int>(lElement->blendMode));
            }
        }
        if (lBad)
            TellMaterial(KString("Node \"") + lNodeName + "\": " + KString(lBad) +
                         " texture reference(s) left out: they lie outside the texture element.");
        int lOther = 0;
        for (FaceAttributes& r : lRecords) {
            if (r.mTextures.empty()) continue;
            // Searched by shader object. A default shader has no record, so lShared stays null and
            // its textures are always connected.
            ShadingRecord* lShared = nullptr;
            for (int k = 0; k < mShadingRecords.GetCount() && !lShared; ++k) {
                ShadingRecord* lRecord = static_cast<ShadingRecord*>(mShadingRecords[k]);
                if (lRecord->mShader == r.mMaterial) lShared = lRecord;
            }
            // This also catches two materials of the same name within one node, because they
            // resolve to the same shader record.
            if (lShared && lShared->mTextured) {
                // Another node made this shader's textures already; a
                // different set cannot be added to the one colour.
                if (lShared->mTextures != r.mTextures) ++lOther;
                continue;
            }
            if (lShared) {
                // Marked before the connection is tried, so a failure is not repeated by each
                // later node that uses the shader.
                lShared->mTextured = true;
                lShared->mTextures = r.mTextures;
            }
            // A single texture goes straight to the shader's colour and its blend mode is not
            // used; two or more need the layered node.
            if (r.mTextures.size() == 1)
                ConnectTexture(r.mMaterial, r.mTextures[0], r.mGeometry);
            else
                ConnectLayeredTexture(&r);
        }
        if (lOther)
            TellMaterial(KString("Node \"") + lNodeName + "\": " + KString(lOther) +
                         " texture assignment(s) left out: the material is shared with a node that has other textures.");
    }
}

// Sorts the host's polygons into one list per material and then edits each shading group once. For
// each material it adds a record with the first polygon that took it, from which the caller picks
// the textures.
void VynVeskImport::AssignPolygons(VynVeskNode& pNode, KVynMesh& pMesh, std::vector<MObject> const& pShaders,
                                   std::vector<MString> const& pGroups, std::vector<FaceAttributes>& pRecords) {
    KString const lNodeName = pNode.GetNameWithoutNameSpacePrefix();
    bool const lByPoint = pMesh.GetMaterialMappingType() == KVynMesh::kMeshByControlPoint;
    // Only the materials of layer 0 are read. Without them the index count is 0 and lIndices is
    // null, but the count checks below then fail for every polygon or point, so the null is not
    // read.
    KVynLayer* lLayer = pMesh.GetLayer(0);
    KVynLayerElementMaterial* lElement = lLayer ? lLayer->GetMaterials() : nullptr;
    int const lIndexCount = lElement ? lElement->indexArray.GetCount() : 0;
    int const* lIndices = lIndexCount > 0 ? lElement->indexArray.GetArray() : nullptr;
    int const lShaderCount = static_cast<int>(pShaders.size());
    int const lPointCount = pMesh.GetControlPointsCount();

    if (lByPoint) {
        if (lPointCount <= 0) {
            TellMaterial(KString("Node \"") + lNodeName + "\": materials by control point on a mesh without control points: none assigned.");
            return;
        }
        // The dialog is raised only if the import may show its interface. If it could not be
        // shown, the reason goes to the log.
        if (VynVeskUserParams::Instance().GetBoolParam(VynVeskUserParams::kImportShowUI)) {
            VynVeskConfirmDialog lDialog;
            lDialog.Title("VYN import warning");
            lDialog.Message("Materials assigned by Control Points. Results may differ from original assignment.");
            lDialog.Button(0, "Ok");
            if (lDialog.Pop() == VynVeskConfirmDialog::kNotShown && mLog)
                *mLog += (KString("Dialog not shown: ") + lDialog.GetFailure()).ToChars();
        }
    }

    // A copy, because extendToShape changes the path it is called on and the node's own path must
    // keep pointing at the transform.
    MDagPath lShape = *pNode.GetDagPath();
    MStatus lStatus = lShape.extendToShape();
    MFnMesh lHostMesh(lShape, &lStatus);
    if (!lStatus) {
        DebugCheckStatus(lStatus, "Cannot find the mesh to assign materials to.");
        return;
    }
    std::vector<int> const lScene = HostToScenePolygons(pMesh, lHostMesh);
    int const lHostCount = static_cast<int>(lScene.size());
    int const* lVertices = pMesh.GetPolygonVertices();

    // One walk: each host polygon to its material's list.
    std::vector<MIntArray> lMembers(static_cast<size_t>(lShaderCount));
    std::vector<int> lFirst(static_cast<size_t>(lShaderCount), -1);
    int lMissing = 0, lOutside = 0;
    std::vector<std::pair<int, int>> lTally;
    for (int f = 0; f < lHostCount; ++f) {
        // True for f = 0, 4096, 8192 and so on, so the meter is not called for every polygon of a
        // large mesh.
        if ((f & 4095) == 0)
            VynVeskProgressMeter::Activate((KString("processing polygon ") + KString(f + 1) + " of " + KString(lHostCount)).ToChars());
        int const p = lScene[static_cast<size_t>(f)];
        // A host polygon without a scene counterpart has no index to read and stays in the group
        // it is in.
        if (p < 0) continue;
        int lWinner = -1;
        if (!lByPoint) {
            if (p >= lIndexCount) {
                ++lMissing;
                continue;
            }
            lWinner = lIndices[p];
        } else {
            // The control points' materials vote; the first met wins a tie.
            lTally.clear();
            int const lSize = pMesh.GetPolygonSize(p);
            int const lStart = pMesh.GetPolygonVertexIndex(p);
            for (int v = 0; v < lSize; ++v) {
                // The reads stay inside the arrays because HostToScenePolygons lists only polygons
                // whose positions and vertices it has checked. For the same reason the point is
                // not negative, and only its upper end is tested.
                int const lPoint = lVertices[lStart + v];
                if (lPoint >= lIndexCount) {
                    ++lMissing;
                    continue;
                }
                // The value votes unchecked; if an index outside the shaders wins, the polygon is
                // counted below as naming an unknown material.
                int const lIndex = lIndices[lPoint];
                bool lFound = false;
                for (auto& t : lTally)
                    if (t.first == lIndex) {
                        ++t.second;
                        lFound = true;
                    }
                if (!lFound) lTally.emplace_back(lIndex, 1);
            }
            int lBest = 0;
            // The strict comparison settles ties. Points with materials 2, 1, 1, 2 tally as 2
            // twice and 1 twice; 2 was met first and wins.
            for (auto const& t : lTally)
                if (t.second > lBest) {
                    lBest = t.second;
                    lWinner = t.first;
                }
            // None of the points had an index. They were counted as missing one by one, so the
            // polygon is not counted again as lying outside.
            if (lTally.empty()) continue;
        }
        if (lWinner < 0 || lWinner >= lShaderCount) {
            ++lOutside;
            continue;
        }
        // Two numberings meet here: the member list takes the host polygon f, while the record
        // below takes the scene polygon p, which the texture element is indexed by.
        lMembers[static_cast<size_t>(lWinner)].append(f);
        if (lFirst[static_cast<size_t>(lWinner)] < 0) {
            lFirst[static_cast<size_t>(lWinner)] = p;
            pRecords.push_back(FaceAttributes{&pMesh, p, pShaders[static_cast<size_t>(lWinner)], {}, {}});
        }
    }
    if (lMissing)
        TellMaterial(KString("Node \"") + lNodeName + "\": " + KString(lMissing) + (lByPoint ? " control point(s)" : " polygon(s)") +
                     " without material index: the material index array is too short.");
    if (lOutside)
        TellMaterial(KString("Node \"") + lNodeName + "\": " + KString(lOutside) +
                     " polygon(s) name a material the node does not have: none assigned.");

    // One set edit per shading group.
    for (int k = 0; k < lShaderCount; ++k) {
        MIntArray const& lFaces = lMembers[static_cast<size_t>(k)];
        // A material that no polygon uses and a group that could not be made need no edit.
        if (lFaces.length() == 0 || pGroups[static_cast<size_t>(k)].length() == 0) continue;
        VynVeskProgressMeter::Activate(
            (KString("processing material ") + KString(k + 1) + " of " + KString(lShaderCount)).ToChars());
        MFnSingleIndexedComponent lComponent;
        MObject const lObject = lComponent.create(MFn::kSingleIndexedComponent, &lStatus);
        // All faces of the material go into one component, so the set is changed once instead of
        // once per polygon.
        if (lStatus) lStatus = lComponent.addElements(lFaces);
        MSelectionList lList;
        if (lStatus) lStatus = lList.add(lShape, lObject);
        MObject const lGroupObject = NodeNamed(pGroups[static_cast<size_t>(k)]);
        MFnSet lSet(lGroupObject, &lStatus);
        if (lStatus) lStatus = lSet.addMembers(lList);
        DebugCheckStatus(lStatus, "Cannot assign the material.");
    }
}

// Returns true when the colours were set and also when there is nothing to set. False means the
// host mesh could not be opened, the number of colours does not fit the control points, or the
// host refused them.
bool VynVeskImport::SetVertexColors(KVynNode* pNode, MObject& pHostMesh) {
    KVynNodeAttribute* lAttribute = pNode ? pNode->GetNodeAttribute() : nullptr;
    if (!lAttribute || lAttribute->GetAttributeType() != KVynNodeAttribute::eMesh) return true;
    KVynMesh& lMesh = *static_cast<KVynMesh*>(lAttribute);
    KVynLayer* lLayer = lMesh.GetLayer(0);
    KVynLayerElementVertexColor* lColours = lLayer ? lLayer->GetVertexColors() : nullptr;
    if (!lColours) return true;
    MStatus lStatus;
    MFnMesh lHostMesh(pHostMesh, &lStatus);
    if (!lStatus) return false;
    KString const lNodeName = pNode->GetNameWithoutNameSpacePrefix();

    int const lDirectCount = lColours->directArray.GetCount();
    int const lIndexCount = lColours->indexArray.GetCount();
    bool const lDirect = lColours->referenceMode == KVynLayerElement::kDirect;
    int lBad = 0;
    // The colour of entry j; false (counted) when it names nothing.
    auto lColourOf = [&](int j, KVynColor& pColour) {
        // With direct reference the entry is itself the colour index; otherwise it goes through
        // the index array. An entry outside that array becomes -1, so one test below covers both
        // kinds of failure.
        int const lIndex = lDirect ? j : (j >= 0 && j < lIndexCount ? lColours->indexArray[j] : -1);
        if (lIndex < 0 || lIndex >= lDirectCount) {
            ++lBad;
            return false;
        }
        pColour = lColours->directArray[lIndex];
        return true;
    };
    // Only zero in all four channels counts as no colour. Opaque black has alpha 1 and is kept.
    auto lBlank = [](KVynColor const& c) { return c.mRed == 0.0 && c.mGreen == 0.0 && c.mBlue == 0.0 && c.mAlpha == 0.0; };

    // The host keeps colours in a table with one id per face vertex.
    std::vector<int> const lScene = HostToScenePolygons(lMesh, lHostMesh);
    MColorArray lTable;
    // An id of -1 means that the face vertex has no colour. Everything skipped below keeps this
    // value.
    MIntArray lIds(static_cast<unsigned>(lHostMesh.numFaceVertices() > 0 ? lHostMesh.numFaceVertices() : 0), -1);
    int const* lVertices = lMesh.GetPolygonVertices();
    KVynLayerElement::EMappingMode const lMapping = lColours->mappingMode;
    if (lMapping == KVynLayerElement::kByVertice) {
        int const lPointCount = lMesh.GetControlPointsCount();
        int const lEntries = lDirect ? lDirectCount : lIndexCount;
        // The counts must agree exactly, since with any other number it is unclear which colour
        // belongs to which point.
        if (lPointCount <= 0 || lEntries != lPointCount) {
            TellMaterial(KString("Mesh \"") + lNodeName + "\": " + KString(lEntries) + " vertex colours for " + KString(lPointCount) +
                         " control points: no colours set.");
            return false;
        }
        // Maps each control point to its place in the colour table, so polygons that share a point
        // share one table entry. With points 0 and 2 coloured and point 1 blank it holds 0, -1, 1.
        std::vector<int> lPointColour(static_cast<size_t>(lPointCount), -1);
        for (int i = 0; i < lPointCount; ++i) {
            KVynColor c;
            if (!lColourOf(i, c) || lBlank(c)) continue;
            // The index is taken before the append, so it is the position the new colour is about
            // to get.
            lPointColour[static_cast<size_t>(i)] = static_cast<int>(lTable.length());
            lTable.append(MColor(static_cast<float>(c.mRed), static_cast<float>(c.mGreen), static_cast<float>(c.mBlue), static_cast<float>(c.mAlpha)));
        }
        unsigned lPosition = 0;
        for (size_t f = 0; f < lScene.size(); ++f) {
            int const lSize = lHostMesh.polygonVertexCount(static_cast<int>(f));
            int const p = lScene[f];
            // The position advances for skipped polygons too. The ids run over all host face
            // vertices in order, and leaving some out would shift the colours of the polygons that
            // follow.
            for (int v = 0; v < lSize; ++v, ++lPosition) {
                if (p < 0 || lPosition >= lIds.length()) continue;
                int const lPoint = lVertices[lMesh.GetPolygonVertexIndex(p) + v];
                lIds[lPosition] = lPointColour[static_cast<size_t>(lPoint)];
            }
        }
    } else if (lMapping == KVynLayerElement::kByPolygonVertex) {
        unsigned lPosition = 0;
        for (size_t f = 0; f < lScene.size(); ++f) {
            int const lSize = lHostMesh.polygonVertexCount(static_cast<int>(f));
            int const p = lScene[f];
            int const lStart = p >= 0 ? lMesh.GetPolygonVertexIndex(p) : -1;
            for (int v = 0; v < lSize; ++v, ++lPosition) {
                KVynColor c;
                // The order of the tests matters: lColourOf counts failures, so it is asked only
                // for corners that have a scene polygon and an id slot. The entry comes from the
                // scene's numbering (lStart + v), the id slot from the host's (lPosition).
                if (p < 0 || lPosition >= lIds.length() || !lColourOf(lStart + v, c) || lBlank(c)) continue;
                lIds[lPosition] = static_cast<int>(lTable.length());
                lTable.append(MColor(static_cast<float>(c.mRed), static_cast<float>(c.mGreen), static_cast<float>(c.mBlue), static_cast<float>(c.mAlpha)));
            }
        }
    } else {
        // Other mappings set no colours and are not treated as a failure.
        return true;
    }
    if (lBad)
        TellMaterial(KString("Mesh \"") + lNodeName + "\": " + KString(lBad) +
                     " vertex colour reference(s) left out: they lie outside the colours.");
    // Every entry was blank or bad, so the host mesh is left without a colour table.
    if (lTable.length() == 0) return true;
    // The table must be in place first, because the ids assigned next are indices into it.
    lStatus = lHostMesh.setColors(lTable);
    if (lStatus) lStatus = lHostMesh.assignColors(lIds);
    DebugCheckStatus(lStatus, "Cannot set the vertex colours.");
    return static_cast<bool>(lStatus);
}

}  // namespace vynsdk_400
