// Scene dump and scene checker for the tests.
//
// DumpScene prints a whole scene as deterministic text: nodes depth first in
// child order (with path-like names), their attributes and defaults, mesh,
// NURBS and patch arrays with every layer element, skin links and shapes,
// materials and textures sorted by name, animated channels per object and
// take, take infos and poses. Numbers are rounded to a number of significant
// digits (6 by default) and tiny values print as 0, so that scenes equal
// within a tolerance print alike and round trips compare their dumps.
//
// CheckScene returns an empty text for a sound scene, else one fault per
// line: indexes outside their arrays, arrays shorter than their mapping
// needs, keys out of time order, values that are not finite, a tree that is
// not a tree or whose parent and child links disagree.
//
// Both walk without recursion: a 100k-deep chain of nodes works.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <algorithm>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynskeleton.h"
#include "attributes/kvyntexture.h"
#include "character/kvynactor.h"
#include "character/kvyncharacter.h"
#include "character/kvyncharacterpose.h"
#include "character/kvyncontrolset.h"
#include "character/kvynfilterset.h"
#include "character/kvynmarkerset.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/strings/kstring.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "scene/kvyntakenodecontainer.h"

namespace vyntest {

namespace scenedump_detail {

// Deeper nodes print their path from this many ancestors up, so a deep
// chain's dump stays linear in its depth.
constexpr int kMaxPathDepth = 32;

// Turns a null C string into empty text, because building or appending to a std::string from a
// null pointer is undefined. A missing name and an empty one therefore print the same.
inline char const* Str(char const* pText) { return pText ? pText : ""; }

// Names print without their namespace prefix ("Model::", "Material::").
inline std::string Name(vynsdk_400::KVynObject const& pObject) {
    // Names are compared and printed without the prefix, so two objects of different kinds may
    // share a printed name; the dump tells them apart by the word before it, such as "material" or
    // "texture".
    return pObject.GetNameWithoutNameSpacePrefix().ToChars();
}

// Turns floating-point values into dump text. The digit count and the zero threshold are fixed at
// construction, and the vector, colour, matrix and time helpers all end in Num, so one rounding
// rule governs the whole dump. Changing Num changes what counts as equal between two scenes.
class Printer {
public:
    // The digit count is held within 1 to 17: "%g" with 17 significant digits is enough to tell
    // any two different doubles apart, and fewer than one digit would mean nothing.
    explicit Printer(int pDigits) : mDigits(pDigits < 1 ? 1 : (pDigits > 17 ? 17 : pDigits)) {
        // Values below the last printed digit of 1 print as 0 (and -0 as 0).
        mZero = std::pow(10.0, -(double)mDigits - 3);
    }

