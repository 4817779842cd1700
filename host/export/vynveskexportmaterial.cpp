// Export of shading networks: host shaders become materials, file and
// layered textures under a shader's colour become textures in the
// geometry's layers, with the placement node's offsets, repeats and
// rotation.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvyntexture.h"
#include "host/export/klayermapping.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskdebug.h"
#include "host/vynvesknode.h"
#include "kernel/io/vynlogfile.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnlambertshader.h"
#include "vesk/mfnset.h"
#include "vesk/mplug.h"

namespace vynsdk_400 {

namespace {

// Turns the shading network of a surface into materials and layered textures on its geometry. The
// path runs from a shape to its shading group, then to the shader, and from the shader's colour
// input to file or layered textures. A KLayerMapping carries the result between steps: the texture
// methods record layer and texture index pairs in it, the material index is stored beside them,
// and FillLayerData finally writes both into the layer elements. Materials and textures are looked
// up by name in the manager before being created, so one host node is shared between geometries.
// Failed look-ups give null objects or -1 instead of stopping the export.
double const kRadToDeg = 57.29577951308232;
double const kDegToRad = 0.017453292519943295;

void Log(VynLogFile* pLog, KString const& pLine) {
    if (pLog) *pLog += pLine.ToChars();
}

// Alpha is fixed at 1.0; transparency goes into the material's opacity instead.
KVynColor ToColor(MColor const& pColor) {
    return KVynColor(static_cast<double>(pColor.r), static_cast<double>(pColor.g), static_cast<double>(pColor.b), 1.0);
}

// A new texture element of the layer, mapped all-same unless the mapping's
// first texture serves only some of the polygons.
KVynLayerElementTexture* NewTextureElement(KLayerMapping const& pMapping) {
    KVynLayerElementTexture* lElement = new KVynLayerElementTexture;
    lElement->mappingMode = KVynLayerElement::kNoMappingInformation;
    lElement->referenceMode = KVynLayerElement::kIndexToDirect;
    // The key count is tested before key 0 is read. If the first texture serves 40 of 100
    // polygons, the part-use mode is chosen; if it serves all 100, the all-use mode.
    bool const lPart = pMapping.HasData() && pMapping.GetKeyCount() > 0 && !pMapping.GetTextureObject(0).isNull() &&
                       pMapping.GetUseCount(0) < pMapping.mPolygonCount;
    lElement->mappingMode = lPart ? pMapping.mPartUseMode : pMapping.mAllUseMode;
    return lElement;
}

// A texture element made for a texture that then failed holds nothing:
// it goes, so no element stands for "no texture".
void DropEmptyTextureElement(KVynLayer& pLayer) {
    // Callers use this only on an element they have just made, so one that existed before the
    // failed texture is left in place.
    KVynLayerElementTexture* lElement = pLayer.GetTextures();
    if (lElement && lElement->directArray.GetCount() == 0 && lElement->indexArray.GetCount() == 0) pLayer.SetTextures(nullptr);
}

// The geometry's layer, made when missing; null when the index is beyond
// what one call may create.
KVynLayer* EnsureLayer(KVynGeometry& pGeometry, int pLayer) {
    // The reach test comes before the loop, so an index that is too high creates no layers at all.
    // Asking for layer 2 on a geometry without layers creates 0, 1 and 2.
    if (pLayer < 0 || !pGeometry.CanReachLayer(static_cast<unsigned int>(pLayer))) return nullptr;
    while (pGeometry.GetLayerCount() <= pLayer)
        if (pGeometry.CreateLayer() < 0) return nullptr;
    return pGeometry.GetLayer(pLayer);
}

// One plug of a node by name; a null plug when the node has none.
MPlug NodePlug(MObject const& pNode, char const* pName, MStatus* pStatus) {
    // The status reports the first step that failed, be it attaching to the node or finding the
    // plug.
    MFnDependencyNode lNode(pNode, pStatus);
    if (pStatus && !*pStatus) return MPlug();
    return lNode.findPlug(pName, pStatus);
}

// The placement value, or the default when it cannot be read or is not a
// number.
double PlacementValue(MObject const& pPlacement, char const* pName, double pDefault, VynLogFile* pLog) {
    MStatus lStatus;
    MPlug lPlug = NodePlug(pPlacement, pName, &lStatus);
    double lValue = pDefault;
    // The read is tried only when the plug was found, so one status covers both steps. A failure
    // gives the default and goes to the debug check; a value that is not finite gives the default
    // and a log line.
    if (lStatus) lStatus = lPlug.getValue(lValue);
    DebugCheckStatus(lStatus, pName);
    if (!lStatus) return pDefault;
    if (!std::isfinite(lValue)) {
        Log(pLog, KString("Texture placement ") + pName + " is not a number: " + KString(pDefault) + " used.");
        return pDefault;
    }
    return lValue;
}

}  // namespace

// ---- Host graph look-ups

MObject VynVeskExport::FindShadingGroup(MDagPath* pPath) {
    // Returns the first set that is restricted to renderable members, or a null object when there
    // is none or the host reports an error. The sets are asked for by instance number, since
    // instances of one shape can be shaded differently.
    if (!pPath) return MObject();
    MStatus lStatus;
    MFnDagNode lDagNode(*pPath, &lStatus);
    if (!lStatus) return MObject();
    unsigned const lInstance = pPath->instanceNumber(&lStatus);
    if (!lStatus) return MObject();
    MObjectArray lSets, lComponents;
    if (!lDagNode.getConnectedSetsAndMembers(lInstance, lSets, lComponents, false)) return MObject();
    for (unsigned i = 0; i < lSets.length(); ++i) {
        MFnSet lSet(lSets[i], &lStatus);
        if (lStatus && lSet.restriction(&lStatus) == MFnSet::kRenderableOnly && lStatus) return lSets[i];
    }
    return MObject();
}

MObject VynVeskExport::FindShader(MObject& pShadingGroup) { return FindPlug(pShadingGroup, "surfaceShader"); }

// Despite its name it returns the node feeding the plug, not the plug. Exactly one incoming
// connection is required; none or several give a null object.
MObject VynVeskExport::FindPlug(MObject& pNode, char const* pPlugName) {
    MStatus lStatus;
    MPlug lPlug = NodePlug(pNode, pPlugName, &lStatus);
    if (!lStatus) return MObject();
    MPlugArray lSources;
    lPlug.connectedTo(lSources, true, false, &lStatus);
    if (!lStatus || lSources.length() != 1) return MObject();
    return lSources[0].node();
}

int VynVeskExport::GetLastChildOfThisType(MDagPath* pPath, unsigned int pApiType) {
    if (!pPath) return -1;
    MStatus lStatus;
    unsigned const lCount = pPath->childCount(&lStatus);
    if (!lStatus) return -1;
    // Counts down from the end, so the first match is the last child of that type. The test comes
    // before the decrement, which keeps the unsigned index from wrapping below zero and copes with
    // no children.
    for (unsigned i = lCount; i-- > 0;) {
        MObject lChild = pPath->child(i, &lStatus);
        if (lStatus && static_cast<unsigned int>(lChild.apiType()) == pApiType) return static_cast<int>(i);
    }
    return -1;
}

// ---- Materials

int VynVeskExport::DefineMaterial(char const* pName, MObject& pShader, KVynGeometry* pGeometry) {
    // Tries three places in turn: the geometry's own materials, the manager's, then a new one. The
    // shader's settings are read only for a new material, so a second surface with the same shader
    // name reuses what the first one stored.
    if (!pGeometry) return -1;
    KString const lFullName = KVynSdkManager::PrefixName("Material::", pName);
    int lIndex = pGeometry->GetMaterialIndex(lFullName.ToChars(), 0);
    if (lIndex >= 0) return lIndex;
    if (KVynMaterial* lKnown = mManager.FindKVynMaterial(lFullName.ToChars(), 0)) {
        // If the known material cannot be added, the method goes on and creates one.
        lIndex = pGeometry->AddMaterial(lKnown, 0);
        if (lIndex != -1) return lIndex;
    }
    // Look-ups use the prefixed name, while creation is given the bare one.
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial(pName ? pName : "");
    if (!lMaterial) {
        Log(mLog, KString("Material ") + lFullName + " could not be created.");
        return -1;
    }
    MStatus lStatus;
    bool lAccepted = false;
    // The three function sets are tried one after another, not as alternatives. They derive from
    // each other in the host, so a Phong shader passes all three and gets shininess, specular and
    // the Lambert colours, while a plain Lambert passes the last alone.
    MFnPhongShader lPhong;
    if (!pShader.isNull() && lPhong.hasObj(pShader) && lPhong.setObject(pShader)) {
        lAccepted = true;
        float const lPower = lPhong.cosPower(&lStatus);
        if (lStatus) {
            // Brings the exponent into 0 to 128 and then into 0 to 1: 32 gives 0.25, while 200
            // gives 1.0. NaN is handled first because min and max would not reliably remove it.
            double const lClamped = std::isnan(lPower) ? 0.0 : std::min(std::max(static_cast<double>(lPower), 0.0), 128.0);
            lMaterial->SetShininess(lClamped / 128.0);
        }
        DebugCheckStatus(lStatus, "MFnPhongShader::cosPower");
    }
    MFnReflectShader lReflect;
    if (!pShader.isNull() && lReflect.hasObj(pShader) && lReflect.setObject(pShader)) {
        lAccepted = true;
        MColor const lSpecular = lReflect.specularColor(&lStatus);
        if (lStatus) lMaterial->SetSpecular(ToColor(lSpecular));
        DebugCheckStatus(lStatus, "MFnReflectShader::specularColor");
    }
    MFnLambertShader lLambert;
    if (!pShader.isNull() && lLambert.hasObj(pShader) && lLambert.setObject(pShader)) {
        lAccepted = true;
        MColor const lColor = lLambert.color(&lStatus);
        if (lStatus) lMaterial->SetDiffuse(ToColor(lColor));
        DebugCheckStatus(lStatus, "MFnLambertShader::color");
        // Opacity is one minus the mean of the three channels: a transparency of 0.3, 0.6 and 0.9
        // has a mean of 0.6 and gives 0.4.
        MColor const lTransparency = lLambert.transparency(&lStatus);
        if (lStatus)
            lMaterial->SetOpacity(1.0 - (static_cast<double>(lTransparency.r) + static_cast<double>(lTransparency.g) +
                                         static_cast<double>(lTransparency.b)) /
                                            3.0);
        DebugCheckStatus(lStatus, "MFnLambertShader::transparency");
        MColor const lAmbient = lLambert.ambientColor(&lStatus);
        if (lStatus) lMaterial->SetAmbient(ToColor(lAmbient));
        DebugCheckStatus(lStatus, "MFnLambertShader::ambientColor");
    }
    // A null shader or one of an unsupported kind gets a mid-grey material, so the surface still
    // has one.
    if (!lAccepted) {
        lMaterial->SetAmbient(KVynColor(0.5, 0.5, 0.5, 1.0));
        lMaterial->SetDiffuse(KVynColor(0.5, 0.5, 0.5, 1.0));
    }
    return pGeometry->AddMaterial(lMaterial, 0);
}

// Does its work once per mapping. The flag is set before the attempt, so a failed one is
// remembered as -1 and not repeated.
int VynVeskExport::DefineMappingMaterial(KLayerMapping& pMapping, KVynGeometry* pGeometry) {
    if (pMapping.mMaterialDefined) return pMapping.mMaterialIndex;
    pMapping.mMaterialDefined = true;
    MString lName;
    if (!pMapping.mShader.isNull()) {
        MStatus lStatus;
        MFnDependencyNode lShader(pMapping.mShader, &lStatus);
        if (lStatus) lName = lShader.name(&lStatus);
        // A name that cannot be read is treated as empty, just like that of a null shader.
        if (!lStatus) lName = MString();
    }
    int const lIndex = DefineMaterial(lName.asChar(), pMapping.mShader, pGeometry);
    // A textured mapping has its material's diffuse colour set to white in place of the shader's
    // own colour.
    if (lIndex >= 0 && pMapping.HasTextureObject())
        if (KVynMaterial* lMaterial = pGeometry->GetMaterial(lIndex, 0)) lMaterial->SetDiffuse(KVynColor(1.0, 1.0, 1.0, 1.0));
    pMapping.mMaterialIndex = lIndex;
    return lIndex;
}

// ---- Textures

bool VynVeskExport::DefineTextures(MObject& pShader, VynVeskNode* pNode, KLayerMapping& pMapping) {
    // Kept for DefineMappingMaterial, which reads the shader from the mapping later.
    pMapping.mShader = pShader;
    bool lResult = false;
    MStatus lStatus;
    MPlug lColor = pShader.isNull() ? MPlug() : NodePlug(pShader, "color", &lStatus);
    if (pShader.isNull() || !lStatus) {
        // An entry for layer 0 with texture index -1 means "no texture". It matters because
        // FillLayerData walks the mapping's layers and writes the material index on layer 0.
        pMapping.AddData(0, -1, MObject());
        return false;
    }
    MPlugArray lSources;
    lColor.connectedTo(lSources, true, false, &lStatus);
    if (!lStatus || lSources.length() == 0) {
        pMapping.AddData(0, -1, MObject());
        return false;
    }
    KVynGeometry* lGeometry = pNode ? pNode->GetGeometry() : nullptr;
    for (unsigned k = 0; k < lSources.length(); ++k) {
        MObject lSource = lSources[k].node();
        if (lSource.hasFn(MFn::kLayeredTexture)) {
            lResult = SetLayeredTexture(pNode, lSource, pMapping);
        } else if (lSource.hasFn(MFn::kFileTexture) && lGeometry) {
            KVynLayer* lLayer = EnsureLayer(*lGeometry, 0);
            if (!lLayer) continue;
            // The element must exist before SetTexture runs, as that method takes the blend mode
            // from it. lFresh remembers whether it was made here and may be dropped again on
            // failure.
            bool const lFresh = !lLayer->GetTextures();
            if (lFresh) lLayer->SetTextures(NewTextureElement(pMapping));
            lResult = SetTexture(pNode, lSource, pMapping, static_cast<int>(k), 0, 1.0f, 0);
            if (!lResult && lFresh) DropEmptyTextureElement(*lLayer);
            pNode->SetShadingMode(KVynNode::eTextureShading);
        } else {
            // Reached by sources that are neither layered nor file textures, and also by file
            // textures when the node has no geometry.
            pMapping.AddData(0, -1, MObject());
        }
    }
    return lResult;
}

// Walks the layered texture's inputs depth first and puts each texture on a layer chosen by its
// input's position. Returns true when at least one texture was set; a failed one does not end the
// walk.
bool VynVeskExport::SetLayeredTexture(VynVeskNode* pNode, MObject& pLayeredTexture, KLayerMapping& pMapping) {
    KVynGeometry* lGeometry = pNode ? pNode->GetGeometry() : nullptr;
    if (!lGeometry) return false;
    // Layered textures feeding layered textures are followed with a stack of
    // our own: a long chain cannot exhaust the call stack, and a layered
    // texture met again (a cycle, or shared) is handled once only.
    struct Frame {
        MObject mNode;
        MPlug mInputs;
        unsigned mCount;
        // mElement and mSource mark where to resume once a nested layered texture is finished, so
        // the loop can leave a frame halfway through an input.
        unsigned mElement;
        MPlugArray mSources;
        unsigned mSource;
        int mLayer;
        float mAlpha;
        KVynLayerElementTexture::EBlendMode mBlend;
        bool mOpen;  // the element's children are read
    };
    bool lResult = false;
    std::vector<Frame> lStack;
    // Handled layered textures by name (unique among these nodes), or by
    // object when the host gives no name.
    std::unordered_set<std::string> lSeenNames;
    std::vector<MObject> lSeenUnnamed;
    // An empty result means that no name could be read, which sends the node to the list compared
    // by object.
    auto NameOf = [](MObject const& pNode) {
        MStatus lStatus;
        MFnDependencyNode lNode(pNode, &lStatus);
        MString lName = lStatus ? lNode.name(&lStatus) : MString();
        return lStatus ? std::string(lName.asChar()) : std::string();
    };
    auto Seen = [&](MObject const& pNode) {
        std::string const lName = NameOf(pNode);
        if (!lName.empty()) return lSeenNames.count(lName) != 0;
        for (MObject const& lNode : lSeenUnnamed)
            if (lNode == pNode) return true;
        return false;
    };
    // A node is marked as seen when it is pushed, not when it is finished. With A feeding B and B
    // feeding A, A is therefore already known when B's inputs are read.
    auto Push = [&](MObject const& pNode) {
        std::string const lName = NameOf(pNode);
        if (lName.empty())
            lSeenUnnamed.push_back(pNode);
        else
            lSeenNames.insert(lName);
        MStatus lStatus;
        Frame lFrame;
        lFrame.mNode = pNode;
        lFrame.mInputs = NodePlug(pNode, "inputs", &lStatus);
        lFrame.mCount = lStatus ? lFrame.mInputs.numElements(&lStatus) : 0;
        if (!lStatus) {
            DebugCheckStatus(lStatus, "layered texture inputs");
            // Inputs that cannot be read count as none, so the frame is popped on the next turn of
            // the loop.
            lFrame.mCount = 0;
        }
        lFrame.mElement = 0;
        lFrame.mSource = 0;
        lFrame.mLayer = 0;
        lFrame.mAlpha = 1.0f;
        lFrame.mBlend = KVynLayerElementTexture::kTranslucent;
        lFrame.mOpen = false;
        lStack.push_back(lFrame);
    };
    Push(pLayeredTexture);
    while (!lStack.empty()) {
        // This reference points into the vector, and a push may move the frames. After Push the
        // loop must start over and fetch it again.
        Frame& f = lStack.back();
        if (f.mElement >= f.mCount) {
            lStack.pop_back();
            continue;
        }
        // Reads one input's settings and sources once, then keeps them in the frame while its
        // sources are handled over several turns of the loop.
        if (!f.mOpen) {
            f.mOpen = true;
            // Inputs are stacked in reverse: of three, input 0 goes to layer 2 and input 2 to
            // layer 0. A nested layered texture counts its own inputs, so its layers start from 0
            // again instead of following on from the parent's.
            f.mLayer = static_cast<int>(f.mCount - f.mElement - 1);
            f.mAlpha = 1.0f;
            f.mBlend = KVynLayerElementTexture::kTranslucent;
            f.mSources.clear();
            f.mSource = 0;
            MStatus lStatus;
            MPlug lElement = f.mInputs.elementByPhysicalIndex(f.mElement, &lStatus);
            unsigned const lChildren = lStatus ? lElement.numChildren(&lStatus) : 0;
            // The children are told apart by position: 0 is the colour, whose connections are the
            // sources, 1 the alpha and 2 the blend mode. The walk ends at the first child that
            // cannot be read, leaving the defaults set above for the rest.
            for (unsigned c = lChildren; lStatus && c-- > 0;) {
                MPlug lChild = lElement.child(c, &lStatus);
                if (!lStatus) break;
                if (c == 2) {
                    short lMode = 0;
                    if (lChild.getValue(lMode)) {
                        // Two host modes have a counterpart here; any other value stays
                        // translucent.
                        if (lMode == 4) f.mBlend = KVynLayerElementTexture::kAdd;
                        if (lMode == 6) f.mBlend = KVynLayerElementTexture::kModulate;
                    }
                } else if (c == 1) {
                    double lAlpha = 1.0;
                    if (lChild.getValue(lAlpha) && std::isfinite(lAlpha)) f.mAlpha = static_cast<float>(lAlpha);
                } else if (c == 0) {
                    lChild.connectedTo(f.mSources, true, false);
                }
            }
            DebugCheckStatus(lStatus, "layered texture input");
        }
        if (f.mSource >= f.mSources.length()) {
            // All sources of this input are used up. Closing it makes the next turn read the
            // following input.
            f.mOpen = false;
            ++f.mElement;
            continue;
        }
        // Advanced before the source is handled, so that neither a skip nor a return from a nested
        // texture meets the same source twice.
        unsigned const j = f.mSource++;
        MObject lSource = f.mSources[j].node();
        if (lSource.hasFn(MFn::kLayeredTexture)) {
            if (Seen(lSource)) {
                Log(mLog, "A layered texture feeds itself or is used twice under one shader: handled once.");
                continue;
            }
            Push(lSource);  // f is not used past this point
            continue;
        }
        int const lLayerIndex = f.mLayer;
        float const lAlpha = f.mAlpha;
        KVynLayerElementTexture::EBlendMode const lBlend = f.mBlend;
        KVynLayer* lLayer = EnsureLayer(*lGeometry, lLayerIndex);
        if (!lLayer) {
            Log(mLog, KString("Texture layer ") + KString(lLayerIndex) + " is out of reach: texture skipped.");
            continue;
        }
        bool const lFresh = !lLayer->GetTextures();
        if (lFresh) lLayer->SetTextures(NewTextureElement(pMapping));
        // Set before SetTexture, which copies the blend mode from the element to the texture. The
        // element is shared by the textures of a layer, so the latest one handled decides its
        // mode.
        lLayer->GetTextures()->referenceMode = KVynLayerElement::kIndexToDirect;
        lLayer->GetTextures()->blendMode = lBlend;
        if (SetTexture(pNode, lSource, pMapping, static_cast<int>(j), lLayerIndex, lAlpha, 0))
            lResult = true;
        else if (lFresh)
            DropEmptyTextureElement(*lLayer);
    }
    return lResult;
}

// Returns true once the texture is in the layer and recorded in the mapping. From then on a
// missing placement is no failure; the texture merely gets no scale, translation or rotation from
// here.
bool VynVeskExport::SetTexture(VynVeskNode* pNode, MObject& pFileTexture, KLayerMapping& pMapping, int pConnectionIndex, int pLayer,
                               float pAlpha, int pAlphaSource) {
    KVynGeometry* lGeometry = pNode ? pNode->GetGeometry() : nullptr;
    if (!lGeometry || pLayer < 0) return false;
    MStatus lStatus;
    MFnDependencyNode lTextureNode(pFileTexture, &lStatus);
    MString lFileName;
    if (lStatus) {
        MPlug lPlug = lTextureNode.findPlug("fileTextureName", &lStatus);
        // The read runs only if the plug was found, so one test below covers the node, the plug
        // and the value.
        if (lStatus) lStatus = lPlug.getValue(lFileName);
    }
    if (!lStatus) {
        lStatus.perror("Cannot find the texture file name.");
        Log(mLog, "Cannot find the texture file name.");
        return false;
    }
    MString const lName = lTextureNode.name();
    // One texture per host node, found by name through the manager's index;
    // its index is the one in the layer it goes to (added there when new to
    // that layer), so the same texture on two layers has each layer's index.
    KVynTexture* lTexture = mManager.FindKVynTexture(lName.asChar(), 0);
    if (!lTexture) lTexture = mManager.CreateKVynTexture(lName.asChar());
    if (!lTexture) return false;
    // These settings belong to the texture object and not to the layer, so they are written again
    // for a texture the manager already knows.
    lTexture->SetAlphaSource(static_cast<KVynTexture::EAlphaSource>(pAlphaSource));
    lTexture->SetDefaultAlpha(static_cast<double>(pAlpha));
    lTexture->SetFileName(lFileName.asChar());
    lTexture->SetMaterialUse(KVynTexture::eModelMaterial);
    KVynLayer* lLayer = pLayer < lGeometry->GetLayerCount() ? lGeometry->GetLayer(pLayer) : nullptr;
    if (lLayer && lLayer->GetTextures()) {
        int const lBlend = lLayer->GetTextures()->blendMode;
        // The element and the texture use different enumerations, so the number is cast only when
        // it lies between 0 and 3.
        if (lBlend >= 0 && lBlend <= 3) lTexture->SetBlendMode(static_cast<KVynTextureTypes::EBlendMode>(lBlend));
    }
    int const lIndex = lGeometry->AddTexture(lTexture, static_cast<unsigned int>(pLayer));
    if (lIndex < 0) {
        Log(mLog, KString("Texture ") + lName.asChar() + " could not be added to layer " + KString(pLayer) + ".");
        return false;
    }
    // Records the pair of layer and index that FillLayerData later turns into an index entry.
    pMapping.AddData(pLayer, lIndex, pFileTexture);

    // Placement: the node feeding the texture's UVs at the connection's
    // position.
    MPlug lUv = lTextureNode.findPlug("uvCoord", &lStatus);
    if (!lStatus) return true;
    MPlugArray lPlacements;
    lUv.connectedTo(lPlacements, true, false, &lStatus);
    // Takes the placement node at the same position as the texture's connection. With connection
    // index 1 and a single placement node there is none to read.
    if (!lStatus || pConnectionIndex < 0 || static_cast<unsigned>(pConnectionIndex) >= lPlacements.length()) return true;
    MObject const lPlacement = lPlacements[static_cast<unsigned>(pConnectionIndex)].node();
    double lOffsetU = PlacementValue(lPlacement, "offsetU", 0.0, mLog);
    double lOffsetV = PlacementValue(lPlacement, "offsetV", 0.0, mLog);
    double const lFrameU = PlacementValue(lPlacement, "translateFrameU", 0.0, mLog);
    double const lFrameV = PlacementValue(lPlacement, "translateFrameV", 0.0, mLog);
    // Both rotations arrive in radians and are kept in degrees for SetRotation; the sine and
    // cosine below convert their sum back.
    double const lRotateFrame = PlacementValue(lPlacement, "rotateFrame", 0.0, mLog) * kRadToDeg;
    double const lRotateUv = PlacementValue(lPlacement, "rotateUV", 0.0, mLog) * kRadToDeg;
    double const lRepeatU = PlacementValue(lPlacement, "repeatU", 1.0, mLog);
    double const lRepeatV = PlacementValue(lPlacement, "repeatV", 1.0, mLog);

    // Rotation about the texture's centre (0.5, 0.5): the translation row of
    // T(0.5) * R(theta) * T(-0.5) with row vectors.
    double const lTheta = lRotateFrame + lRotateUv;
    // The corrections vanish without rotation. At 90 degrees c is 0 and s is 1, so lDu is 0.5 * (0
    // - 1) - 0.5 = -1 and lDv is 0.5 * (1 + 0) - 0.5 = 0.
    double const c = std::cos(lTheta * kDegToRad), s = std::sin(lTheta * kDegToRad);
    double const lDu = 0.5 * (c - s) - 0.5;
    double const lDv = 0.5 * (s + c) - 0.5;
    if (KVynNurb* lNurb = pNode->GetNurb()) {
        // A closed direction wraps one span further; no count, no correction.
        if (lNurb->GetNurbUType() == KVynNurb::eClosed) {
            // A surface closed in U shifts the V offset, and one closed in V shifts the U offset.
            // With 8 control points the shift is 2 / 8 = 0.25.
            if (lNurb->GetUCount() > 0)
                lOffsetV -= 2.0 / lNurb->GetUCount();
            else
                Log(mLog, KString("Surface ") + pNode->GetName() + " is closed in U without control points: no texture offset correction.");
        }
        if (lNurb->GetNurbVType() == KVynNurb::eClosed) {
            if (lNurb->GetVCount() > 0)
                lOffsetU -= 2.0 / lNurb->GetVCount();
            else
                Log(mLog, KString("Surface ") + pNode->GetName() + " is closed in V without control points: no texture offset correction.");
        }
        // NURBS surfaces have U and V exchanged: the repeats swap places, the rotation changes
        // sign and offsets and frame translations enter with opposite signs. With offsetU 0.1,
        // translateFrameU 0.3 and no rotation, the first translation is 0.2 here and -0.2 in the
        // other branch, before any closed-surface shift.
        lTexture->SetScale(lRepeatV, lRepeatU);
        lTexture->SetTranslation(lFrameU - lDv - lOffsetU, lFrameV - lDu - lOffsetV);
        lTexture->SetRotation(0.0, 0.0, -lTheta);
        lTexture->SetSwapUV(true);
    } else {
        lTexture->SetScale(lRepeatU, lRepeatV);
        lTexture->SetTranslation(lOffsetU - lFrameU - lDu, lOffsetV - lFrameV - lDv);
        lTexture->SetRotation(0.0, 0.0, lTheta);
    }
    return true;
}

// Writes the mapping's indices into the geometry's layers. The mapping must already hold its
// material index. Under by-polygon mapping each call appends one entry, so calls have to follow
// the polygon order, one for each.
void VynVeskExport::FillLayerData(KLayerMapping* pMapping, KVynGeometry* pGeometry, bool pTextured) {
    if (!pMapping || !pGeometry || !pMapping->HasData()) return;
    for (int i = 0; i < pMapping->GetLayerCount(); ++i) {
        int const lLayerIndex = pMapping->GetLayer(i);
        KVynLayer* lLayer = EnsureLayer(*pGeometry, lLayerIndex);
        if (!lLayer) continue;
        // Materials are written to layer 0 only, whatever number of texture layers there is.
        if (lLayerIndex == 0) {
            KVynLayerElementMaterial* lMaterials = lLayer->GetMaterials();
            if (!lMaterials) {
                lMaterials = new KVynLayerElementMaterial;
                lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
                lLayer->SetMaterials(lMaterials);
            }
            lMaterials->mappingMode = pMapping->mMaterialMode;
            lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
            int const lMaterial = pMapping->mMaterialIndex;
            if (pMapping->mMaterialMode == KVynLayerElement::kAllSame) {
                // One entry serves the whole surface, so -1 and an index already present are left
                // out. In the other branch -1 is appended as well, since the position of an entry
                // carries meaning there.
                if (lMaterial >= 0 && lMaterials->indexArray.Find(lMaterial) < 0) lMaterials->indexArray.Add(lMaterial);
            } else {
                lMaterials->indexArray.Add(lMaterial);
            }
        }
        if (!pTextured) continue;
        int const lKey = pMapping->KeyOfLayer(i);
        // A layer without a key has no texture, which is expressed as -1.
        int const lTextureIndex = lKey >= 0 ? pMapping->GetKey(lKey).mTextureIndex : -1;
        KVynLayerElementTexture* lTextures = lLayer->GetTextures();
        // No texture for a layer that has no texture element: none is made.
        if (!lTextures && lTextureIndex < 0) continue;
        if (!lTextures) {
            lTextures = new KVynLayerElementTexture;
            lTextures->mappingMode = KVynLayerElement::kNoMappingInformation;
            lLayer->SetTextures(lTextures);
        }
        lTextures->referenceMode = KVynLayerElement::kIndexToDirect;
        if (lTextures->mappingMode == KVynLayerElement::kByPolygon) {
            // Appended even when it is -1, so that polygons without a texture keep their place in
            // the array.
            lTextures->indexArray.Add(lTextureIndex);
        } else if (lTextures->indexArray.GetCount() == 0) {
            lTextures->indexArray.Add(lTextureIndex);
        } else {
            // In the other modes the element has a single index, and a later call replaces it.
            lTextures->indexArray[0] = lTextureIndex;
        }
    }
}

// Covers geometry other than meshes, which gets one material for the whole surface. The shading
// group of the first child that has one is used; a surface without a group or shader is left as it
// is.
void VynVeskExport::SetNodeGeometryMaterial(VynVeskNode* pNode) {
    KVynGeometry* lGeometry = pNode ? pNode->GetGeometry() : nullptr;
    if (!lGeometry || lGeometry->GetAttributeType() == KVynNodeAttribute::eMesh) return;
    MDagPath* lPath = pNode->GetDagPath();
    if (!lPath) return;
    MStatus lStatus;
    unsigned const lChildren = lPath->childCount(&lStatus);
    if (!lStatus) return;
    MObject lGroup;
    for (unsigned i = 0; i < lChildren && lGroup.isNull(); ++i) {
        MObject lChild = lPath->child(i, &lStatus);
        if (!lStatus) continue;
        // Each child is pushed onto a fresh copy, so the node's own path does not change and
        // children do not pile up on one another.
        MDagPath lChildPath(*lPath);
        if (!lChildPath.push(lChild)) continue;
        MObject lFound = FindShadingGroup(&lChildPath);
        if (!lFound.isNull() && lFound.hasFn(MFn::kSet)) lGroup = lFound;
    }
    if (lGroup.isNull()) return;
    MObject lShader = FindShader(lGroup);
    if (lShader.isNull()) return;
    MString lName;
    MFnDependencyNode lShaderNode(lShader, &lStatus);
    if (lStatus) lName = lShaderNode.name(&lStatus);
    if (!lStatus) lName = MString();
    // The material is made before the textures because its index is needed both for the colour
    // change below and for the mapping.
    int const lMaterialIndex = DefineMaterial(lName.asChar(), lShader, lGeometry);
    KLayerMapping lMapping(0, KVynLayerElement::kAllSame, KVynLayerElement::kAllSame, KVynLayerElement::kAllSame);
    bool const lTextured = DefineTextures(lShader, pNode, lMapping);
    if (lTextured && lMaterialIndex >= 0)
        if (KVynMaterial* lMaterial = lGeometry->GetMaterial(lMaterialIndex, 0)) {
            // A textured surface gets mid-grey ambient and diffuse colours in place of those read
            // from the shader.
            lMaterial->SetAmbient(KVynColor(0.5, 0.5, 0.5, 1.0));
            lMaterial->SetDiffuse(KVynColor(0.5, 0.5, 0.5, 1.0));
        }
    // Layer 0 carries the material index: without it (all textures on
    // higher layers) the surface would lose its material.
    bool lHasLayerZero = false;
    for (int i = 0; i < lMapping.GetLayerCount(); ++i) lHasLayerZero = lHasLayerZero || lMapping.GetLayer(i) == 0;
    if (!lHasLayerZero) lMapping.AddData(0, -1, MObject());
    lMapping.mMaterialIndex = lMaterialIndex;
    // The index is stored directly and marked as defined, so DefineMappingMaterial would return it
    // instead of creating a material for this mapping.
    lMapping.mMaterialDefined = true;
    FillLayerData(&lMapping, lGeometry, lTextured);
}

}  // namespace vynsdk_400
