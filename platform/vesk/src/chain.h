// The deformer chain of a shape: its geometry input ("inMesh" or "create")
// is fed by the last deformer's "outputGeometry[g]", whose
// "input[g].inputGeometry" is fed by the deformer before it, and so on.
// Nothing is deformed: the chain is the graph the host keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"

namespace vesk {
namespace detail {

// The node's plug of that attribute name at element pIndex (-1: the plug
// itself); a null plug when the node has no such attribute.
Plug NamedPlug(uint32_t pNode, const char* pName, int32_t pIndex = -1);
// The shape's geometry input plug; a null plug for other nodes.
Plug GeometryInputOf(uint32_t pShape);
// The deformers of the shape, the one nearest the shape first.
std::vector<uint32_t> DeformersOf(uint32_t pShape);
// Puts the deformer's element g last in the shape's chain: what fed the
// shape now feeds "input[g].inputGeometry". Nothing changes on failure.
MStatus AppendDeformer(uint32_t pDeformer, int32_t pIndex, uint32_t pShape, std::string* pError);
// The shape at the end of the chain from "outputGeometry[g]", 0 when none.
uint32_t ShapeDownstream(uint32_t pDeformer, int32_t pIndex);
// The node at the start of the chain into "input[g].inputGeometry", past
// every deformer before this one; 0 when none.
uint32_t GeometryUpstream(uint32_t pDeformer, int32_t pIndex);

}  // namespace detail
}  // namespace vesk
