// KVynGeometry: the base of the surface kinds (mesh, NURBS, patch). Beside
// the layers it holds the skin links, the blend-shape targets with their
// channels, and a pivot that ApplyPivot bakes into the control points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "attributes/kvynlayercontainer.h"
#include "kernel/base/kerror.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/strings/kstring.h"

class KFCurve;
class KFCurveNode;

namespace vynsdk_400 {

class KVynLink;
class KVynShape;
class KVynTakeNode;

class KVynGeometry : public KVynLayerContainer {
public:
    enum EError {
        eParameterOutOfRange = 0,
        eParameterIsNull,
        eMaterialNotFound,
        eMaterialAlreadyAdded,
        eTextureNotFound,
        eTextureAlreadyAdded,
        eShapeAlreadyAdded,
        eShapeNameIsInvalid,
        eShapeNameIsAlreadyUsed,
        eNoShapeCurveFound,
        eErrorCount
    };
    enum ESurfaceMode : int32_t { eRaw = 0, eLowNoNormals, eLow, eHighNoNormals, eHigh };

    explicit KVynGeometry(KVynSdkManager& pManager);
    // Links and shapes are destroyed through the manager.
    ~KVynGeometry() override;

    void SetNode(KVynNode& pNode) override;
    void UnsetNode() override;
    bool AddChannels(KVynTakeNode* pTakeNode) override;
    bool RemoveChannels(KVynTakeNode* pTakeNode) override;
    KString GetTypeName() override;
    KStringList GetTypeFlags() override;

    // The container's operations with the error id set on failure: a null
    // object gives 1 and a layer index out of reach 0; otherwise AddTexture
    // 5, GetTexture 0, GetTextureIndex 4, AddMaterial 3, GetMaterial 0,
    // GetMaterialIndex 2.
    int AddTexture(KVynTexture* pTexture, unsigned int pLayerIndex) override;
    KVynTexture* GetTexture(int pIndex, unsigned int pLayerIndex) override;
    int GetTextureIndex(char const* pName, unsigned int pLayerIndex) override;
    int AddMaterial(KVynMaterial* pMaterial, unsigned int pLayerIndex) override;
    KVynMaterial* GetMaterial(int pIndex, unsigned int pLayerIndex) override;
    int GetMaterialIndex(char const* pName, unsigned int pLayerIndex) override;

    // ---- Links (owned; destroyed through the manager)
    int GetLinkCount() const { return mDeform ? mDeform->mLinks.GetCount() : 0; }
    KVynLink* GetLink(int pIndex);
    // Appends without a duplicate check; the geometry owns it from then on.
    int AddLink(KVynLink* pLink);
    // Out of the list, not destroyed.
    KVynLink* RemoveLink(int pIndex);
    void ClearLink();
    void CopyLinks(KVynGeometry* pSource);

    // ---- Shapes
    int GetShapeCount() const { return mDeform ? mDeform->mShapes.GetCount() : 0; }
    KVynShape* GetShape(int pIndex);
    // Null when out of range.
    char const* GetShapeName(int pIndex);
    // The new index, or -1 with the error set (null shape, shape already
    // added, empty or used name). The name is trimmed.
    int AddShape(KVynShape* pShape, char const* pName);
    // Channels removed, entity uses released, list emptied; the shapes are
    // not destroyed.
    void ClearShape();
    void CopyShapes(KVynGeometry* pSource);
    // The root's direct child named like the shape, with a curve.
    bool AddShapeChannel(KVynTakeNode* pTakeNode, int pIndex);
    bool RemoveShapeChannel(KVynTakeNode* pTakeNode, int pIndex);
    KFCurveNode* GetShapeCurveNode(KVynTakeNode* pTakeNode, int pIndex);
    // The curve of shape pIndex in the take node, or null (error 9 when the
    // channel or its curve is missing).
    KFCurve* GetShapeChannel(KVynTakeNode* pTakeNode, int pIndex);
    // The default value of the shape's curve in the node's default take;
    // nothing (0.0) when detached.
    void SetDefaultShape(int pIndex, double pValue);
    double GetDefaultShape(int pIndex);
    // The animatable "Shape" property of that name on the node's handler,
    // when attached and not there yet.
    void CreateShapeChannelProperties(KString& pName);

