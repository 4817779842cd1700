// Fixture builder of NURBS surfaces for tests and benchmarks.
#pragma once

#include <string>

#include "vesk/mfnnurbssurface.h"
#include "vesk/mobject.h"

namespace vesktest {

// A surface of pCvsU by pCvsV control vertices under a new transform of the
// name: CV (u, v) at (u, v * v / 10, v) with weight 1 + u / 10; uniform knots
// 0, 1, 2, ... A periodic direction gets its last degree CVs equal to its
// first ones. Answers the transform, or a null object when the host
// refuses the surface.
MObject MakeNurbsPatch(const std::string& pName, int pCvsU, int pCvsV, int pDegreeU = 3, int pDegreeV = 3,
                       MFnNurbsSurface::Form pFormU = MFnNurbsSurface::kOpen, MFnNurbsSurface::Form pFormV = MFnNurbsSurface::kOpen);

}  // namespace vesktest
