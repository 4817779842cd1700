// The per-node animation pass: for each scene node with a host node, its
// attribute's animation (camera, light, shapes), then its transform,
// visibility and user properties. Walked in pre-order with a stack, so
// parents' cached global transforms are ready before their children and
// deep chains do not exhaust the call stack.
#include <vector>

#include "host/vynvesknode.h"
#include "host/vynveskprogressmeter.h"
#include "hostimport/import/vynveskimport.h"
#include "scene/kvynnodeattribute.h"

namespace vynsdk_400 {

void VynVeskImport::ImportAnimation(KVynNode* pNode) {
    if (!pNode) return;
    std::vector<KVynNode*> lWork;
    lWork.swap(mWalkStack);
    lWork.clear();
    lWork.push_back(pNode);
    while (!lWork.empty()) {
        VynVeskNode* n = static_cast<VynVeskNode*>(lWork.back());
        lWork.pop_back();
        for (int i = n->GetChildCount() - 1; i >= 0; --i) lWork.push_back(n->GetChild(i));
        MDagPath* lPath = n->GetDagPath();
        if (!lPath || !lPath->isValid()) continue;
        VynVeskProgressMeter::Activate(*n);
        KVynNodeAttribute* lAttribute = n->GetNodeAttribute();
        switch (lAttribute ? lAttribute->GetAttributeType() : KVynNodeAttribute::eUnidentified) {
        case KVynNodeAttribute::eCamera: {
            ImportAnimationCamera(*n);
            // The aim group's host node takes the scene's camera group's motion.
            VynVeskNode* lGroup = static_cast<VynVeskNode*>(n->GetParent());
            if (lGroup && IsCameraGroup(lGroup) && n->GetDagPath()) {
                MDagPath lHostGroup(*n->GetDagPath());
                MStatus s;
                if (lHostGroup.pop() && lHostGroup.length() > 0) {
                    MFnTransform lTransform(lHostGroup, &s);
                    if (s) ImportTransformAnimation(lTransform, *lGroup);
                }
            }
            break;
        }
        case KVynNodeAttribute::eMesh:
        case KVynNodeAttribute::eNurb:
        case KVynNodeAttribute::ePatch: ImportShapeAnimation(*n); break;
        case KVynNodeAttribute::eLight: ImportAnimationLight(*n); break;
        default: break;
        }
        ImportTransformAnimation(*n);
        ImportAnimationVisibility(*n);
        ImportUserProperties(*n);
    }
    mWalkStack.swap(lWork);
}

}  // namespace vynsdk_400
