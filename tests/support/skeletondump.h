// Skeleton dump for the motion reader tests: DumpScene and, for every node
// depth first, what a reader leaves that DumpScene does not print: each
// take's whole channel tree (names, data types, layers, curve values,
// colours and every key), the skeleton's property set with its flags, the
// limits and the source pivot set. Parts made only when first reached are
// reached by the dump, so two reads compare alike only when what a caller
// finds is the same.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakenode.h"
#include "tests/support/scenedump.h"

namespace vyntest {

namespace skeletondump_detail {

using scenedump_detail::Int;
using scenedump_detail::Printer;
using scenedump_detail::Str;

// Prints the first three components only; a fourth component that differs does not show in the
// dump.
inline std::string SkeletonVector(Printer const& pPrint, vynsdk_400::KVynVector4 const& pVector) {
    return pPrint.Num(pVector[0]) + " " + pPrint.Num(pVector[1]) + " " + pPrint.Num(pVector[2]);
}

// Walks the tree parent first with an explicit stack, so a deep tree costs heap rather than call
// stack. Each entry pairs a node with its depth, which is also its indent: the root gets 2 spaces,
// its children 3, theirs 4. pRoot is dereferenced unchecked, so it must not be null.
inline std::string SkeletonChannelTree(Printer const& pPrint, KFCurveNode* pRoot) {
    std::string lText;
    std::vector<std::pair<KFCurveNode*, int>> lStack{{pRoot, 2}};
    while (!lStack.empty()) {
        KFCurveNode* lNode = lStack.back().first;
        int const lDepth = lStack.back().second;
        lStack.pop_back();
        lText += std::string(static_cast<size_t>(lDepth), ' ') + Str(lNode->GetName()) + " <" +
                 Str(lNode->GetTypeName()) + "> layer " + Int(lNode->GetLayerType());
        // A node without a curve ends its line after the layer. A curve without keys still prints
        // value, colour and the word "keys", so the two cases read differently.
        if (KFCurve* lCurve = lNode->FCurveGet()) {
            float const* lColor = lCurve->GetColor();
            lText += " value " + pPrint.Num(lCurve->GetValue()) + " colour " + pPrint.Num(lColor[0]) + " " +
                     pPrint.Num(lColor[1]) + " " + pPrint.Num(lColor[2]) + " keys";
            for (int k = 0; k < lCurve->KeyGetCount(); ++k) {
                KFCurveKey const lKey = lCurve->KeyGet(k);
                lText += " " + pPrint.Time(lKey.GetTime()) + "=" + pPrint.Num(lKey.GetValue());
            }
        }
        lText += "\n";
        // Pushed last to first because the stack pops from the back: with children A, B, C, A is
        // popped next and its whole subtree is printed before B.
        for (int i = lNode->GetCount() - 1; i >= 0; --i) lStack.emplace_back(lNode->Get(i), lDepth + 1);
    }
    return lText;
}

// Takes the node by non-const reference because the getters called here may make a part when it is
// first reached. The order of the sections is fixed, since dumps are compared as text.
inline std::string SkeletonNode(Printer const& pPrint, vynsdk_400::KVynNode& pNode) {
    using namespace vynsdk_400;
    std::string lText = std::string("node ") + Str(pNode.GetName()) + "\n";
    for (int t = 0; t < pNode.GetTakeNodeCount(); ++t) {
        KVynTakeNode* lTake = pNode.GetTakeNode(t);
        lText += std::string(" take ") + Str(lTake->GetName()) + "\n" + SkeletonChannelTree(pPrint, lTake->GetKFCurveNode());
    }
    // Only the property section depends on a skeleton attribute; limits and pivots are printed for
    // nodes of every kind.
    if (KVynSkeleton* lSkeleton = pNode.GetSkeleton()) {
        KArrayTemplate<KProperty*> lList;
        lSkeleton->FillPropertyList(&lList);
        for (int i = 0; i < lList.GetCount(); ++i) {
            KProperty* lProperty = lList[i];
            lText += std::string(" property ") + Str(lProperty->GetPropertyName()) + " type " +
                     Int(lProperty->GetPropertyType()) + " flags " + Int(lProperty->GetPropertyFlag());
            if (lProperty->GetPropertyType() == kPropertyTypeColorRGB) {
                KgeRGBVector const lColor = lSkeleton->GetPropertyHandler()->Color.Get();
                lText += " " + pPrint.Num(lColor.mRed) + " " + pPrint.Num(lColor.mGreen) + " " +
                         pPrint.Num(lColor.mBlue) + "\n";
            } else {
                lText += " " + pPrint.Num(lProperty->AsDouble()) + "\n";
            }
        }
    }
    KVynNodeLimits& lLimits = pNode.GetLimits();
    // Steps through the limit types by number, both ends included, so it relies on kTranslation to
    // kScaling being consecutive values.
    for (int l = KVynNodeLimits::kTranslation; l <= KVynNodeLimits::kScaling; ++l) {
        KVynNodeLimits::ELimitType const lType = static_cast<KVynNodeLimits::ELimitType>(l);
        lText += " limits " + Int(l) + " auto " + Int(lLimits.GetAuto(lType)) + " enable " +
                 Int(lLimits.GetEnable(lType)) + " min " + SkeletonVector(pPrint, lLimits.GetMin(lType)) + " max " +
                 SkeletonVector(pPrint, lLimits.GetMax(lType)) + " default " +
                 SkeletonVector(pPrint, lLimits.GetDefault(lType)) + "\n";
    }
    lText += " axis " + SkeletonVector(pPrint, lLimits.GetRotationAxis()) + " length " +
             pPrint.Num(lLimits.GetAxisLength()) + " rotation " + Int(lLimits.GetRotationType()) + " clamp " +
             Int(lLimits.GetRotationClampType()) + "\n";
    // Filled by the call below through its reference parameter; the starting value keeps the
    // printed order defined even if the call leaves it alone.
    ERotationOrder lOrder = kEulerXYZ;
    pNode.GetRotationOrder(KVynNode::kSourcePivotSet, lOrder);
    lText += " pivots pre " + SkeletonVector(pPrint, pNode.GetPreRotation(KVynNode::kSourcePivotSet)) + " post " +
             SkeletonVector(pPrint, pNode.GetPostRotation(KVynNode::kSourcePivotSet)) + " order " + Int(lOrder) +
             " limit-only " + Int(pNode.GetUseRotationSpaceForLimitOnly(KVynNode::kSourcePivotSet)) + "\n";
    return lText;
}

}  // namespace skeletondump_detail

// Prints the skeleton text of every node, parents before children, and appends DumpScene last.
// That order matters: by the time DumpScene runs, the walk has already reached the takes, limits
// and pivots of each node, so parts made on first reach exist in both scenes being compared. The
// root node must exist, as it is dereferenced unchecked.
inline std::string DumpSkeletonScene(vynsdk_400::KVynScene& pScene) {
    using namespace skeletondump_detail;
    Printer const lPrint(6);
    std::string lText;
    std::vector<vynsdk_400::KVynNode*> lStack{pScene.GetRootNode()};
    while (!lStack.empty()) {
        vynsdk_400::KVynNode* lNode = lStack.back();
        lStack.pop_back();
        lText += SkeletonNode(lPrint, *lNode);
        // Reverse order again, so that the first child is the next one popped and siblings print
        // in index order.
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) lStack.push_back(lNode->GetChild(i));
    }
    return lText + DumpScene(pScene);
}

}  // namespace vyntest
