// Skin links (version 5), skin and cluster deformers (version 6) and blend
// shapes (both layouts).
#include <vector>

#include "attributes/kvyndeformer.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynshape.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "object/kproperty.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

namespace {

// "Additive" 1, "Total1" 2, letter case ignored; every other word 0.
int32_t LinkModeFromWord(char const* pWord) {
    // A null word is compared as "", so it gives 0 like an unknown word: "total1" gives 2, "Total"
    // gives 0.
    KString lWord(pWord ? pWord : "");
    if (lWord.CompareNoCase("Additive") == 0) return KVynLink::eAdditive;
    if (lWord.CompareNoCase("Total1") == 0) return KVynLink::eTotal1;
    return KVynLink::eNormalize;
}

// Sixteen doubles, row after row; false, the matrix untouched, when the
// field is absent.
bool ReadMatrix(IVynObject& pObject, char const* pField, double (&pValues)[16]) {
    if (!pObject.FieldReadBegin(pField)) return false;
    // Once the field opens all sixteen entries are overwritten, so a caller that gets true never
    // sees a mix of old and new values.
    for (double& lValue : pValues) lValue = pObject.FieldReadD();
    pObject.FieldReadEnd();
    return true;
}

// Overload for the affine type. The inner call passes a double[16], which selects the array
// overload above, so this does not call itself.
bool ReadMatrix(IVynObject& pObject, char const* pField, KVynXMatrix& pMatrix) {
    double lValues[16];
    if (!ReadMatrix(pObject, pField, lValues)) return false;
    KgeAMatrix& lOut = pMatrix;
    // Value i goes to row i / 4, column i % 4: value 13 lands in m[3][1], in the last row, where
    // row vectors carry their translation.
    for (int i = 0; i < 16; ++i) lOut.m[i / 4][i % 4] = lValues[i];
    return true;
}

bool ReadMatrix(IVynObject& pObject, char const* pField, KVynMatrix& pMatrix) {
    double lValues[16];
    if (!ReadMatrix(pObject, pField, lValues)) return false;
    // Same row-major order as the KVynXMatrix overload, but through Set, with the row first.
    for (int i = 0; i < 16; ++i) pMatrix.Set(i / 4, i % 4, lValues[i]);
    return true;
}

// The matrix rebuilt from its translation, rotation and signed scaling.
KVynMatrix Normalized(KVynMatrix const& pMatrix) {
    KVynXMatrix lAffine;
    KgeAMatrix& lOut = lAffine;
    // The copy is needed because translation, rotation and scaling are extracted by the affine
    // type. Whatever those three cannot express, such as shear, is not in the result.
    for (int i = 0; i < 16; ++i) lOut.m[i / 4][i % 4] = pMatrix.Get(i / 4, i % 4);
    return KVynMatrix(lAffine.GetT(), lAffine.GetR(), lAffine.GetS());
}

// pFirst applied first, then pThen (points are row vectors).
KVynMatrix ThenApply(KVynMatrix const& pFirst, KVynMatrix const& pThen) { return pThen * pFirst; }
KVynXMatrix ThenApply(KVynXMatrix const& pFirst, KVynXMatrix const& pThen) { return pThen * pFirst; }

// "UserData": two strings.
bool ReadUserData(IVynObject& pObject, KString& pID, KString& pData) {
    // Both strings stay as the caller had them when the field is absent. The ID must be read
    // before the data, since each read moves on to the next value.
    if (!pObject.FieldReadBegin("UserData")) return false;
    pID = pObject.FieldReadC();
    pData = pObject.FieldReadC();
    pObject.FieldReadEnd();
    return true;
}

// The ints of "Indexes" and as many "Weights" as there are indexes (zero
// for the ones the file leaves out).
void ReadIndexesAndWeights(IVynObject& pObject, std::vector<int>& pIndexes, std::vector<double>& pWeights) {
    pIndexes.clear();
    pWeights.clear();
    if (pObject.FieldReadBegin("Indexes")) {
        int const lCount = pObject.FieldReadGetCount();
        if (lCount > 0) pIndexes.reserve(static_cast<size_t>(lCount));
        for (int i = 0; i < lCount; ++i) pIndexes.push_back(pObject.FieldReadI());
        pObject.FieldReadEnd();
    }
    // Sized and zeroed before the weights are read, so both vectors always leave with the same
    // length and callers can walk them with one counter. Three indexes with weights 0.5 and 0.25
    // give 0.5, 0.25, 0.
    pWeights.assign(pIndexes.size(), 0.0);
    if (!pIndexes.empty() && pObject.FieldReadBegin("Weights")) {
        // A negative count is turned into 0 before the cast, which would otherwise make it a huge
        // size_t.
        size_t lCount = static_cast<size_t>(pObject.FieldReadGetCount() > 0 ? pObject.FieldReadGetCount() : 0);
        // Weights beyond the last index are left unread, which keeps the writes below inside
        // pWeights.
        if (lCount > pWeights.size()) lCount = pWeights.size();
        for (size_t i = 0; i < lCount; ++i) pWeights[i] = pObject.FieldReadD();
        pObject.FieldReadEnd();
    }
}

// All the doubles of a field; empty when it is absent.
void ReadAllDoubles(IVynObject& pObject, char const* pField, std::vector<double>& pValues) {
    // Cleared before the field is looked for, so a vector used for an earlier field keeps none of
    // its values.
    pValues.clear();
    if (!pObject.FieldReadBegin(pField)) return;
    int const lCount = pObject.FieldReadGetCount();
    if (lCount > 0) pValues.reserve(static_cast<size_t>(lCount));
    for (int i = 0; i < lCount; ++i) pValues.push_back(pObject.FieldReadD());
    pObject.FieldReadEnd();
}

// Adds offset triple k to pArray[pIndexes[k]] wherever that index names an
// item; triples without an index, or whose index is out of range, are
// skipped.
void AddOffsets(std::vector<double> const& pOffsets, std::vector<int> const& pIndexes, KVynVector4* pArray,
                int pCount) {
    // Whole triples only: seven doubles make two triples and the seventh is ignored.
    size_t const lTriples = pOffsets.size() / 3;
    for (size_t k = 0; k < lTriples && k < pIndexes.size(); ++k) {
        int const lIndex = pIndexes[k];
        if (lIndex < 0 || lIndex >= pCount) continue;
        KVynVector4& lItem = pArray[lIndex];
        // Offsets accumulate, so an index listed twice receives both of its triples. The fourth
        // component is left alone.
        lItem[0] += pOffsets[3 * k];
        lItem[1] += pOffsets[3 * k + 1];
        lItem[2] += pOffsets[3 * k + 2];
    }
}

}  // namespace

