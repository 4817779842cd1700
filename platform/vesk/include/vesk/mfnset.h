// Function set of object sets and shading groups. A set holds whole DAG
// objects (one instance each) and, in shading groups, mesh polygons; a
// shading group's members belong to no other shading group (putting a
// member or polygon in one takes it out of the others).
#pragma once

#include "vesk/mdagpath.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mselectionlist.h"

class MFnSet : public MFnDependencyNode {
public:
    // Shading groups answer kRenderableOnly, other sets kNone.
    enum Restriction { kNone = 0, kVerticesOnly = 1, kEdgesOnly = 2, kFacetsOnly = 3, kEditPointsOnly = 4, kRenderableOnly = 5 };

    MFnSet() = default;
    MFnSet(const MObject& pObject, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kSet; }

    // A new set ("objectSet1"), or a shading group ("shadingEngine1") for
    // kRenderableOnly, holding the list's DAG items; other restrictions
    // are refused.
    MObject create(const MSelectionList& pMembers, Restriction pRestriction = kNone, MStatus* pStatus = nullptr);
    Restriction restriction(MStatus* pStatus = nullptr) const;
    // Whole members as paths; a mesh with only some polygons in the group
    // as its path with a polygon component. pFlatten is accepted: sets do
    // not hold sets here.
    MStatus getMembers(MSelectionList& pMembers, bool pFlatten) const;
    // Whether the path's instance is a whole member, or (shading groups)
    // holds at least one polygon in the set.
    bool isMember(const MDagPath& pPath, MStatus* pStatus = nullptr) const;
    // Adds the path's instance whole; a shading group takes renderable
    // shapes only (a transform stands for its direct shapes).
    MStatus addMember(const MDagPath& pPath);
    MStatus addMembers(const MSelectionList& pMembers);
    MStatus removeMember(const MDagPath& pPath);
    MStatus clear();
};