    // Not-a-number and the infinities are spelled out by hand first, since printf may write them
    // differently from one C library to another. Other values are flushed to zero when tiny and
    // then rounded to significant digits: at 6 digits, 1234567 becomes "1.23457e+06" and 0.1 + 0.2
    // becomes "0.3".
    std::string Num(double pValue) const {
        if (std::isnan(pValue)) return "nan";
        if (std::isinf(pValue)) return pValue > 0 ? "inf" : "-inf";
        // The threshold is absolute, not relative to neighbouring values. Rounding noise such as
        // -4e-10 in a matrix cell, which should compare equal to 0, loses both its digits and its
        // sign here.
        if (std::fabs(pValue) < mZero) pValue = 0.0;
        // Room enough for the longest result: a sign, 17 digits, a decimal point and a three-digit
        // exponent stay far below 64 characters.
        char lBuffer[64];
        std::snprintf(lBuffer, sizeof(lBuffer), "%.*g", mDigits, pValue);
        std::string lText(lBuffer);
        if (lText == "-0") lText = "0";
        return lText;
    }
    // Joins the values with single spaces inside brackets, as in "(1 0 0.5)". The pointer must
    // cover pCount doubles; with a count of 0 it is not read and the text is "()".
    std::string Vec(double const* pValues, int pCount) const {
        std::string lText = "(";
        for (int i = 0; i < pCount; ++i) {
            if (i) lText += " ";
            lText += Num(pValues[i]);
        }
        return lText + ")";
    }
    // Relies on the vector's conversion to a pointer to its doubles. The fourth component is left
    // out, so a difference there shows in the dump only where V4 is used.
    std::string V3(KVynVector4 const& pVector) const { return Vec(pVector, 3); }
    std::string V4(KVynVector4 const& pVector) const { return Vec(pVector, 4); }
    std::string V2(KVynVector2 const& pVector) const { return Vec(pVector, 2); }
    // The channels are copied into a local array because Vec needs consecutive doubles; the
    // printed order is red, green, blue, alpha.
    std::string Color(vynsdk_400::KVynColor const& pColor) const {
        double const lValues[4] = {pColor.mRed, pColor.mGreen, pColor.mBlue, pColor.mAlpha};
        return Vec(lValues, 4);
    }
    // The cast selects the matrix's conversion to a plain double pointer, and the 16 values print
    // in the order they are stored.
    std::string Matrix(KVynXMatrix const& pMatrix) const {
        return Vec(static_cast<double const*>(pMatrix), 16);
    }
    // Times are rounded like other numbers, in significant digits of seconds. At 6 digits,
    // 100.0001 s and 100.0002 s both print as "100s", so a late key may move slightly without
    // changing the dump.
    std::string Time(KTime pTime) const { return Num(pTime.GetSecondDouble()) + "s"; }

private:
    int mDigits;
    // Magnitudes strictly below this print as 0; set once from the clamped digit count.
    double mZero;
};

// Takes the widest signed type so that ints, plain enums and flags can all be passed without a
// cast. A bool prints as 0 or 1, which is how the flags in the dump lines come out.
inline std::string Int(long long pValue) { return std::to_string(pValue); }

// Nodes depth first, children in their order; with each node its depth.
inline std::vector<std::pair<vynsdk_400::KVynNode*, int>> WalkNodes(vynsdk_400::KVynNode* pRoot,
                                                                     std::string* pFaults) {
    // The result is in preorder: a node comes before its children, and a whole subtree comes
    // before the next sibling. NodePaths depends on exactly this order. A null root gives an empty
    // list, and pFaults may be null when only the order is wanted.
    std::vector<std::pair<vynsdk_400::KVynNode*, int>> lOrder;
    if (!pRoot) return lOrder;
    // Nodes already listed. Without this set a cycle in the child links would keep the loop
    // running for good.
    std::unordered_set<vynsdk_400::KVynNode*> lSeen;
    std::vector<std::pair<vynsdk_400::KVynNode*, int>> lStack;
    lStack.emplace_back(pRoot, 0);
    while (!lStack.empty()) {
        // The entry is copied before the pop, as the pushes further down may reuse or reallocate
        // its storage.
        std::pair<vynsdk_400::KVynNode*, int> lTop = lStack.back();
        lStack.pop_back();
        // The test is made when a node is taken off the stack, not when it is pushed, so a shared
        // child keeps the place and depth of its first visit. Later visits are reported if asked
        // for and are not expanded again.
        if (!lSeen.insert(lTop.first).second) {
            if (pFaults)
                *pFaults += std::string("node \"") + Name(*lTop.first) +
                            "\" reached twice (a cycle or a shared child)\n";
            continue;
        }
        lOrder.push_back(lTop);
        int const lCount = lTop.first->GetChildCount();
        // Children are pushed last to first, because the stack hands back the newest entry first.
        // For children A, B, C the pushes are C, B, A, and A is then visited with its whole
        // subtree before B.
        for (int i = lCount - 1; i >= 0; --i) {
            vynsdk_400::KVynNode* lChild = lTop.first->GetChild(i);
            if (!lChild) {
                if (pFaults)
                    *pFaults += std::string("node \"") + Name(*lTop.first) + "\" child " + Int(i) +
                                " is null\n";
                continue;
            }
            // A child whose parent link disagrees is reported but still pushed, so the faults
            // below it are found in the same run.
            if (pFaults && lChild->GetParent() != lTop.first)
                *pFaults += std::string("node \"") + Name(*lChild) + "\" is a child of \"" +
                            Name(*lTop.first) + "\" but names another parent\n";
            lStack.emplace_back(lChild, lTop.second + 1);
        }
    }
    return lOrder;
}

// Path-like name of each node of a walk, built from its parent's.
inline std::vector<std::string> NodePaths(std::vector<std::pair<vynsdk_400::KVynNode*, int>> const& pOrder) {
    // One path per entry of the walk, at the same index. The entries must be in the preorder that
    // WalkNodes gives, starting with the root at depth 0.
    std::vector<std::string> lPaths(pOrder.size());
    // The ancestors' names of the node being named, by depth.
    std::vector<std::string> lChain;
    for (size_t i = 0; i < pOrder.size(); ++i) {
        int const lDepth = pOrder[i].second;
        // In preorder the parent of a node at depth d has already filled slots 0 to d-1, so this
        // resize only drops names left by an earlier branch. For root, a (1), b (2), c (1) the
        // chain is [root, a, b] when c arrives, is cut to [root], and grows to [root, c], giving
        // the path "c".
        lChain.resize((size_t)lDepth);
        lChain.emplace_back(pOrder[i].first->GetNameWithoutNameSpacePrefix().ToChars());
        if (lDepth == 0) {
            // The root prints under a fixed label, so its own name has no effect on the comparison
            // of two dumps.
            lPaths[i] = "<root>";
            continue;
        }
        // Depth 0 is the root, left out of the paths.
        int lFirst = lDepth > kMaxPathDepth ? lDepth + 1 - kMaxPathDepth : 1;
        std::string lPath;
        // At depth 32 the first name is at depth 1 and the path is complete. At depth 40 it is at
        // 40 + 1 - 32 = 9, so the path reads "<8 up>/" followed by the 32 names of depths 9 to 40.
        // Long paths may thus coincide for nodes that differ only higher up.
        if (lFirst > 1) lPath = "<" + Int(lFirst - 1) + " up>/";
        for (int d = lFirst; d <= lDepth; ++d) {
            if (d > lFirst) lPath += "/";
            lPath += lChain[(size_t)d];
        }
        lPaths[i] = lPath;
    }
    return lPaths;
}

// The type number is the position in the table, so the names must stay in the numeric order of the
// attribute types. The bound 11 is the number of entries and has to change with the table; numbers
// outside it print as "?" instead of reading past the end.
inline char const* AttributeTypeName(int pType) {
    static char const* const kNames[] = {"unidentified", "null",   "marker",         "skeleton",
                                         "mesh",         "nurb",   "patch",          "camera",
                                         "cameraswitcher", "light", "opticalreference"};
    return pType >= 0 && pType < 11 ? kNames[pType] : "?";
}

// Looked up by position like the attribute names, with 5 entries. CheckElement also uses it in its
// messages, so an unknown mode must give a printable text here.
inline char const* MappingName(int pMode) {
    static char const* const kNames[] = {"none", "byvertex", "bypolygonvertex", "bypolygon", "allsame"};
    return pMode >= 0 && pMode < 5 ? kNames[pMode] : "?";
}

// Looked up by position, with 3 entries; a value outside them prints as "?" and is reported
// separately by CheckElement.
inline char const* ReferenceName(int pMode) {
    static char const* const kNames[] = {"direct", "index", "indextodirect"};
    return pMode >= 0 && pMode < 3 ? kNames[pMode] : "?";
}

// Compared with the curve constants by name, so unlike the tables above it does not depend on
// their numeric values.
inline char const* InterpolationName(unsigned pInterpolation) {
    switch (pInterpolation) {
        case KFCURVE_INTERPOLATION_CONSTANT: return "constant";
        case KFCURVE_INTERPOLATION_LINEAR: return "linear";
        case KFCURVE_INTERPOLATION_CUBIC: return "cubic";
        default: return "?";
    }
}

// Space-separated, with nothing before the first or after the last. The pointer is read only for
// positive counts, so an empty array may pass null.
inline std::string IntList(int const* pValues, int pCount) {
    std::string lText;
    for (int i = 0; i < pCount; ++i) {
        if (i) lText += " ";
        lText += Int(pValues[i]);
    }
    return lText;
}

// The index array is printed whatever the reference mode is, with its length first, so indexes
// left behind in a direct element, or missing from an indexed one, still make two dumps differ.
template <class T>
std::string IndexLine(vynsdk_400::KVynLayerElementTemplate<T> const& pElement) {
    return "      index " + Int(pElement.indexArray.GetCount()) + ": " +
           IntList(pElement.indexArray.GetArray(), pElement.indexArray.GetCount()) + "\n";
}

// Both modes are on the head line because the same items mean something different under another
// mapping or reference mode.
inline std::string ElementHead(char const* pKind, vynsdk_400::KVynLayerElement const& pElement) {
    return std::string("    ") + pKind + " " + MappingName(pElement.mappingMode) + " " +
           ReferenceName(pElement.referenceMode) + "\n";
}

// The animated channels of one object: every curve with keys, per take and
// channel path, walked without recursion.
inline void DumpCurves(Printer const& pPrint, char const* pOwner, vynsdk_400::KVynTakeNodeContainer& pObject,
                       std::vector<std::string>& pBlocks) {
    // Each curve that has keys becomes one text block in pBlocks instead of going straight into
    // the dump. DumpSceneAlone sorts the blocks of all objects together, so neither the order of
    // takes nor the order of channels within an object affects the result.
    for (int t = 0; t < pObject.GetTakeNodeCount(); ++t) {
        vynsdk_400::KVynTakeNode* lTake = pObject.GetTakeNode(t);
        if (!lTake || !lTake->GetKFCurveNode()) continue;
        std::vector<std::pair<KFCurveNode*, std::string>> lStack;
        // The top curve node starts with an empty path and its name is left out. Its child "T"
        // gets the path "T" and a child "X" below that gets "T/X"; a curve on the top node itself
        // prints as ".".
        lStack.emplace_back(lTake->GetKFCurveNode(), std::string());
        while (!lStack.empty()) {
            // The entry is moved out before the pop because pushing children may reallocate the
            // stack. The walk keeps no set of visited nodes, so the curve nodes have to form a
            // tree.
            std::pair<KFCurveNode*, std::string> lTop = std::move(lStack.back());
            lStack.pop_back();
            KFCurveNode* lNode = lTop.first;
            std::string lPath = lTop.second;
            KFCurve* lCurve = lNode->FCurveGet();
            // A curve without keys leaves no trace here, even if it holds a default value;
            // CheckCurves does look at that value.
            if (lCurve && lCurve->KeyGetCount() > 0) {
                std::string lText = std::string("curve ") + pOwner + " take \"" + Str(lTake->GetName()) + "\" " +
                                    (lPath.empty() ? "." : lPath) + " keys " + Int(lCurve->KeyGetCount()) + "\n";
                // Each key prints its time, value and interpolation only, so dumps agree for
                // curves that differ in other key data such as tangents.
                for (int k = 0; k < lCurve->KeyGetCount(); ++k) {
                    KFCurveKey lKey = lCurve->KeyGet(k);
                    lText += "  " + pPrint.Time(lKey.GetTime()) + " " + pPrint.Num(lKey.GetValue()) + " " +
                             InterpolationName(lKey.GetInterpolation()) + "\n";
                }
                pBlocks.push_back(lText);
            }
            // Null children are passed over; the others are pushed last to first, which gives the
            // blocks of one take in child order before they are sorted.
            for (int c = lNode->GetCount() - 1; c >= 0; --c) {
                KFCurveNode* lChild = lNode->Get(c);
                if (!lChild) continue;
                std::string lName = Str(lChild->GetName());
                lStack.emplace_back(lChild, lPath.empty() ? lName : lPath + "/" + lName);
            }
        }
    }
}

// Takes the common base of meshes, NURBS, patches and shapes, so one routine serves every kind of
// geometry that has layers. Layers keep their order and number, a null layer gets its own line,
// and each element present prints its head, its direct items and then its indexes.
inline std::string DumpLayers(Printer const& pPrint, vynsdk_400::KVynLayerContainer& pGeometry) {
    using namespace vynsdk_400;
    std::string lText;
    for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
        KVynLayer* lLayer = pGeometry.GetLayer(l);
        if (!lLayer) {
            lText += "  layer " + Int(l) + " null\n";
            continue;
        }
        lText += "  layer " + Int(l) + "\n";
        if (KVynLayerElementNormal* e = lLayer->GetNormals()) {
            lText += ElementHead("normals", *e);
            for (int i = 0; i < e->directArray.GetCount(); ++i)
                lText += "      " + Int(i) + " " + pPrint.V3(e->directArray[i]) + "\n";
            lText += IndexLine(*e);
        }
        // Materials are shown by name and not by pointer, since addresses differ from run to run.
        // A null entry prints as <null> and keeps its number, so the later items still line up
        // with the index array.
        if (KVynLayerElementMaterial* e = lLayer->GetMaterials()) {
            lText += ElementHead("materials", *e);
            for (int i = 0; i < e->directArray.GetCount(); ++i)
                lText += "      " + Int(i) + " \"" +
                         (e->directArray[i] ? Name(*e->directArray[i]) : "<null>") + "\"\n";
            lText += IndexLine(*e);
        }
        if (KVynLayerElementTexture* e = lLayer->GetTextures()) {
            lText += ElementHead("textures", *e);
            lText += "      blend " + Int(e->blendMode) + " alpha " + pPrint.Num(e->alpha) + "\n";
            for (int i = 0; i < e->directArray.GetCount(); ++i)
                lText += "      " + Int(i) + " \"" +
                         (e->directArray[i] ? Name(*e->directArray[i]) : "<null>") + "\"\n";
            lText += IndexLine(*e);
        }
        // The items are plain integers, so they fit on one line and go through IntList like the
        // indexes do.
        if (KVynLayerElementPolygonGroup* e = lLayer->GetPolygonGroups()) {
            lText += ElementHead("polygongroups", *e);
            lText += "      direct " + Int(e->directArray.GetCount()) + ": " +
                     IntList(e->directArray.GetArray(), e->directArray.GetCount()) + "\n";
            lText += IndexLine(*e);
        }
        if (KVynLayerElementUV* e = lLayer->GetUVs()) {
            lText += ElementHead("uvs", *e);
            for (int i = 0; i < e->directArray.GetCount(); ++i)
                lText += "      " + Int(i) + " " + pPrint.V2(e->directArray[i]) + "\n";
            lText += IndexLine(*e);
        }
        if (KVynLayerElementVertexColor* e = lLayer->GetVertexColors()) {
            lText += ElementHead("vertexcolors", *e);
            for (int i = 0; i < e->directArray.GetCount(); ++i)
                lText += "      " + Int(i) + " " + pPrint.Color(e->directArray[i]) + "\n";
            lText += IndexLine(*e);
        }
    }
    return lText;
}

// The count is printed even if the array pointer is null, in which case no point lines follow.
// pWithW adds the fourth component, which DumpNurb asks for; meshes, patches and shapes print
// three.
inline std::string DumpPoints(Printer const& pPrint, vynsdk_400::KVynLayerContainer& pGeometry, bool pWithW) {
    std::string lText = "  points " + Int(pGeometry.GetControlPointsCount()) + "\n";
    KVynVector4 const* lPoints = pGeometry.GetControlPoints();
    for (int i = 0; lPoints && i < pGeometry.GetControlPointsCount(); ++i)
        lText += "    " + Int(i) + " " + (pWithW ? pPrint.V4(lPoints[i]) : pPrint.V3(lPoints[i])) + "\n";
    return lText;
}

// Prints the shapes first and then the links, each in the geometry's own order. A null shape still
// gets its name and default value, while a null link is skipped.
inline std::string DumpDeformers(Printer const& pPrint, vynsdk_400::KVynGeometry& pGeometry) {
    using namespace vynsdk_400;
    std::string lText;
    for (int s = 0; s < pGeometry.GetShapeCount(); ++s) {
        KVynShape* lShape = pGeometry.GetShape(s);
        lText += std::string("  shape \"") + Str(pGeometry.GetShapeName(s)) + "\" default " +
                 pPrint.Num(pGeometry.GetDefaultShape(s)) + "\n";
        // The extra indent falls on the "points" line only; the point lines below keep the indent
        // DumpPoints gives them.
        if (lShape) lText += "  " + DumpPoints(pPrint, *lShape, false);
    }
    for (int k = 0; k < pGeometry.GetLinkCount(); ++k) {
        KVynLink* lLink = pGeometry.GetLink(k);
        if (!lLink) continue;
        // A scratch matrix that each getter call fills in turn. Each result is made into text
        // before the next getter runs, so the calls must stay in separate statements or be given
        // matrices of their own.
        KVynXMatrix lMatrix;
        lText += std::string("  link \"") + Str(lLink->GetLinkName()) + "\" mode " + Int(lLink->GetLinkMode()) +
                 " associate \"" + Str(lLink->GetAssociateModelName()) + "\"\n";
        lText += "    transform " + pPrint.Matrix(lLink->GetTransformMatrix(lMatrix)) + "\n";
        lText += "    transformlink " + pPrint.Matrix(lLink->GetTransformLinkMatrix(lMatrix)) + "\n";
        lText += "    associatetransform " + pPrint.Matrix(lLink->GetTransformAssociateModelMatrix(lMatrix)) + "\n";
        // The flag is printed next to the matrix because the matrix alone does not show whether a
        // parent transform was ever set.
        lText += "    parent " + Int(lLink->IsTransformParentSet()) + " " +
                 pPrint.Matrix(lLink->GetTransformParentMatrix(lMatrix)) + "\n";
        // Two parallel arrays: weight i belongs to the control point named by index i, and the
        // index count covers both.
        int const* lIndexes = lLink->GetControlPointIndices();
        double const* lWeights = lLink->GetControlPointWeights();
        for (int i = 0; i < lLink->GetControlPointIndicesCount(); ++i)
            lText += "    " + Int(lIndexes[i]) + " " + pPrint.Num(lWeights[i]) + "\n";
    }
    return lText;
}

// Order of the sections: points, polygons, layers, deformers. A polygon line such as "0 g2: 4 5 6"
// means polygon 0, group 2, with control points 4, 5 and 6 as its corners.
inline std::string DumpMesh(Printer const& pPrint, vynsdk_400::KVynMesh& pMesh) {
    std::string lText = DumpPoints(pPrint, pMesh, false);
    lText += "  polygons " + Int(pMesh.GetPolygonCount()) + "\n";
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p) {
        int const lSize = pMesh.GetPolygonSize(p);
        lText += "    " + Int(p) + " g" + Int(pMesh.GetPolygonGroup(p)) + ":";
        for (int v = 0; v < lSize; ++v) lText += " " + Int(pMesh.GetPolygonVertex(p, v));
        lText += "\n";
    }
    lText += DumpLayers(pPrint, pMesh);
    lText += DumpDeformers(pPrint, pMesh);
    return lText;
}

