// Function set of DAG nodes. Attached through a path it answers for that
// instance; attached through the node, for its first path.
#pragma once

#include "vesk/mdagpath.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mmatrix.h"

class MFnDagNode : public MFnDependencyNode {
public:
    static const unsigned kNextPos = 0xFFFFFFFFu;

    MFnDagNode() = default;
    MFnDagNode(const MObject& pNode, MStatus* pStatus = nullptr);
    MFnDagNode(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kDagNode; }
    MStatus setObject(const MObject& pObject) override;
    MStatus setObject(const MDagPath& pPath);

    // Creates a DAG node under the parent (the world when null). A shape
    // made without a parent gets a new transform as parent, named as asked
    // (or by default); the shape is named after it with "Shape", and the
    // transform is answered.
    MObject create(const MString& pTypeName, const MObject& pParent = MObject::kNullObj, MStatus* pStatus = nullptr);
    MObject create(const MString& pTypeName, const MString& pName, const MObject& pParent = MObject::kNullObj, MStatus* pStatus = nullptr);

    unsigned parentCount(MStatus* pStatus = nullptr) const;
    MObject parent(unsigned pIndex, MStatus* pStatus = nullptr) const;
    unsigned childCount(MStatus* pStatus = nullptr) const;
    MObject child(unsigned pIndex, MStatus* pStatus = nullptr) const;
    // Moves the child here (keepExistingParents false) or adds this node as
    // one more parent, making an instance. A name taken among the new
    // siblings is changed by the name rule.
    MStatus addChild(MObject& pChild, unsigned pIndex = kNextPos, bool pKeepExistingParents = false);
    // Removes the child from this parent; a child left without parent goes
    // under the world.
    MStatus removeChild(MObject& pChild);
    MStatus removeChildAt(unsigned pIndex);
    bool hasChild(const MObject& pNode, MStatus* pStatus = nullptr) const;
    bool hasParent(const MObject& pNode, MStatus* pStatus = nullptr) const;
    bool isChildOf(const MObject& pNode, MStatus* pStatus = nullptr) const;
    bool isParentOf(const MObject& pNode, MStatus* pStatus = nullptr) const;
    bool isInstanced(bool pIndirect = true, MStatus* pStatus = nullptr) const;
    unsigned instanceCount(bool pTotal, MStatus* pStatus = nullptr) const;

    MString fullPathName(MStatus* pStatus = nullptr) const;
    MString partialPathName(MStatus* pStatus = nullptr) const;
    MStatus getPath(MDagPath& pPath) const;
    MDagPath dagPath(MStatus* pStatus = nullptr) const;
    MStatus getAllPaths(MDagPathArray& pPaths) const;
    // The node's local matrix.
    MMatrix transformationMatrix(MStatus* pStatus = nullptr) const;
    // The sets the instance belongs to, in the order it joined them, with
    // the component held in each (null for the whole object); with
    // pRenderableSetsOnly only shading groups. Defined in mfnset.cpp.
    MStatus getConnectedSetsAndMembers(unsigned pInstance, MObjectArray& pSets, MObjectArray& pComponents, bool pRenderableSetsOnly) const;

protected:
    MDagPath mPath;  // empty unless attached through a path or created here
};
