// A list of nodes, DAG paths (with an optional component) and plugs.
#pragma once

#include <vector>

#include "vesk/mdagpath.h"
#include "vesk/mobject.h"
#include "vesk/mplug.h"
#include "vesk/mstring.h"

class MSelectionList {
public:
    enum MergeStrategy { kMergeNormal = 0, kXORWithList = 1, kRemoveFromList = 2 };

    MSelectionList() = default;
    // Adds what the name names: a node ("a", "|a|b", "ns:a"), a plug
    // ("a.translateX", "a.worldMatrix[0]") or a component ("a.vtx[0:2]").
    // kNotFound when nothing matches, kInvalidParameter when the name is
    // ambiguous or malformed.
    MStatus add(const MString& pName, bool pSearchChildNamespaces = false);
    MStatus add(const MObject& pNode, bool pMergeWithExisting = false);
    MStatus add(const MDagPath& pPath, const MObject& pComponent = MObject::kNullObj, bool pMergeWithExisting = false);
    MStatus add(const MPlug& pPlug, bool pMergeWithExisting = true);
    unsigned length(MStatus* pStatus = nullptr) const { if (pStatus) *pStatus = MStatus::kSuccess; return static_cast<unsigned>(mItems.size()); }
    bool isEmpty() const { return mItems.empty(); }
    MStatus getDependNode(unsigned pIndex, MObject& pNode) const;
    MStatus getDagPath(unsigned pIndex, MDagPath& pPath, MObject& pComponent) const;
    MStatus getDagPath(unsigned pIndex, MDagPath& pPath) const;
    MStatus getPlug(unsigned pIndex, MPlug& pPlug) const;
    MStatus getSelectionStrings(std::vector<MString>& pNames) const;
    bool hasItem(const MObject& pNode) const;
    bool hasItem(const MDagPath& pPath, const MObject& pComponent = MObject::kNullObj) const;
    MStatus remove(unsigned pIndex);
    MStatus clear() { mItems.clear(); return MStatus::kSuccess; }

    struct Item {
        enum Kind : uint8_t { kNode, kPath, kPlug } kind = kNode;
        MObject node;
        MDagPath path;
        MObject component;
        MPlug plug;
    };
    const std::vector<Item>& items() const { return mItems; }

private:
    std::vector<Item> mItems;
};