// The numbers come in pairs, U before V. The surface data follows in the same order as for a mesh,
// with points printed in four components so that the fourth one takes part in the comparison.
inline std::string DumpNurb(Printer const& pPrint, vynsdk_400::KVynNurb& pNurb) {
    std::string lText = "  order " + Int(pNurb.GetUOrder()) + " " + Int(pNurb.GetVOrder()) + " count " +
                        Int(pNurb.GetUCount()) + " " + Int(pNurb.GetVCount()) + " type " +
                        Int(pNurb.GetNurbUType()) + " " + Int(pNurb.GetNurbVType()) + " step " +
                        Int(pNurb.GetUStep()) + " " + Int(pNurb.GetVStep()) + " surfacemode " +
                        Int(pNurb.GetSurfaceMode()) + "\n";
    // A missing knot vector prints as "none", which keeps it apart from one that is present but
    // empty and prints as "()".
    double const* lU = pNurb.GetUKnotVector();
    double const* lV = pNurb.GetVKnotVector();
    lText += "  uknots " + (lU ? pPrint.Vec(lU, pNurb.GetUKnotCount()) : std::string("none")) + "\n";
    lText += "  vknots " + (lV ? pPrint.Vec(lV, pNurb.GetVKnotCount()) : std::string("none")) + "\n";
    // The lists are read with the U and V counts, that is one multiplicity per control point along
    // each direction, not one per knot.
    lText += "  multiplicities u " + IntList(pNurb.GetUMultiplicityVector(), pNurb.GetUCount()) + " v " +
             IntList(pNurb.GetVMultiplicityVector(), pNurb.GetVCount()) + "\n";
    lText += DumpPoints(pPrint, pNurb, true);
    lText += DumpLayers(pPrint, pNurb);
    lText += DumpDeformers(pPrint, pNurb);
    return lText;
}

// The attribute's own type number picks the case, and the node's typed getter then supplies the
// pointer. That getter is tested too, so a mismatch between the two prints just the type line.
// Types without a case, such as the camera switcher, also print only that line; DumpSettings
// covers the switcher's default camera.
inline std::string DumpAttribute(Printer const& pPrint, vynsdk_400::KVynNode& pNode) {
    using namespace vynsdk_400;
    KVynNodeAttribute* lAttribute = pNode.GetNodeAttribute();
    if (!lAttribute) return "  attribute none\n";
    int const lType = lAttribute->GetAttributeType();
    std::string lText = std::string("  attribute ") + AttributeTypeName(lType) + "\n";
    switch (lType) {
        case KVynNodeAttribute::eNull:
            if (KVynNull* a = pNode.GetNull()) lText += "  size " + pPrint.Num(a->GetSize()) + "\n";
            break;
        case KVynNodeAttribute::eMarker:
            if (KVynMarker* a = pNode.GetMarker())
                lText += "  type " + Int(a->GetType()) + " look " + Int(a->GetLook()) + " size " +
                         pPrint.Num(a->GetSize()) + " color " + pPrint.Color(a->GetColor()) + "\n";
            break;
        case KVynNodeAttribute::eSkeleton:
            if (KVynSkeleton* a = pNode.GetSkeleton())
                lText += "  type " + Int(a->GetSkeletonType()) + " limblength " + pPrint.Num(a->GetLimbLength()) +
                         " size " + pPrint.Num(a->GetLimbNodeSize()) + " color " +
                         pPrint.Color(a->GetLimbNodeColor()) + "\n";
            break;
        case KVynNodeAttribute::eMesh:
            if (KVynMesh* a = pNode.GetMesh()) lText += DumpMesh(pPrint, *a);
            break;
        case KVynNodeAttribute::eNurb:
            if (KVynNurb* a = pNode.GetNurb()) lText += DumpNurb(pPrint, *a);
            break;
        case KVynNodeAttribute::ePatch:
            if (KVynPatch* a = pNode.GetPatch()) {
                lText += "  type " + Int(a->GetPatchUType()) + " " + Int(a->GetPatchVType()) + " count " +
                         Int(a->GetUCount()) + " " + Int(a->GetVCount()) + " closed " + Int(a->GetUClosed()) +
                         " " + Int(a->GetVClosed()) + "\n";
                // The capped flags are written as two pairs without a space inside: "10 01" means
                // U capped at its start only and V at its end only.
                lText += "  step " + Int(a->GetUStep()) + " " + Int(a->GetVStep()) + " capped " +
                         Int(a->GetUCappedAtStart()) + Int(a->GetUCappedAtEnd()) + " " + Int(a->GetVCappedAtStart()) +
                         Int(a->GetVCappedAtEnd()) + " surfacemode " + Int(a->GetSurfaceMode()) + "\n";
                lText += DumpPoints(pPrint, *a, false);
                lText += DumpLayers(pPrint, *a);
                lText += DumpDeformers(pPrint, *a);
            }
            break;
        case KVynNodeAttribute::eCamera:
            if (KVynCamera* a = pNode.GetCamera())
                lText += "  projection " + Int(a->GetProjectionType()) + " position " + pPrint.V3(a->GetPosition()) +
                         " up " + pPrint.V3(a->GetUpVector()) + " fov " + pPrint.Num(a->GetDefaultFieldOfView()) +
                         " aperture " + pPrint.Num(a->GetApertureWidth()) + " " +
                         pPrint.Num(a->GetApertureHeight()) + " near " + pPrint.Num(a->GetNearPlane()) + " far " +
                         pPrint.Num(a->GetFarPlane()) + " format " + Int(a->GetFormat()) + " apertureformat " +
                         Int(a->GetApertureFormat()) + "\n";
            break;
        case KVynNodeAttribute::eLight:
            if (KVynLight* a = pNode.GetLight()) {
                KVynColor lColor;
                lText += "  type " + Int(a->GetLightType()) + " color " + pPrint.Color(a->GetDefaultColor(lColor)) +
                         " intensity " + pPrint.Num(a->GetDefaultIntensity()) + " cone " +
                         pPrint.Num(a->GetDefaultConeAngle()) + " cast " + Int(a->GetCastLight()) + "\n";
                // The gobo line appears only for lights that have one. Its three draw flags run
                // together in the order ground, volumetric, front volumetric, so "100" is ground
                // projection alone.
                if (KVynGobo* g = a->GetGobo())
                    lText += "  gobo \"" + Name(*g) + "\" file \"" + Str(g->GetFileName()) + "\" draw " +
                             Int(g->GetGroundProjection()) + Int(g->GetVolumetricProjection()) +
                             Int(g->GetFrontVolumetricProjection()) + "\n";
            }
            break;
        default:
            break;
    }
    return lText;
}