// Reads one version-5 link from the field mObject stands on. The linked node is kept by name only;
// ResolveLinks turns the names into nodes later.
bool KVynReaderVyn::ReadKVynLink(KVynLink& pLink) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    // The name is a value of the field itself, so it is read before the block is opened. Without a
    // block the link keeps this name and true is still returned.
    pLink.SetLinkName(lObject.FieldReadC());
    KVynReadBlock lBlock(lObject);
    if (!lBlock.IsOpen()) return true;

    // A missing "Mode" reads as "" and so becomes eNormalize.
    pLink.SetLinkMode(static_cast<KVynLink::ELinkMode>(LinkModeFromWord(lObject.FieldReadC("Mode", ""))));
    KString lID, lData;
    if (ReadUserData(lObject, lID, lData)) pLink.SetUserData(lID, lData);
    std::vector<int> lIndexes;
    std::vector<double> lWeights;
    ReadIndexesAndWeights(lObject, lIndexes, lWeights);
    // Index and weight go in as a pair, so a refused (negative) index never
    // shifts the weights of the ones after it.
    for (size_t i = 0; i < lIndexes.size(); ++i) pLink.AddControlPointIndex(lIndexes[i], lWeights[i]);

    KVynXMatrix lTransform;
    // The result is not tested: without the field the link gets the matrix as constructed.
    ReadMatrix(lObject, "Transform", lTransform);
    pLink.SetTransformMatrix(lTransform);
    KVynXMatrix lLinkMatrix;
    if (ReadMatrix(lObject, "TransformLink", lLinkMatrix)) {
        pLink.SetTransformLinkMatrix(lLinkMatrix);
    } else {
        // No translation, no rotation and unit scaling: the link matrix then changes nothing in
        // the products below.
        pLink.SetTransformLinkT(KVynVector4(0.0, 0.0, 0.0, 1.0));
        pLink.SetTransformLinkR(KVynVector4(0.0, 0.0, 0.0, 1.0));
        pLink.SetTransformLinkS(KVynVector4(1.0, 1.0, 1.0, 1.0));
    }
    // Both matrices are read back from the link, so the product uses the same source whether the
    // link matrix came from the file or from the defaults.
    KVynXMatrix lStored, lStoredLink;
    pLink.GetTransformMatrix(lStored);
    pLink.GetTransformLinkMatrix(lStoredLink);
    // The order matters. If "Transform" moves by 1 along x and the link scales by 2, the point x =
    // 1 goes to 2 and then to 4; the other way round it would end at 3. The product replaces the
    // stored transform, so this step must run once per link.
    KVynXMatrix lProduct = ThenApply(lStored, lStoredLink);
    pLink.SetTransformMatrix(lProduct);

    // Emptied first, so that without the field ResolveLinks sees an empty name and skips the
    // lookup.
    pLink.SetAssociateModelName("");
    if (lObject.FieldReadBegin("AssociateModel")) {
        pLink.SetAssociateModelName(lObject.FieldReadC());
        {
            // The braces end this block object before FieldReadEnd leaves the field that contains
            // it.
            KVynReadBlock lAssociateBlock(lObject);
            KVynXMatrix lAssociate;
            // This "Transform" is the one inside the associate model's block, not the link's own
            // read above.
            if (lAssociateBlock.IsOpen() && ReadMatrix(lObject, "Transform", lAssociate)) {
                pLink.SetTransformAssociateModelMatrix(lAssociate);
                pLink.GetTransformAssociateModelMatrix(lStored);
                // lStored now holds the associate matrix, while lStoredLink is still the link's,
                // so the associate matrix is combined with the link in the same order as the main
                // one.
                lProduct = ThenApply(lStored, lStoredLink);
                pLink.SetTransformAssociateModelMatrix(lProduct);
            }
        }
        lObject.FieldReadEnd();
    }
    KVynXMatrix lParent;
    // Stored as read, without the link matrix multiplied in.
    if (ReadMatrix(lObject, "TransformParent", lParent)) pLink.SetTransformParentMatrix(lParent);
    return true;
}

