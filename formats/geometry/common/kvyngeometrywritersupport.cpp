/*
 * Prepares scenes for the geometry writers and words the warnings they share. A start check gates
 * each write and reads its two flags, one function triangulates a single node in place, and a
 * later walk over the tree counts the surfaces that are still there, so that walk only makes sense
 * after the triangulation pass. The warning functions append complete lines to the caller's
 * message, and nothing is kept between calls.
 */
#include "formats/geometry/common/kvyngeometrywritersupport.h"

#include "attributes/kvyngeometryconverter.h"
#include "formats/geometry/common/kstreamoptionsbase.h"
#include "kernel/base/kerror.h"
#include "nativeio/kvynwriter.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

bool KVynStartGeometryWrite(KStreamOptions* pOptions, int pClassId, bool pFileOpen, KError& pError,
                            bool& pTriangulate, bool& pDeform) {
    if (!pOptions || !pOptions->Is(pClassId)) {
        pError.SetLastErrorID(KVynWriter::eStreamOptionsNotSet);
        return false;
    }
    // Every geometry writer's options derive from the common base.
    KStreamOptionsBase* lOptions = static_cast<KStreamOptionsBase*>(pOptions);
    // An option counts as on only when its value is exactly 1. Both flags are filled before the
    // file check, so they are set even when the call fails for want of an open file; with wrong
    // options they stay untouched.
    pTriangulate = lOptions->GetOption(KStreamOptionsBase::kOptionForceTriangulation) == 1;
    pDeform = lOptions->GetOption(KStreamOptionsBase::kOptionEvaluateDeformations) == 1;
    if (!pFileOpen) {
        pError.SetLastErrorID(KVynWriter::eFileNotOpened);
        return false;
    }
    return true;
}

bool KVynTriangulateForWriting(KVynSdkManager& pManager, KVynNode* pNode, bool pMeshesToo,
                               KVynGeometryConverter*& pConverter) {
    KVynNodeAttribute* lAttribute = pNode ? pNode->GetNodeAttribute() : nullptr;
    if (!lAttribute) return false;
    KVynNodeAttribute::EAttributeType const lType = lAttribute->GetAttributeType();
    bool const lSurface = lType == KVynNodeAttribute::eNurb || lType == KVynNodeAttribute::ePatch;
    // False covers both a node that needs no triangulation and one where it failed. A caller
    // cannot tell them apart here, which is why KVynWarnUnwrittenSurfaces looks at the tree
    // afterwards.
    if (!lSurface && !(lType == KVynNodeAttribute::eMesh && pMeshesToo)) return false;
    // The pointer is the caller's own, so a converter made for one node serves the following ones.
    // It must be null before the first call.
    if (!pConverter) pConverter = pManager.CreateKVynGeometryConverter();
    return pConverter && pConverter->TriangulateInPlace(pNode);
}

void KVynWarnUnwrittenSurfaces(KString& pMessage, KVynNode* pRoot) {
    int lCount = 0;
    KString lFirst;
    KVynWalkNodes(pRoot, true, [&](KVynNode* pNode) {
        KVynNodeAttribute* lAttribute = pNode->GetNodeAttribute();
        KVynNodeAttribute::EAttributeType const lType =
            lAttribute ? lAttribute->GetAttributeType() : KVynNodeAttribute::eUnidentified;
        if (lType != KVynNodeAttribute::eNurb && lType != KVynNodeAttribute::ePatch) return;
        // The null message keeps the name mending silent, so no second warning lands here, while a
        // line break in the name still cannot split this one.
        if (lCount++ == 0) lFirst = KVynOneLineName(pNode->GetNameWithoutNameSpacePrefix(), "node", nullptr);
    });
    if (lCount == 0) return;
    pMessage += lCount;
    pMessage += lCount == 1 ? " NURBS surface or patch" : " NURBS surfaces or patches";
    pMessage += " not written, as they could not be triangulated (the first on node \"";
    pMessage += lFirst;
    pMessage += "\")\n";
}

KString KVynOneLineName(KString const& pName, char const* pWhat, KString* pMessage) {
    KString lText(pName);
    bool lMended = false;
    // Each break is replaced one for one in the copy, so the length stays the same and "a\r\nb"
    // becomes "a__b".
    for (char* c = lText.GetBuffer(); c && *c; ++c) {
        if (*c == '\n' || *c == '\r') {
            *c = '_';
            lMended = true;
        }
    }
    if (lMended && pMessage) {
        *pMessage += "Line breaks in the ";
        *pMessage += pWhat;
        *pMessage += " name \"";
        *pMessage += lText;
        *pMessage += "\" written as '_'\n";
    }
    return lText;
}

void KVynWarnSkippedPolygons(KString& pMessage, KString const& pMeshName, int pSkipped) {
    // The mesh name is appended below just as it is given, so the warning stays on one line only
    // if the name has already been through KVynOneLineName.
    if (pSkipped <= 0) return;
    pMessage += "Mesh \"";
    pMessage += pMeshName;
    pMessage += "\": ";
    pMessage += pSkipped;
    pMessage += " polygons with fewer than 3 corners or a missing point left out\n";
}

}  // namespace vynsdk_400
