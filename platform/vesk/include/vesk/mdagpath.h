// A path from the world down to one DAG node (one instance of it). Paths
// share their upper part, so copying one costs the same at any depth.
#pragma once

#include <vector>

#include "vesk/mfn.h"
#include "vesk/mmatrix.h"
#include "vesk/mobject.h"
#include "vesk/mstring.h"

namespace vesk {
namespace detail {
struct PathLink;
}
}  // namespace vesk

class MDagPath {
public:
    MDagPath() = default;
    MDagPath(const MDagPath& p);
    MDagPath& operator=(const MDagPath& p);
    ~MDagPath();

    // The first path to the node, following first parents.
    static MStatus getAPathTo(const MObject& pNode, MDagPath& pPath);
    static MStatus getAllPathsTo(const MObject& pNode, std::vector<MDagPath>& pPaths);

    // The nodes along the path exist and are still parent and child.
    bool isValid(MStatus* pStatus = nullptr) const;
    MObject node(MStatus* pStatus = nullptr) const;
    // The node when it is a transform, else the nearest transform above it.
    MObject transform(MStatus* pStatus = nullptr) const;
    // Nodes below the world on the path (the world's own path has 0).
    unsigned length(MStatus* pStatus = nullptr) const;
    MStatus push(const MObject& pChild);
    MStatus pop(unsigned pCount = 1);
    unsigned childCount(MStatus* pStatus = nullptr) const;
    MObject child(unsigned pIndex, MStatus* pStatus = nullptr) const;
    // Moves down to the node's only shape child.
    MStatus extendToShape();
    unsigned instanceNumber(MStatus* pStatus = nullptr) const;
    bool isInstanced(MStatus* pStatus = nullptr) const;
    MString fullPathName(MStatus* pStatus = nullptr) const;
    // The shortest tail of the full path that names this path alone.
    MString partialPathName(MStatus* pStatus = nullptr) const;
    MFn::Type apiType(MStatus* pStatus = nullptr) const;
    bool hasFn(MFn::Type pType, MStatus* pStatus = nullptr) const;
    // Product of the local matrices along the path, this node included or not.
    MMatrix inclusiveMatrix(MStatus* pStatus = nullptr) const;
    MMatrix exclusiveMatrix(MStatus* pStatus = nullptr) const;
    MMatrix inclusiveMatrixInverse(MStatus* pStatus = nullptr) const;
    MMatrix exclusiveMatrixInverse(MStatus* pStatus = nullptr) const;
    MStatus set(const MDagPath& p) { *this = p; return MStatus::kSuccess; }
    bool operator==(const MDagPath& p) const;
    bool operator!=(const MDagPath& p) const { return !(*this == p); }

private:
    friend struct vesk::detail::Access;
    vesk::detail::PathLink* mLink = nullptr;  // null: no path; world link: the world
};

class MDagPathArray {
public:
    unsigned length() const { return static_cast<unsigned>(mItems.size()); }
    MDagPath& operator[](unsigned i) { return mItems[i]; }
    const MDagPath& operator[](unsigned i) const { return mItems[i]; }
    MStatus append(const MDagPath& p) { mItems.push_back(p); return MStatus::kSuccess; }
    MStatus clear() { mItems.clear(); return MStatus::kSuccess; }

private:
    std::vector<MDagPath> mItems;
};