// Reads a version-6 deformer. Flag and properties are read for every type; the type name then
// decides the rest. A skin adds only its accuracy, a cluster the influences and matrices, and
// other types stop after the properties.
bool KVynReaderVyn::ReadKVynDeformer(KVynDeformer& pDeformer) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    lObject.FieldReadI("Version", 100);
    pDeformer.SetMultiLayer(lObject.FieldReadI("MultiLayer", 0) != 0);
    KArrayTemplate<KProperty*> lList;
    pDeformer.FillPropertyList(&lList);
    lObject.FieldReadPropertiesList(lList, pDeformer.GetPropertyHandler());

    KString const lType = pDeformer.GetTypeName();
    if (lType.CompareNoCase("Skin") == 0) {
        if (lObject.FieldReadBegin("Link_DeformAcuracy")) {
            pDeformer.SetLinkDeformAccuracy(lObject.FieldReadD());
            lObject.FieldReadEnd();
        }
        return true;
    }
    if (lType.CompareNoCase("Cluster") != 0) return true;

    pDeformer.SetLinkMode(KVynLink::eNormalize);
    pDeformer.SetLinkMode(LinkModeFromWord(lObject.FieldReadC("Mode", "")));
    KString lID, lData;
    if (ReadUserData(lObject, lID, lData)) pDeformer.SetUserData(lID, lData);
    std::vector<int> lIndexes;
    std::vector<double> lWeights;
    ReadIndexesAndWeights(lObject, lIndexes, lWeights);
    // The count is set before the array pointers are fetched, and the copy is skipped if it is
    // refused. Index i and weight i belong together.
    if (pDeformer.SetControlPointIndicesCount(static_cast<int>(lIndexes.size()))) {
        int* lIndexArray = pDeformer.GetControlPointIndices();
        double* lWeightArray = pDeformer.GetControlPointWeights();
        for (size_t i = 0; i < lIndexes.size(); ++i) {
            lIndexArray[i] = lIndexes[i];
            lWeightArray[i] = lWeights[i];
        }
    }

    KVynMatrix lTransform, lLink;
    ReadMatrix(lObject, "Transform", lTransform);
    ReadMatrix(lObject, "TransformLink", lLink);
    // Computed once because both the cluster's transform and the associate model's are combined
    // with it.
    KVynMatrix const lLinkNormal = Normalized(lLink);
    pDeformer.SetTransform(ThenApply(Normalized(lTransform), lLinkNormal));
    // The link matrix is stored as read; its normalized form serves only in the products.
    pDeformer.SetTransformLink(lLink);
    if (lObject.FieldReadBegin("AssociateModel")) {
        {
            KVynReadBlock lAssociateBlock(lObject);
            KVynMatrix lAssociate;
            if (lAssociateBlock.IsOpen() && ReadMatrix(lObject, "Transform", lAssociate)) {
                pDeformer.SetTransformAssociateModel(ThenApply(Normalized(lAssociate), lLinkNormal));
            }
        }
        lObject.FieldReadEnd();
    }
    KVynMatrix lParent;
    if (ReadMatrix(lObject, "TransformParent", lParent)) pDeformer.SetTransformParent(lParent);
    return true;
}

