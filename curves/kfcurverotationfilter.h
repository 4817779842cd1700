// The rotation filter chosen process-wide (KFCURVE_SetRotationFilterToApply)
// run over one curve node, as readers do after baking layered rotations.
#pragma once

#include "kernel/time/ktime.h"

class KFCurveNode;

// 1 the gimbal killer, 2 the unroll filter, anything else nothing. Both
// filters act only on a rotation node and leave any other node as it is.
void KFCURVE_ApplyRotationFilter(KFCurveNode* pCurveNode, KTime pStart, KTime pStop);