// The name has to stay at the front of the block, because DumpSceneAlone sorts whole blocks as
// text. Materials with equal names then fall back on the rest of their content for a stable order.
inline std::string DumpMaterial(Printer const& pPrint, vynsdk_400::KVynMaterial& pMaterial) {
    return std::string("material \"") + Name(pMaterial) + "\" model \"" + Str(pMaterial.GetShadingModel()) +
           "\"\n  ambient " + pPrint.Color(pMaterial.GetAmbient()) + "\n  diffuse " +
           pPrint.Color(pMaterial.GetDiffuse()) + "\n  specular " + pPrint.Color(pMaterial.GetSpecular()) +
           "\n  emissive " + pPrint.Color(pMaterial.GetEmissive()) + "\n  opacity " +
           pPrint.Num(pMaterial.GetOpacity()) + " shininess " + pPrint.Num(pMaterial.GetShininess()) +
           " reflectivity " + pPrint.Num(pMaterial.GetReflectivity()) + "\n";
}

// The name leads here as well, for the sorting of whole blocks. Three file texts follow it, each
// printed as empty when null.
inline std::string DumpTexture(Printer const& pPrint, vynsdk_400::KVynTexture& pTexture) {
    return std::string("texture \"") + Name(pTexture) + "\" file \"" + Str(pTexture.GetFileName()) +
           "\" relative \"" + Str(pTexture.GetRelativeFileName()) + "\" media \"" + Str(pTexture.GetMediaName()) +
           "\"\n  mapping " + Int(pTexture.GetMappingType()) + " swapuv " + Int(pTexture.GetSwapUV()) + " alpha " +
           pPrint.Num(pTexture.GetDefaultAlpha()) + " alphasource " + Int(pTexture.GetAlphaSource()) +
           " use " + Int(pTexture.GetTextureUse()) + " blend " + Int(pTexture.GetBlendMode()) + "\n  translation " +
           pPrint.Num(pTexture.GetTranslationU()) + " " + pPrint.Num(pTexture.GetTranslationV()) + " rotation " +
           pPrint.Num(pTexture.GetRotationU()) + " " + pPrint.Num(pTexture.GetRotationV()) + " " +
           pPrint.Num(pTexture.GetRotationW()) + " scale " + pPrint.Num(pTexture.GetScaleU()) + " " +
           pPrint.Num(pTexture.GetScaleV()) + "\n";
}

// Materials and textures of the scene and of every geometry's layers, once
// each.
inline void CollectSurfaces(vynsdk_400::KVynScene& pScene,
                            std::vector<std::pair<vynsdk_400::KVynNode*, int>> const& pNodes,
                            std::vector<vynsdk_400::KVynMaterial*>& pMaterials,
                            std::vector<vynsdk_400::KVynTexture*>& pTextures) {
    using namespace vynsdk_400;
    // Holds materials and textures together. Identity is the address and not the name, so two
    // separate materials with one name are both kept, while one material used by many meshes is
    // listed once.
    std::unordered_set<void*> lSeen;
    KArrayTemplate<KVynMaterial*> lMaterials;
    pScene.FillMaterialArray(lMaterials);
    // The null test must come before the insert, and the second member of the insert's result is
    // true just for a first sighting.
    for (int i = 0; i < lMaterials.GetCount(); ++i)
        if (lMaterials[i] && lSeen.insert(lMaterials[i]).second) pMaterials.push_back(lMaterials[i]);
    KArrayTemplate<KVynTexture*> lTextures;
    pScene.FillTextureArray(lTextures);
    for (int i = 0; i < lTextures.GetCount(); ++i)
        if (lTextures[i] && lSeen.insert(lTextures[i]).second) pTextures.push_back(lTextures[i]);
    // Layers can refer to surfaces that the scene's own arrays do not list, so each geometry is
    // searched as well. Without this pass the curves and values of such surfaces would be neither
    // dumped nor checked.
    for (auto const& lEntry : pNodes) {
        KVynGeometry* lGeometry = lEntry.first->GetGeometry();
        if (!lGeometry) continue;
        for (int l = 0; l < lGeometry->GetLayerCount(); ++l) {
            KVynLayer* lLayer = lGeometry->GetLayer(l);
            if (!lLayer) continue;
            if (KVynLayerElementMaterial* e = lLayer->GetMaterials())
                for (int i = 0; i < e->directArray.GetCount(); ++i)
                    if (e->directArray[i] && lSeen.insert(e->directArray[i]).second)
                        pMaterials.push_back(e->directArray[i]);
            if (KVynLayerElementTexture* e = lLayer->GetTextures())
                for (int i = 0; i < e->directArray.GetCount(); ++i)
                    if (e->directArray[i] && lSeen.insert(e->directArray[i]).second)
                        pTextures.push_back(e->directArray[i]);
        }
    }
}

inline std::vector<std::string> SortedTakeNames(vynsdk_400::KVynScene& pScene) {
    // The array comes back filled with strings that this function has to delete. Each text is
    // copied into a std::string first, after which the original is freed; sorting makes the dump
    // independent of the order in which the takes were made.
    KArrayTemplate<KString*> lNames;
    pScene.FillTakeNameArray(lNames);
    std::vector<std::string> lSorted;
    for (int i = 0; i < lNames.GetCount(); ++i) {
        lSorted.emplace_back(lNames[i]->ToChars());
        delete lNames[i];
    }
    std::sort(lSorted.begin(), lSorted.end());
    return lSorted;
}

// The global light and time settings, each only when off its defaults, and
// the camera switcher's default camera when its index picks one, by that
// camera's name (the index counts the cameras in the order the scene
// gathers them): scenes that keep the defaults dump as before. The fog
// colour prints without alpha: fog is opaque.
inline std::string LightSettingsText(Printer const& pPrint, vynsdk_400::KVynGlobalLightSettings& pLight) {
    vynsdk_400::KVynColor const lFog = pLight.GetFogColor();
    // Three channels only, which is why Vec is called directly instead of the Color helper that
    // would add alpha.
    double const lFogRGB[3] = {lFog.mRed, lFog.mGreen, lFog.mBlue};
    std::string lText = "ambient " + pPrint.Color(pLight.GetAmbientColor()) + "\n";
    lText += "fog " + Int(pLight.GetFogEnable()) + " mode " + Int(pLight.GetFogMode()) + " density " +
             pPrint.Num(pLight.GetFogDensity()) + " range " + pPrint.Num(pLight.GetFogStart()) + " " +
             pPrint.Num(pLight.GetFogEnd()) + " color " + pPrint.Vec(lFogRGB, 3) + "\n";
    lText += "shadows " + Int(pLight.GetShadowEnable()) + " intensity " + pPrint.Num(pLight.GetShadowIntensity()) +
             " planes " + Int(pLight.GetShadowPlaneCount()) + "\n";
    // Planes that are null print nothing, though the count on the line above still includes them.
    for (int i = 0; i < pLight.GetShadowPlaneCount(); ++i)
        if (vynsdk_400::KVynGlobalLightSettings::KVynShadowPlane* p = pLight.GetShadowPlane(i))
            lText += "  plane " + pPrint.V3(p->mOrigin) + " " + pPrint.V3(p->mNormal) + " " + Int(p->mEnable) + "\n";
    return lText;
}

// Must depend on nothing but the settings passed in, because DumpSettings runs it on a
// default-constructed object too and compares the two texts.
inline std::string TimeSettingsText(Printer const& pPrint, vynsdk_400::KVynGlobalTimeSettings& pTime) {
    std::string lText = "time mode " + Int(pTime.GetTimeMode()) + " protocol " + Int(pTime.GetTimeProtocol()) +
                        " snap " + Int(pTime.GetSnapOnFrameMode()) + " current " + Int(pTime.GetCurrentTimeMarker()) +
                        "\n";
    for (int i = 0; i < pTime.GetTimeMarkerCount(); ++i)
        if (vynsdk_400::KVynGlobalTimeSettings::KVynTimeMarker* m = pTime.GetTimeMarker(i))
            lText += std::string("  marker \"") + Str(m->mName.ToChars()) + "\" " + pPrint.Time(m->mTime) + " loop " +
                     Int(m->mLoop) + "\n";
    return lText;
}

