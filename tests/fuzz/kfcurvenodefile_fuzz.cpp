// libFuzzer entry for the curve-node reader: the bytes are opened as a native
// file and the main section's "Channel" fields are read into a fresh node and
// into a T/R/S tree, then evaluated. Bad input ends with fewer channels,
// never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "curves/kfcurvenode.h"
#include "kernel/vyn/kvyn.h"
#include "object/kdatatype.h"

namespace {

KFCurveNode* Tree() {
    KFCurveNode* root = KFCurveNodeCreate("Transform");
    root->Add(FCurveNodeCreateFromDataType(KDataTypeLclTranslation::DataType, "Lcl Translation"));
    root->Add(FCurveNodeCreateFromDataType(KDataTypeLclRotation::DataType, "Lcl Rotation"));
    root->Add(FCurveNodeCreateFromDataType(KDataTypeLclScaling::DataType, "Lcl Scaling"));
    root->CreateFCurve();
    return root;
}

void Evaluate(KFCurveNode* pNode) {
    std::vector<double> lValues((size_t)pNode->GetValueCount() + 4);
    pNode->GeneralEvaluate(lValues.data(), KTime(0));
    pNode->GeneralEvaluate(lValues.data(), KTime(KTime::kOneSecond), nullptr, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    KVyn lVyn;
    if (!lVyn.ProjectOpen(const_cast<uint8_t*>(pData), static_cast<unsigned int>(pSize))) return 0;
    KFCurveNode* lFresh = KFCurveNodeCreate("fresh");
    lFresh->VynRetrieve(&lVyn);
    Evaluate(lFresh);
    lFresh->Destroy();
    KFCurveNode* lTree = Tree();
    while (KFCurveNode* n = KFCurveNodeCreate(&lVyn, lTree, false, true, true)) Evaluate(n);
    Evaluate(lTree);
    lTree->Destroy();
    return 0;
}
