// Function set of every node. Name-giving calls keep to the host's name
// rule: characters other than letters, digits, "_" and the ":" of an
// existing namespace become "_", a taken name gets the next free number,
// and the call answers the name the node got.
#pragma once

#include "vesk/mfnbase.h"
#include "vesk/mplug.h"
#include "vesk/mstring.h"

class MFnDependencyNode : public MFnBase {
public:
    enum MAttrClass { kInvalidAttr = 0, kNormalAttr = 1, kLocalDynamicAttr = 2, kGlobalDynamicAttr = 3 };

    MFnDependencyNode() = default;
    MFnDependencyNode(const MObject& pNode, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kDependencyNode; }

    // Creates a node of a kind outside the DAG (DAG kinds: MFnDagNode).
    MObject create(const MString& pTypeName, MStatus* pStatus = nullptr);
    MObject create(const MString& pTypeName, const MString& pName, MStatus* pStatus = nullptr);

    MString name(MStatus* pStatus = nullptr) const;
    MString setName(const MString& pName, bool pCreateNamespace = false, MStatus* pStatus = nullptr);
    MString typeName(MStatus* pStatus = nullptr) const;
    MTypeId typeId(MStatus* pStatus = nullptr) const;
    // The namespace part of the name ("" for the root namespace).
    MString parentNamespace(MStatus* pStatus = nullptr) const;

    // Attributes in index order: the kind's own first, then the dynamic ones
    // in the order they were added; a compound comes before its children.
    unsigned attributeCount(MStatus* pStatus = nullptr) const;
    MObject attribute(unsigned pIndex, MStatus* pStatus = nullptr) const;
    MObject attribute(const MString& pName, MStatus* pStatus = nullptr) const;
    bool hasAttribute(const MString& pName, MStatus* pStatus = nullptr) const;
    MAttrClass attributeClass(const MObject& pAttribute, MStatus* pStatus = nullptr) const;
    // Long or short attribute name; kNotFound when the node has none.
    MPlug findPlug(const MString& pName, MStatus* pStatus = nullptr) const;
    MPlug findPlug(const MString& pName, bool pWantNetworkedPlug, MStatus* pStatus = nullptr) const;
    MPlug findPlug(const MObject& pAttribute, MStatus* pStatus = nullptr) const;
    MPlug findPlug(const MObject& pAttribute, bool pWantNetworkedPlug, MStatus* pStatus = nullptr) const;
    // A name already used on the node (long or short) fails with
    // kInvalidParameter.
    MStatus addAttribute(const MObject& pAttribute, MAttrClass pClass = kLocalDynamicAttr);
    MStatus removeAttribute(const MObject& pAttribute, MAttrClass pClass = kLocalDynamicAttr);
    // Plugs of this node that have a connection.
    MStatus getConnections(MPlugArray& pPlugs) const;

protected:
    uint32_t NodeId(MStatus* pStatus) const;
};