// Leaves out settings that print like a freshly constructed object. The comparison is made on the
// text, so a value that differs from its default by less than the printed digits counts as
// default. Once anything differs, the full block is printed and not just the changed line.
inline std::string DumpSettings(Printer const& pPrint, vynsdk_400::KVynScene& pScene) {
    using namespace vynsdk_400;
    std::string lText;
    if (KVynGlobalLightSettings* l = pScene.GetGlobalLightSettings()) {
        KVynGlobalLightSettings lDefaults;
        std::string const lOwn = LightSettingsText(pPrint, *l);
        if (lOwn != LightSettingsText(pPrint, lDefaults)) lText += lOwn;
    }
    if (KVynGlobalTimeSettings* t = pScene.GetGlobalTimeSettings()) {
        KVynGlobalTimeSettings lDefaults;
        std::string const lOwn = TimeSettingsText(pPrint, *t);
        if (lOwn != TimeSettingsText(pPrint, lDefaults)) lText += lOwn;
    }
    KVynNode* lSwitcherNode = pScene.GetCameraSwitcher();
    KVynNodeAttribute* lAttribute = lSwitcherNode ? lSwitcherNode->GetNodeAttribute() : nullptr;
    // The type test has to come first: the static_cast below it checks nothing and would be
    // undefined for an attribute of another kind.
    if (lAttribute && lAttribute->GetAttributeType() == KVynNodeAttribute::eCameraSwitcher) {
        int const lIndex = static_cast<KVynCameraSwitcher*>(lAttribute)->GetDefaultCameraIndex();
        KArrayTemplate<KVynNode*> lCameras;
        if (KVynEntity* lEntity = pScene.GetEntity())
            lEntity->FillNodeArray(lCameras, KVynNodeAttribute::eCamera, true);
        // The index counts from 1, so 2 selects lCameras[1]. A value of 0 or less, or one beyond
        // the number of cameras, prints nothing; the same happens without an entity, because the
        // camera list then stays empty.
        if (lIndex >= 1 && lIndex <= lCameras.GetCount() && lCameras[lIndex - 1])
            lText += "switcher camera \"" + Name(*lCameras[lIndex - 1]) + "\"\n";
    }
    return lText;
}

// Marker sets, actors and characters in scene order (their indexes are
// what inputs refer to), and the names of the character poses. Per
// character: its input, the slots in use, the filter parameters off their
// defaults and the control set's slots in use.
inline std::string DumpCharacterModel(Printer const& pPrint, vynsdk_400::KVynScene& pScene) {
    using namespace vynsdk_400;
    std::string lText;
    // Real names are quoted and a null node prints a bare none, so a node that is itself called
    // "none" cannot be mistaken for a missing one.
    auto lNodeName = [](KVynNode const* pNode) { return pNode ? "\"" + Name(*pNode) + "\"" : std::string("none"); };
    for (int m = 0; m < pScene.GetMarkerSetCount(); ++m) {
        KVynMarkerSet* lSet = pScene.GetMarkerSet(m);
        if (!lSet) continue;
        lText += "markerset \"" + Name(*lSet) + "\" links " + Int(lSet->GetMarkerSetLinkCount()) + "\n";
        for (int i = 0; i < lSet->GetMarkerSetLinkCount(); ++i) {
            // The link and both numbers are set afresh for each marker, so nothing carries over
            // from the one before. If the lookup leaves the numbers alone, the line shows "part
            // -1.-1".
            KVynMarkerSetLink lLink;
            EActorBodyPart lPart = -1;
            int lLocal = -1;
            lSet->GetMarkerSetLink(i, lLink);
            lSet->GetLocalFromGlobal(i, lPart, lLocal);
            lText += "  marker " + Int(i) + " \"" + Str(lLink.mName.ToChars()) + "\" part " + Int(lPart) + "." +
                     Int(lLocal) + " node " + lNodeName(lLink.mNode) + " oriented " + Int(lLink.mOriented) + " T " +
                     pPrint.V3(lLink.mTOffset) + " R " + pPrint.V3(lLink.mROffset) + "\n";
        }
    }
    for (int a = 0; a < pScene.GetActorCount(); ++a) {
        KVynActor* lActor = pScene.GetActor(a);
        if (!lActor) continue;
        KVynMarkerSet* lInput = lActor->GetInputMarkerSet();
        lText += "actor \"" + Name(*lActor) + "\" input " + (lInput ? "\"" + Name(*lInput) + "\"" : "none") + "\n";
        lText += "  scales";
        // Body parts are counted as plain numbers from 0 up to the count, and each scale prints
        // even when it is unchanged. The position in the line is what identifies the part.
        for (EActorBodyPart p = 0; p < kActorBodyPartCount; ++p) lText += " " + pPrint.V3(lActor->GetScale(p));
        lText += "\n";
    }
    for (int c = 0; c < pScene.GetCharacterCount(); ++c) {
        KVynCharacter* lCharacter = pScene.GetCharacter(c);
        if (!lCharacter) continue;
        KVynObject* lInput = lCharacter->GetInputObject();
        lText += "character \"" + Name(*lCharacter) + "\"\n";
        lText += "  input type " + Int(lCharacter->GetInputType()) + " " +
                 (lInput ? "\"" + Name(*lInput) + "\"" : std::string("none")) + "\n";
        // Shared by all the slots, and read only after GetCharacterLink has returned true for the
        // slot at hand. Empty slots print no line, which is why each line carries its slot number.
        KVynCharacterLink lLink;
        for (int i = 0; i < KVynCharacter::kCharacterNodeCount; ++i) {
            if (!lCharacter->GetCharacterLink(i, &lLink)) continue;
            lText += "  slot " + Int(i) + " node " + lNodeName(lLink.mNode) + " template \"" +
                     Str(lLink.mTemplateName.ToChars()) + "\" T " + pPrint.V3(lLink.mOffsetT) + " R " +
                     pPrint.V3(lLink.mOffsetR) + " S " + pPrint.V3(lLink.mOffsetS) + "\n";
        }
        KVynFilterSet& lFilters = lCharacter->GetFilterSet();
        for (int i = 0; i < lFilters.GetParameterCount(); ++i) {
            // A filter is left out only if both its mode and its value match the defaults. Values
            // are compared as printed text, so differences below the chosen number of digits do
            // not bring up a line.
            if (lFilters.GetParameterMode(i) == lFilters.GetParameterDefaultMode(i) &&
                pPrint.Num(lFilters.GetParameterValue(i, 0)) == pPrint.Num(lFilters.GetParameterDefaultValue(i)))
                continue;
            lText += std::string("  filter \"") + Str(lFilters.GetParameterName(i)) + "\" mode " +
                     Int(lFilters.GetParameterMode(i)) + " value " + pPrint.Num(lFilters.GetParameterValue(i, 0)) +
                     "\n";
        }
        KVynControlSet& lControls = lCharacter->GetControlSet();
        // This line prints for each character, even when none of the control slots below it is in
        // use.
        lText += "  controlset type " + Int(lControls.GetType()) + " lock " + Int(lControls.GetLockTransform()) +
                 " pick " + Int(lControls.GetLock3DPick()) + "\n";
        KVynControlSetLink lControl;
        for (int i = 0; i < KVynControlSet::kCharacterNodeCount; ++i)
            if (lControls.GetControlSetLink(i, &lControl))
                lText += "  control " + Int(i) + " node " + lNodeName(lControl.mNode) + " template \"" +
                         Str(lControl.mTemplateName.ToChars()) + "\"\n";
        KVynEffector lEffector;
        for (int i = 0; i < KVynControlSet::kEffectorCount; ++i) {
            // The five flags run together in the order shown, T active, R active, candidate T,
            // candidate R. The auxiliary nodes are looked up afterwards whether or not the
            // effector itself is set.
            if (lControls.GetEffector(i, &lEffector))
                lText += "  effector " + Int(i) + " node " + lNodeName(lEffector.mNode) + " flags " +
                         Int(lEffector.mShow) + Int(lEffector.mTActive) + Int(lEffector.mRActive) +
                         Int(lEffector.mCandidateTActive) + Int(lEffector.mCandidateRActive) + "\n";
            // Auxiliary sets are numbered from 1 up to and including the count. A line such as
            // "aux 3.1" means effector 3, set 1, and needs both a true result and a node that is
            // not null.
            for (int s = 1; s <= KVynControlSet::kEffectorSetCount; ++s) {
                KVynNode* lAux = nullptr;
                if (lControls.GetEffectorAux(i, &lAux, s) && lAux)
                    lText += "  aux " + Int(i) + "." + Int(s) + " node " + lNodeName(lAux) + "\n";
            }
        }
    }
    for (int p = 0; p < pScene.GetCharacterPoseCount(); ++p)
        if (KVynCharacterPose* lPose = pScene.GetCharacterPose(p))
            lText += "characterpose \"" + Name(*lPose) + "\"\n";
    return lText;
}

// ---- Checker pieces

class Faults {
public:
    // Counts by the exact text of pWhere, so the wording of a place decides what shares an
    // allowance: the first 8 faults of a place are written and later ones are dropped. The text is
    // not empty by then, so the scene still fails the check.
    void Add(std::string const& pWhere, std::string const& pWhat) {
        // A broken array reports its first faults, not every item.
        if (++mCount[pWhere] > kPerPlace) return;
        mText += pWhere + ": " + pWhat + "\n";
    }
    // Stops at the first bad value, so one call adds at most one fault however many of its values
    // are broken. The values have to be doubles in a row, which is why callers copy single numbers
    // and colours into locals first.
    void Finite(std::string const& pWhere, char const* pWhat, double const* pValues, int pCount) {
        for (int i = 0; i < pCount; ++i)
            if (!std::isfinite(pValues[i])) {
                Add(pWhere, std::string(pWhat) + " not finite");
                return;
            }
    }
    // Returned by reference because WalkNodes appends its faults directly. Those lines bypass Add,
    // so they are neither counted nor limited per place.
    std::string& Text() { return mText; }

private:
    static constexpr int kPerPlace = 8;
    std::string mText;
    // Faults seen so far for each place, dropped ones included. Nodes whose printed paths are
    // equal share one entry.
    std::unordered_map<std::string, int> mCount;
};