// The file holds a shape as offsets from pGeometry, but the shape stores full positions and
// normals. The geometry's control points and normals must therefore be in place before this call.
bool KVynReaderVyn::ReadKVynShape(KVynShape& pShape, KVynGeometry& pGeometry) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    KVynReadBlock lBlock(lObject);
    if (!lBlock.IsOpen()) return true;

    std::vector<int> lIndexes;
    if (lObject.FieldReadBegin("Indexes")) {
        int const lCount = lObject.FieldReadGetCount();
        if (lCount > 0) lIndexes.reserve(static_cast<size_t>(lCount));
        for (int i = 0; i < lCount; ++i) lIndexes.push_back(lObject.FieldReadI());
        lObject.FieldReadEnd();
    }
    std::vector<double> lOffsets;
    // Tested here because ReadAllDoubles gives an empty vector both for an absent and for an empty
    // field. When absent, the shape's points are not touched; when empty, they become a plain copy
    // of the geometry's.
    if (lObject.FieldGetInstanceCount("Vertices") > 0) {
        ReadAllDoubles(lObject, "Vertices", lOffsets);
        int const lCount = pGeometry.GetControlPointsCount();
        pShape.InitControlPoints(lCount);
        KVynVector4* lPoints = pShape.GetControlPoints();
        KVynVector4 const* lSource = pGeometry.GetControlPoints();
        // Every point starts at its base position, so those not indexed stay there. With base
        // point 4 at (1, 2, 3), index 4 and offset (0, 0.5, 0), the shape's point 4 is (1, 2.5,
        // 3).
        for (int i = 0; i < lCount; ++i) lPoints[i] = lSource[i];
        AddOffsets(lOffsets, lIndexes, lPoints, lCount);
    }

    if (pGeometry.GetAttributeType() == KVynNodeAttribute::eMesh) {
        // A new shape has no layer to hold the normals, so layer 0 is made on demand.
        if (pShape.GetLayerCount() == 0) pShape.CreateLayer();
        KVynLayer* lLayer = pShape.GetLayer(0);
        if (lLayer) {
            KVynLayerElementNormal* lNormals = lLayer->GetNormals();
            if (!lNormals) {
                lNormals = new KVynLayerElementNormal;
                lLayer->SetNormals(lNormals);
            }
            // With one directly stored normal per control point, the index list used for the
            // vertices also picks the normals.
            lNormals->mappingMode = KVynLayerElement::kByVertice;
            lNormals->referenceMode = KVynLayerElement::kDirect;
            KVynLayer* lSourceLayer = pGeometry.GetLayer(0);
            KVynLayerElementNormal* lSource = lSourceLayer ? lSourceLayer->GetNormals() : nullptr;
            if (lSource) {
                lNormals->directArray = lSource->directArray;
            } else {
                // Without base normals there is nothing to offset: the count below is 0 and
                // "Normals" is not read.
                lNormals->directArray.Clear();
            }
            int const lCount = lNormals->directArray.GetCount();
            if (lCount > 0 && lObject.FieldGetInstanceCount("Normals") > 0) {
                ReadAllDoubles(lObject, "Normals", lOffsets);
                // The limit is the number of normals, not of control points, so an index valid for
                // a point is still skipped when no normal has that position.
                AddOffsets(lOffsets, lIndexes, lNormals->directArray.GetArray(), lCount);
            }
        }
    }
    return true;
}

}  // namespace vynsdk_400