    // ---- Version-5 channel names
    // "Shape %02d (Shape)" with pIndex + 1; empty for a negative index.
    static KString CreateShapeChannelName(int pIndex);
    // The name without trailing white space, " (Shape)" appended unless it
    // already ends so.
    static KString CreateShapeChannelName(KString pName);
    // Renames the shape channels of a take to their version-5 names, and
    // back. The names are recorded by the first take converted and reused
    // by every later take of the same conversion, so a revert brings the
    // version-6 names back for all takes.
    void ConvertShapeNamesToV5Format(KVynTakeNode* pTakeNode);
    void ConvertShapeNamesToV5Format(KVynTakeNode* pTakeNode, int pIndex);
    void RevertShapeNamesToV6Format(KVynTakeNode* pTakeNode);
    void RevertShapeNamesToV6Format(KVynTakeNode* pTakeNode, int pIndex);
    void ClearTemporaryShapeNames();
    // NURBS and patches only: moves the animation of a channel that still
    // carries a version-5 name into the channel named like the shape.
    void CleanShapeChannels(KVynTakeNode* pTakeNode);
    void CleanShapeChannel(KVynTakeNode* pTakeNode, int pIndex);

    // ---- Pivot
    void PivotInit() { mPivot.reset(); }
    KVynXMatrix& GetPivot(KVynXMatrix& pMatrix) const;
    void SetPivot(KVynXMatrix& pMatrix);
    void CopyPivot(KVynGeometry* pSource);
    // Bakes the pivot into the control points and layer 0's normals; the
    // pivot itself stays.
    void ApplyPivot();

    // Layers, control points, links, shapes and pivot; node and entity stay.
    KVynGeometry& operator=(KVynGeometry& pSource);

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

protected:
    void DestroyLinks();
    void DestroyShapes();
    // Code that renames shape names in place calls this, so that the name
    // look-up of AddShape is rebuilt.
    void ShapeNamesChanged() {
        if (mDeform) mDeform->mShapeNameIndexValid = false;
    }
    // Empty lists when the geometry has neither links nor shapes.
    KArrayTemplate<KVynLink*> const& Links() const;
    KArrayTemplate<KVynShape*> const& Shapes() const;

    KError mError;

private:
    KVynGeometry(KVynGeometry const&) = delete;
    // RemoveShapeChannel for every shape, in one pass.
    void RemoveAllShapeChannels(KVynTakeNode* pTakeNode);
    // Shapes [pFirst, pLast) of one take, each walk over the root's
    // children done once for the whole range.
    void ConvertShapeRange(KVynTakeNode* pTakeNode, int pFirst, int pLast);
    void RevertShapeRange(KVynTakeNode* pTakeNode, int pFirst, int pLast);
    void CleanShapeRange(KVynTakeNode* pTakeNode, int pFirst, int pLast);
    // The version-5 record of shape pIndex for the current conversion,
    // made (or made afresh) when the shape no longer carries its recorded
    // version-5 name.
    void RecordV5Names(int pIndex);
    bool HasV5Record(int pIndex) const;
    // Position of a shape name, or -1.
    int FindShapeName(KString const& pName);
    void ForgetShapeLookups();

    // Skin links and blend shapes: most surfaces have neither, so they are
    // held apart, made with the first link or shape.
    struct Deformers {
        KArrayTemplate<KVynLink*> mLinks;
        KArrayTemplate<KVynShape*> mShapes;
        KArrayTemplate<KString*> mShapeNames;
        // Names recorded while the shape channels carry their version-5 names.
        KArrayTemplate<KString*> mSavedV6ShapeNames;
        KArrayTemplate<KString*> mV5ShapeNames;
        KArrayTemplate<KString*> mV5ChannelNames;
        // Hashed duplicate checks of AddShape, so N adds stay linear.
        std::unordered_set<KVynShape const*> mShapeSet;
        std::unordered_map<std::string, int> mShapeNameIndex;
        bool mShapeNameIndexValid = true;
    };
    Deformers& Deform();
    int ShapeNameCount() const { return mDeform ? mDeform->mShapeNames.GetCount() : 0; }

    std::unique_ptr<Deformers> mDeform;
    // Null for the identity, which almost every surface keeps.
    std::unique_ptr<KVynXMatrix> mPivot;
};

}  // namespace vynsdk_400