// Checks one layer element in two steps: whether it has enough items for its mapping mode, and
// whether its indexes stay inside the direct array. For 8 points mapped by vertex, 8 indexes into
// 3 normals pass, whereas 3 normals in direct mode give "3 items for 8 by byvertex".
template <class T>
void CheckElement(Faults& pFaults, std::string const& pWhere, char const* pKind,
                  vynsdk_400::KVynLayerElementTemplate<T> const& pElement, int pPoints, int pPolygons,
                  int pPolygonVertices, bool pStrict) {
    using vynsdk_400::KVynLayerElement;
    std::string const lWhere = pWhere + " " + pKind;
    // The value -1 stands for no size demand. It stays that way for elements without mapping
    // information and for unknown modes, of which only the latter are reported.
    int lNeeded = -1;
    switch (pElement.mappingMode) {
        case KVynLayerElement::kByVertice: lNeeded = pPoints; break;
        case KVynLayerElement::kByPolygonVertex: lNeeded = pPolygonVertices; break;
        case KVynLayerElement::kByPolygon: lNeeded = pPolygons; break;
        case KVynLayerElement::kAllSame: lNeeded = 1; break;
        case KVynLayerElement::kNoMappingInformation: break;
        default: pFaults.Add(lWhere, "mapping mode " + Int(pElement.mappingMode) + " unknown");
    }
    int const lDirect = pElement.directArray.GetCount();
    // Any mode other than direct is read through the index array, and the length of that array is
    // then what has to satisfy the mapping. An unknown mode is reported just below and still
    // checked as an indexed one.
    bool const lIndexed = pElement.referenceMode != KVynLayerElement::kDirect;
    if (pElement.referenceMode < 0 || pElement.referenceMode > KVynLayerElement::kIndexToDirect)
        pFaults.Add(lWhere, "reference mode " + Int(pElement.referenceMode) + " unknown");
    int const lItems = lIndexed ? pElement.indexArray.GetCount() : lDirect;
    // Only items that exist can be short; an element without items maps nothing.
    if (lNeeded >= 0 && lItems > 0 && lItems < lNeeded)
        pFaults.Add(lWhere, Int(lItems) + " items for " + Int(lNeeded) + " by " + MappingName(pElement.mappingMode));
    if (lIndexed) {
        int const* lIndexes = pElement.indexArray.GetArray();
        for (int i = 0; i < pElement.indexArray.GetCount(); ++i) {
            int const lIndex = lIndexes[i];
            // With 3 direct items the indexes 0 to 2 are accepted. An index of -1 stands for
            // "none" and passes unless pStrict is set; anything lower, or 3 and above, is a fault
            // in both modes.
            if (lIndex >= lDirect || lIndex < -1 || (pStrict && lIndex == -1))
                pFaults.Add(lWhere, "index " + Int(i) + " is " + Int(lIndex) + ", items " + Int(lDirect));
        }
    }
}

// The two polygon counts set the demand for elements mapped by polygon or by polygon vertex.
// Geometry without polygons passes 0 for both, so such elements cannot be too short there, while
// their index ranges are still checked.
inline void CheckLayers(Faults& pFaults, std::string const& pWhere, vynsdk_400::KVynLayerContainer& pGeometry,
                        int pPolygons, int pPolygonVertices, bool pStrict) {
    using namespace vynsdk_400;
    int const lPoints = pGeometry.GetControlPointsCount();
    for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
        KVynLayer* lLayer = pGeometry.GetLayer(l);
        if (!lLayer) continue;
        std::string const lWhere = pWhere + " layer " + Int(l);
        if (KVynLayerElementNormal* e = lLayer->GetNormals()) {
            CheckElement(pFaults, lWhere, "normals", *e, lPoints, pPolygons, pPolygonVertices, pStrict);
            // All four components are tested although the dump prints three, so a bad fourth value
            // is found here and nowhere else.
            for (int i = 0; i < e->directArray.GetCount(); ++i)
                pFaults.Finite(lWhere + " normals", "normal", e->directArray[i], 4);
        }
        if (KVynLayerElementMaterial* e = lLayer->GetMaterials()) {
            CheckElement(pFaults, lWhere, "materials", *e, lPoints, pPolygons, pPolygonVertices, pStrict);
            // A null entry, which DumpLayers merely prints as <null>, counts as a fault here, even
            // if no index refers to it.
            for (int i = 0; i < e->directArray.GetCount(); ++i)
                if (!e->directArray[i]) pFaults.Add(lWhere + " materials", "material " + Int(i) + " null");
        }
        if (KVynLayerElementTexture* e = lLayer->GetTextures()) {
            CheckElement(pFaults, lWhere, "textures", *e, lPoints, pPolygons, pPolygonVertices, pStrict);
            for (int i = 0; i < e->directArray.GetCount(); ++i)
                if (!e->directArray[i]) pFaults.Add(lWhere + " textures", "texture " + Int(i) + " null");
            // Copied into a double of its own because Finite reads its values through a pointer to
            // double.
            double const lAlpha = e->alpha;
            pFaults.Finite(lWhere + " textures", "alpha", &lAlpha, 1);
        }
        if (KVynLayerElementPolygonGroup* e = lLayer->GetPolygonGroups())
            CheckElement(pFaults, lWhere, "polygongroups", *e, lPoints, pPolygons, pPolygonVertices, pStrict);
        if (KVynLayerElementUV* e = lLayer->GetUVs()) {
            CheckElement(pFaults, lWhere, "uvs", *e, lPoints, pPolygons, pPolygonVertices, pStrict);
            for (int i = 0; i < e->directArray.GetCount(); ++i)
                pFaults.Finite(lWhere + " uvs", "uv", e->directArray[i], 2);
        }
        if (KVynLayerElementVertexColor* e = lLayer->GetVertexColors()) {
            CheckElement(pFaults, lWhere, "vertexcolors", *e, lPoints, pPolygons, pPolygonVertices, pStrict);
            for (int i = 0; i < e->directArray.GetCount(); ++i) {
                KVynColor const& c = e->directArray[i];
                double const lValues[4] = {c.mRed, c.mGreen, c.mBlue, c.mAlpha};
                pFaults.Finite(lWhere + " vertexcolors", "colour", lValues, 4);
            }
        }
    }
}

// Tests four components for each kind of geometry, shapes included. The temporary string behind
// c_str() lives until the call is over, which suffices because Finite copies the text when it
// reports.
inline void CheckPoints(Faults& pFaults, std::string const& pWhere, vynsdk_400::KVynLayerContainer& pGeometry) {
    KVynVector4 const* lPoints = pGeometry.GetControlPoints();
    for (int i = 0; lPoints && i < pGeometry.GetControlPointsCount(); ++i)
        pFaults.Finite(pWhere, ("point " + Int(i)).c_str(), lPoints[i], 4);
}

// pTree must already hold the nodes of the whole scene, because a link may name a node that comes
// later in the walk than the geometry it deforms.
inline void CheckDeformers(Faults& pFaults, std::string const& pWhere, vynsdk_400::KVynGeometry& pGeometry,
                           std::unordered_set<vynsdk_400::KVynNode*> const& pTree) {
    using namespace vynsdk_400;
    int const lPoints = pGeometry.GetControlPointsCount();
    for (int s = 0; s < pGeometry.GetShapeCount(); ++s) {
        KVynShape* lShape = pGeometry.GetShape(s);
        std::string const lWhere = pWhere + " shape " + Int(s);
        if (!lShape) {
            pFaults.Add(lWhere, "null");
            continue;
        }
        CheckPoints(pFaults, lWhere, *lShape);
        double const lWeight = pGeometry.GetDefaultShape(s);
        pFaults.Finite(lWhere, "default weight", &lWeight, 1);
    }
    for (int k = 0; k < pGeometry.GetLinkCount(); ++k) {
        KVynLink* lLink = pGeometry.GetLink(k);
        std::string const lWhere = pWhere + " link " + Int(k);
        if (!lLink) {
            pFaults.Add(lWhere, "null");
            continue;
        }
        // A link without a node is accepted; one whose node cannot be reached from the root is a
        // fault.
        if (lLink->GetLink() && !pTree.count(lLink->GetLink())) pFaults.Add(lWhere, "link node outside the tree");
        int const* lIndexes = lLink->GetControlPointIndices();
        double const* lWeights = lLink->GetControlPointWeights();
        // The weight is tested even when its index is bad. It sits at position i of a parallel
        // array, so reading it does not depend on the index being in range.
        for (int i = 0; i < lLink->GetControlPointIndicesCount(); ++i) {
            if (lIndexes[i] < 0 || lIndexes[i] >= lPoints)
                pFaults.Add(lWhere, "index " + Int(i) + " is " + Int(lIndexes[i]) + ", points " + Int(lPoints));
            pFaults.Finite(lWhere, "weight", &lWeights[i], 1);
        }
        // Filled by one getter and read by Finite before the next call overwrites it, so the one
        // matrix is enough.
        KVynXMatrix lMatrix;
        pFaults.Finite(lWhere, "transform", lLink->GetTransformMatrix(lMatrix), 16);
        pFaults.Finite(lWhere, "transform link", lLink->GetTransformLinkMatrix(lMatrix), 16);
    }
}

// Checks that polygons lie end to end in the vertex array, that their sizes add up to the vertex
// count, and that each corner names an existing point. The points themselves are tested by
// CheckScene before this call.
inline void CheckMesh(Faults& pFaults, std::string const& pWhere, vynsdk_400::KVynMesh& pMesh, bool pStrict) {
    int const lPoints = pMesh.GetControlPointsCount();
    int const lPolygons = pMesh.GetPolygonCount();
    int const lVertices = pMesh.GetPolygonVertexCount();
    // Where the next polygon has to start. Sizes 3, 4, 3 demand starts at 0, 3 and 7 and a final
    // sum of 10, which must equal the polygon vertex count.
    int lSum = 0;
    for (int p = 0; p < lPolygons; ++p) {
        int const lSize = pMesh.GetPolygonSize(p);
        if (lSize < 0) pFaults.Add(pWhere, "polygon " + Int(p) + " size " + Int(lSize));
        if (pMesh.GetPolygonVertexIndex(p) != lSum)
            pFaults.Add(pWhere, "polygon " + Int(p) + " starts at " + Int(pMesh.GetPolygonVertexIndex(p)) +
                                    ", expected " + Int(lSum));
        // A negative size has been reported above and adds nothing, so the sum keeps counting real
        // vertices only.
        lSum += lSize > 0 ? lSize : 0;
    }
    if (lSum != lVertices)
        pFaults.Add(pWhere, "polygon sizes add up to " + Int(lSum) + " of " + Int(lVertices) + " vertices");
    int const* lVertexArray = pMesh.GetPolygonVertices();
    for (int i = 0; lVertexArray && i < lVertices; ++i)
        if (lVertexArray[i] < 0 || lVertexArray[i] >= lPoints)
            pFaults.Add(pWhere, "polygon vertex " + Int(i) + " is " + Int(lVertexArray[i]) + ", points " +
                                    Int(lPoints));
    CheckLayers(pFaults, pWhere, pMesh, lPolygons, lVertices, pStrict);
}

