/*
 * Creates the filter that the process-wide setting selects, limits it to the given time range,
 * runs it over the node and deletes it. A null node or an unknown setting returns before anything
 * is allocated.
 */
#include "curves/kfcurverotationfilter.h"

#include "curves/kfcurvefiltergimbalkiller.h"
#include "curves/kfcurvefilterunroll.h"
#include "curves/kfcurveglobal.h"
#include "curves/kfcurvenode.h"

void KFCURVE_ApplyRotationFilter(KFCurveNode* pCurveNode, KTime pStart, KTime pStop) {
    if (!pCurveNode) return;
    KFCurveFilter* lFilter = nullptr;
    switch (KFCURVE_GetRotationFilterToApply()) {
    case KFCURVE_ROTATION_FILTER_GIMBLE_KILLER: lFilter = new KFCurveFilterGimbleKiller; break;
    case KFCURVE_ROTATION_FILTER_UNROLL: lFilter = new KFCurveFilterUnroll; break;
    default: return;
    }
    lFilter->SetStartTime(pStart);
    lFilter->SetStopTime(pStop);
    lFilter->Apply(*pCurveNode, true);
    delete lFilter;
}