inline void CheckNurb(Faults& pFaults, std::string const& pWhere, vynsdk_400::KVynNurb& pNurb, bool pStrict) {
    // Multiplied as long long, because the product of two large counts could overflow an int and
    // match the point count by accident.
    long long const lGrid = (long long)pNurb.GetUCount() * pNurb.GetVCount();
    // The signs are tested separately since two negative counts give a positive product: -2 by -3
    // would otherwise fit 6 points.
    if (pNurb.GetUCount() < 0 || pNurb.GetVCount() < 0 || lGrid != pNurb.GetControlPointsCount())
        pFaults.Add(pWhere, "grid " + Int(pNurb.GetUCount()) + " x " + Int(pNurb.GetVCount()) + " for " +
                                Int(pNurb.GetControlPointsCount()) + " points");
    // Index 0 is the U direction and index 1 the V direction in all three arrays, so they have to
    // be kept in step.
    double const* lKnots[2] = {pNurb.GetUKnotVector(), pNurb.GetVKnotVector()};
    int const lCounts[2] = {pNurb.GetUKnotCount(), pNurb.GetVKnotCount()};
    char const* const kNames[2] = {"u knots", "v knots"};
    for (int d = 0; d < 2; ++d) {
        if (!lKnots[d]) continue;
        pFaults.Finite(pWhere, kNames[d], lKnots[d], lCounts[d]);
        // Equal neighbours are allowed, as repeated knots are normal in a NURBS; only a decrease
        // is a fault. One is reported per direction and then the loop ends, since a single
        // misplaced knot can upset several comparisons.
        for (int i = 1; i < lCounts[d]; ++i)
            if (lKnots[d][i] < lKnots[d][i - 1]) {
                pFaults.Add(pWhere, std::string(kNames[d]) + " decrease at " + Int(i));
                break;
            }
    }
    CheckLayers(pFaults, pWhere, pNurb, 0, 0, pStrict);
}

// Walks the same takes and curve nodes as DumpCurves, but also visits curves without keys, because
// their default value has to be finite too. Children come off the stack last first, which affects
// just the order of the messages.
inline void CheckCurves(Faults& pFaults, std::string const& pOwner, vynsdk_400::KVynTakeNodeContainer& pObject) {
    for (int t = 0; t < pObject.GetTakeNodeCount(); ++t) {
        vynsdk_400::KVynTakeNode* lTake = pObject.GetTakeNode(t);
        if (!lTake || !lTake->GetKFCurveNode()) continue;
        std::string const lWhere = pOwner + " take \"" + Str(lTake->GetName()) + "\"";
        std::vector<KFCurveNode*> lStack(1, lTake->GetKFCurveNode());
        while (!lStack.empty()) {
            KFCurveNode* lNode = lStack.back();
            lStack.pop_back();
            if (KFCurve* lCurve = lNode->FCurveGet()) {
                // The label holds the node's own name and not its full path, so channels named "X"
                // below two different parents report under one place and share its limit.
                std::string const lChannel = lWhere + " " + Str(lNode->GetName());
                double const lDefault = lCurve->GetValue();
                pFaults.Finite(lChannel, "default value", &lDefault, 1);
                for (int k = 0; k < lCurve->KeyGetCount(); ++k) {
                    KFCurveKey lKey = lCurve->KeyGet(k);
                    double const lValue = lKey.GetValue();
                    pFaults.Finite(lChannel, ("key " + Int(k) + " value").c_str(), &lValue, 1);
                    // Times have to rise strictly. Two keys both at 1 s are a fault just like keys
                    // in reverse order, which is why the test is written as "not less than".
                    if (k > 0 && !(lCurve->KeyGet(k - 1).GetTime() < lKey.GetTime()))
                        pFaults.Add(lChannel, "key " + Int(k) + " not after key " + Int(k - 1));
                }
            }
            for (int c = 0; c < lNode->GetCount(); ++c)
                if (KFCurveNode* lChild = lNode->Get(c)) lStack.push_back(lChild);
        }
    }
}

}  // namespace scenedump_detail

// The scene as text without the scenes of its character poses.
inline std::string DumpSceneAlone(vynsdk_400::KVynScene& pScene, int pDigits) {
    using namespace vynsdk_400;
    using namespace scenedump_detail;
    // The blocks come in a fixed order: nodes, materials, textures, curves, takes, poses,
    // settings, characters. Nodes and characters keep scene order because their order carries
    // meaning; the lists where it does not are sorted, so scenes built in another order can still
    // match.
    Printer const lPrint(pDigits);
    std::string lText;
    // No fault text is wanted here, so a damaged tree is dumped as far as it can be walked.
    // NodePaths then gives names at the same indexes, which the loop below relies on.
    std::vector<std::pair<KVynNode*, int>> const lNodes = WalkNodes(pScene.GetRootNode(), nullptr);
    std::vector<std::string> const lPaths = NodePaths(lNodes);
    std::vector<std::string> lCurveBlocks;

    for (size_t i = 0; i < lNodes.size(); ++i) {
        KVynNode& lNode = *lNodes[i].first;
        // Three vectors instead of one, because the three getters run inside a single expression
        // whose operands have no fixed order of evaluation; a shared vector could be overwritten
        // before it is printed.
        KVynVector4 lT, lR, lS;
        lText += "node " + lPaths[i] + " children " + Int(lNode.GetChildCount()) + "\n";
        lText += "  T " + lPrint.V3(lNode.GetDefaultT(lT)) + " R " + lPrint.V3(lNode.GetDefaultR(lR)) + " S " +
                 lPrint.V3(lNode.GetDefaultS(lS)) + "\n";
        lText += "  visibility " + lPrint.Num(lNode.GetDefaultVisibility()) + " visible " +
                 Int(lNode.GetVisibility()) + " shading " + Int(lNode.GetShadingMode()) + " culling " +
                 Int(lNode.mCullingType) + "\n";
        lText += DumpAttribute(lPrint, lNode);
        // Curves are gathered while the objects are visited and printed further down. The owner
        // text has to contain the path, as it is what tells equal channels of different nodes
        // apart after sorting.
        DumpCurves(lPrint, ("node " + lPaths[i]).c_str(), lNode, lCurveBlocks);
    }

    std::vector<KVynMaterial*> lMaterials;
    std::vector<KVynTexture*> lTextures;
    CollectSurfaces(pScene, lNodes, lMaterials, lTextures);
    std::vector<std::string> lBlocks;
    for (KVynMaterial* lMaterial : lMaterials) {
        lBlocks.push_back(DumpMaterial(lPrint, *lMaterial));
        DumpCurves(lPrint, (std::string("material ") + Name(*lMaterial)).c_str(), *lMaterial,
                   lCurveBlocks);
    }
    std::sort(lBlocks.begin(), lBlocks.end());
    for (std::string const& lBlock : lBlocks) lText += lBlock;
    // The vector is used again for the textures, and later for the poses; without clearing it the
    // materials would be printed a second time.
    lBlocks.clear();
    for (KVynTexture* lTexture : lTextures) {
        lBlocks.push_back(DumpTexture(lPrint, *lTexture));
        DumpCurves(lPrint, (std::string("texture ") + Name(*lTexture)).c_str(), *lTexture,
                   lCurveBlocks);
    }
    std::sort(lBlocks.begin(), lBlocks.end());
    for (std::string const& lBlock : lBlocks) lText += lBlock;
    for (int c = 0; c < pScene.GetCharacterCount(); ++c)
        if (KVynCharacter* lCharacter = pScene.GetCharacter(c))
            DumpCurves(lPrint, (std::string("character ") + Name(*lCharacter)).c_str(), *lCharacter, lCurveBlocks);

    // The owner, the take and the channel path begin each block, so sorting groups the curves by
    // object. The keys stay inside their block and keep their time order.
    std::sort(lCurveBlocks.begin(), lCurveBlocks.end());
    for (std::string const& lBlock : lCurveBlocks) lText += lBlock;

    lText += std::string("current take \"") + Str(pScene.GetCurrentTakeName()) + "\"\n";
    // Take infos are looked up by name, and a take without one prints its first line only.
    for (std::string const& lName : SortedTakeNames(pScene)) {
        lText += "take \"" + lName + "\"\n";
        // A line of its own, which the writers' round trips leave out.
        if (KVynTakeInfo* lInfo = pScene.GetTakeInfo(KString(lName.c_str())))
            lText += std::string("  takeinfo \"") + lName + "\" description \"" +
                     Str(lInfo->mDescription.ToChars()) + "\" local " + lPrint.Time(lInfo->mLocalTimeSpanStart) +
                     " " + lPrint.Time(lInfo->mLocalTimeSpanStop) + " reference " +
                     lPrint.Time(lInfo->mReferenceTimeSpanStart) + " " + lPrint.Time(lInfo->mReferenceTimeSpanStop) +
                     "\n";
    }

    lBlocks.clear();
    for (int p = 0; p < pScene.GetPoseCount(); ++p) {
        KVynPose* lPose = pScene.GetPose(p);
        if (!lPose) continue;
        // The bind test comes first, so a pose that answered yes to both questions would print as
        // "bind"; one that is neither prints as "?".
        std::string lBlock = std::string("pose \"") + Name(*lPose) + "\" " +
                             (lPose->IsBindPose() ? "bind" : (lPose->IsRestPose() ? "rest" : "?")) + "\n";
        std::vector<std::string> lEntries;
        for (int e = 0; e < lPose->GetCount(); ++e)
            lEntries.push_back(std::string("  \"") + Str(lPose->GetNodeName(e).ToChars()) + "\" " +
                               (lPose->IsLocalMatrix(e) ? "local " : "global ") +
                               lPrint.Vec(static_cast<double const*>(lPose->GetMatrix(e)), 16) + "\n");
        // Entries are sorted within their pose and the poses among themselves, so the order in
        // which nodes were added to a pose does not show. Duplicate entries stay and print twice.
        std::sort(lEntries.begin(), lEntries.end());
        for (std::string const& lEntry : lEntries) lBlock += lEntry;
        lBlocks.push_back(lBlock);
    }
    std::sort(lBlocks.begin(), lBlocks.end());
    for (std::string const& lBlock : lBlocks) lText += lBlock;
    lText += DumpSettings(lPrint, pScene);
    lText += DumpCharacterModel(lPrint, pScene);
    return lText;
}

// The whole scene as text; pDigits significant digits per number. The
// scene of each character pose follows its holder's, indented one step per
// level and headed by the path of poses; walked with a stack, so nesting of
// any depth prints.
inline std::string DumpScene(vynsdk_400::KVynScene& pScene, int pDigits) {
    using namespace vynsdk_400;
    // A scene still to be printed, with the names of the poses that lead to it and its nesting
    // level. The scene is only pointed to, and stays owned by its pose.
    struct Entry {
        KVynScene* mScene;
        std::string mPath;
        int mDepth;
    };
    std::string lText;
    std::vector<Entry> lStack{{&pScene, "", 0}};
    while (!lStack.empty()) {
        // Copied, not referenced: the entry is popped at once, and its path and depth are still
        // needed when the nested scenes are pushed.
        Entry const lTop = lStack.back();
        lStack.pop_back();
        std::string const lBody = DumpSceneAlone(*lTop.mScene, pDigits);
        std::string const lIndent(static_cast<size_t>(lTop.mDepth) * 2, ' ');
        // The heading is indented one step less than the body below it: at depth 2 the body has
        // four spaces and the heading "posescene /B/A" has two. The depth test also protects
        // substr(2), which throws on an empty string.
        if (lTop.mDepth > 0) lText += lIndent.substr(2) + "posescene " + lTop.mPath + "\n";
        // Goes through the body line by line to put the indent before each one. A last line
        // without a line break would still be printed, and would get one.
        size_t lAt = 0;
        while (lAt < lBody.size()) {
            size_t lEnd = lBody.find('\n', lAt);
            if (lEnd == std::string::npos) lEnd = lBody.size();
            lText += lIndent + lBody.substr(lAt, lEnd - lAt) + "\n";
            lAt = lEnd + 1;
        }
        // Pushed last to first so that pose 0 is printed first, together with all the scenes
        // nested in it, before pose 1 begins.
        for (int i = lTop.mScene->GetCharacterPoseCount() - 1; i >= 0; --i) {
            KVynCharacterPose* lPose = lTop.mScene->GetCharacterPose(i);
            if (lPose && lPose->GetPoseScene())
                lStack.push_back({lPose->GetPoseScene(), lTop.mPath + "/" + scenedump_detail::Name(*lPose),
                                  lTop.mDepth + 1});
        }
    }
    return lText;
}

// Six digits hide the usual loss from storing a double as a float, which keeps about seven.
inline std::string DumpScene(vynsdk_400::KVynScene& pScene) { return DumpScene(pScene, 6); }

// Empty when the scene is sound, else one fault per line. pStrictIndexes
// also counts -1 ("none") in layer element index arrays as a fault.
inline std::string CheckScene(vynsdk_400::KVynScene& pScene, bool pStrictIndexes) {
    using namespace vynsdk_400;
    using namespace scenedump_detail;
    // Gathers the faults of all the parts in one text. It covers this scene alone: unlike
    // DumpScene it does not enter the scenes that character poses hold.
    Faults lFaults;
    KVynNode* lRoot = pScene.GetRootNode();
    // Everything after this needs the root, so a missing one is reported alone and ends the check.
    if (!lRoot) return "scene: no root node\n";
    if (lRoot->GetParent()) lFaults.Add("root", "has a parent");
    std::vector<std::pair<KVynNode*, int>> const lNodes = WalkNodes(lRoot, &lFaults.Text());
    std::vector<std::string> const lPaths = NodePaths(lNodes);
    // Completed before the node loop starts, because CheckDeformers looks up link nodes that may
    // come anywhere in the walk.
    std::unordered_set<KVynNode*> lTree;
    for (auto const& lEntry : lNodes) lTree.insert(lEntry.first);

    for (size_t i = 0; i < lNodes.size(); ++i) {
        KVynNode& lNode = *lNodes[i].first;
        std::string const lWhere = "node " + lPaths[i];
        // One vector is enough here, unlike in the dump, since each Finite call is a statement of
        // its own and has read the values before the next getter runs.
        KVynVector4 lVector;
        lFaults.Finite(lWhere, "T", lNode.GetDefaultT(lVector), 3);
        lFaults.Finite(lWhere, "R", lNode.GetDefaultR(lVector), 3);
        lFaults.Finite(lWhere, "S", lNode.GetDefaultS(lVector), 3);
        double const lVisibility = lNode.GetDefaultVisibility();
        lFaults.Finite(lWhere, "visibility", &lVisibility, 1);
        if (KVynNodeAttribute* lAttribute = lNode.GetNodeAttribute()) {
            // The attribute has to point back at the node that holds it. An attribute shared by
            // two nodes can name only one of them and is reported at the other.
            if (lAttribute->GetNode() != &lNode) lFaults.Add(lWhere, "attribute names another node");
            // The points and deformers are checked for any geometry. In between, a mesh or NURBS
            // gets its own check, which includes its layers; any other kind, such as a patch, gets
            // the layer check with no polygons.
            if (KVynGeometry* lGeometry = lNode.GetGeometry()) {
                CheckPoints(lFaults, lWhere, *lGeometry);
                if (KVynMesh* lMesh = lNode.GetMesh())
                    CheckMesh(lFaults, lWhere, *lMesh, pStrictIndexes);
                else if (KVynNurb* lNurb = lNode.GetNurb())
                    CheckNurb(lFaults, lWhere, *lNurb, pStrictIndexes);
                else
                    CheckLayers(lFaults, lWhere, *lGeometry, 0, 0, pStrictIndexes);
                CheckDeformers(lFaults, lWhere, *lGeometry, lTree);
            }
        }
        // Placed outside the attribute test, as a node without an attribute can still have
        // animated channels.
        CheckCurves(lFaults, lWhere, lNode);
    }

    std::vector<KVynMaterial*> lMaterials;
    std::vector<KVynTexture*> lTextures;
    // Includes surfaces found only in layers, so their values and curves are checked as well, each
    // surface once.
    CollectSurfaces(pScene, lNodes, lMaterials, lTextures);
    for (KVynMaterial* lMaterial : lMaterials) {
        std::string const lWhere = std::string("material ") + Name(*lMaterial);
        KVynColor const lColors[4] = {lMaterial->GetAmbient(), lMaterial->GetDiffuse(), lMaterial->GetSpecular(),
                                      lMaterial->GetEmissive()};
        for (KVynColor const& c : lColors) {
            double const lValues[4] = {c.mRed, c.mGreen, c.mBlue, c.mAlpha};
            lFaults.Finite(lWhere, "colour", lValues, 4);
        }
        double const lValues[3] = {lMaterial->GetOpacity(), lMaterial->GetShininess(),
                                   lMaterial->GetReflectivity()};
        lFaults.Finite(lWhere, "value", lValues, 3);
        CheckCurves(lFaults, lWhere, *lMaterial);
    }
    for (KVynTexture* lTexture : lTextures) {
        std::string const lWhere = std::string("texture ") + Name(*lTexture);
        // All eight values share the label "value", and Finite stops at the first bad one, so a
        // message says which texture is broken but not which of its numbers.
        double const lValues[8] = {lTexture->GetDefaultAlpha(), lTexture->GetTranslationU(),
                                   lTexture->GetTranslationV(), lTexture->GetRotationU(),
                                   lTexture->GetRotationV(),    lTexture->GetRotationW(),
                                   lTexture->GetScaleU(),       lTexture->GetScaleV()};
        lFaults.Finite(lWhere, "value", lValues, 8);
        CheckCurves(lFaults, lWhere, *lTexture);
    }
    for (int p = 0; p < pScene.GetPoseCount(); ++p) {
        KVynPose* lPose = pScene.GetPose(p);
        if (!lPose) continue;
        std::string const lWhere = std::string("pose ") + Name(*lPose);
        for (int e = 0; e < lPose->GetCount(); ++e)
            lFaults.Finite(lWhere, "matrix", static_cast<double const*>(lPose->GetMatrix(e)), 16);
    }
    // Returns a copy of the gathered text, which is empty when no check added anything.
    return lFaults.Text();
}

// The lenient form: layer indexes of -1 are accepted as "none".
inline std::string CheckScene(vynsdk_400::KVynScene& pScene) { return CheckScene(pScene, false); }

}  // namespace vyntest
