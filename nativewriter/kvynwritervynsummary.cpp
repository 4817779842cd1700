// The summary extension section, the password record, the version-5 scene
// generic persistence section and the shape-name walks around a version-5
// write.
#include <cstring>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngeometry.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

namespace {

// Writes a "Summary" field inside an extension section that it opens and closes itself, then,
// through separate calls, the password record and the scene-level poses and scene info. The
// summary scan leaves its template result in the current stream options, and both the summary flag
// and the password record depend on the password settings held there. The methods reach the file
// through mObject and the options through mCurrentOptions, so both must be set before a call. The
// two shape-name passes share one stack-based tree walk and work as a pair, conversion first and
// reversal after.
char const kTemplateName[] = "~vynexport~";


// The nodes of the tree under pRoot with geometry, children before their
// parent, without recursion.
template <class Visit>
void WalkChildrenFirst(KVynNode& pRoot, Visit pVisit) {
    // A frame is a node plus the index of its next child to descend into, so a node resumes where
    // it left off once a child's subtree is done.
    struct Frame {
        KVynNode* mNode;
        int mNext;
    };
    std::vector<Frame> lStack{{&pRoot, 0}};
    while (!lStack.empty()) {
        Frame& lTop = lStack.back();
        if (lTop.mNext < lTop.mNode->GetChildCount()) {
            // The index moves on before the push, because push_back may reallocate the stack and
            // leave lTop dangling. It also means a null child is stepped over and not met again.
            KVynNode* lChild = lTop.mNode->GetChild(lTop.mNext++);
            if (lChild) lStack.push_back(Frame{lChild, 0});
            continue;
        }
        // The pointer is copied out first, since pop_back ends the life of the frame lTop refers
        // to.
        KVynNode* lNode = lTop.mNode;
        lStack.pop_back();
        // Every node gets here, the root last. The test for geometry is left to the callbacks.
        pVisit(*lNode);
    }
}

bool EndsWith(KString const& pName, KString const& pSuffix) {
    // The length test must come before the subtraction, which is unsigned and would wrap for a
    // name shorter than the suffix. "Dir (Vector)" has 12 characters and " (Vector)" has 9, so the
    // comparison starts at offset 3.
    unsigned int const lLength = pName.GetLen();
    unsigned int const lSuffix = pSuffix.GetLen();
    return lSuffix <= lLength && strcmp(pName.ToChars() + (lLength - lSuffix), pSuffix.ToChars()) == 0;
}

KString TypeSuffix(int pType) {
    char const* lName = KVynUserProperty::GetPropertyTypeName(static_cast<KVynUserProperty::EUserPropertyType>(pType));
    KString lSuffix(" (");
    // A type without a name yields the suffix " ()" instead of appending a null pointer.
    lSuffix += lName ? lName : "";
    lSuffix += ")";
    return lSuffix;
}

}  // namespace

// Used when the type is not known: tries each type's suffix in enum order, vector included, and
// stops after the first match. Only one suffix comes off, so "A (Vector) (Vector)" becomes "A
// (Vector)".
void RemoveTypeIdentifierFromName(KString& pName) {
    for (int lType = KVynUserProperty::kBool; lType <= KVynUserProperty::kVector; ++lType) {
        KString const lSuffix = TypeSuffix(lType);
        if (EndsWith(pName, lSuffix)) {
            pName = KString(pName.ToChars(), pName.GetLen() - lSuffix.GetLen());
            return;
        }
    }
}

void RemoveTypeIdentifierFromName(KString& pName, int pType) {
    // The reader adds no suffix to a vector's name, so none is taken off:
    // a name that really ends in " (Vector)" keeps it.
    if (pType < KVynUserProperty::kBool || pType >= KVynUserProperty::kVector) return;
    // Only the suffix of the given type is removed; a name ending in another type's suffix stays
    // whole.
    KString const lSuffix = TypeSuffix(pType);
    if (EndsWith(pName, lSuffix)) pName = KString(pName.ToChars(), pName.GetLen() - lSuffix.GetLen());
}

bool KVynWriterVynCommon::WriteExtensionSection(KVynScene& pScene, int pMediaCount) {
    IVynObject& lFile = *mObject;
    KStreamOptionsVyn& lOptions = *mCurrentOptions;
    if (!lFile.ProjectCreateExtensionSection(false)) return false;

    // Template rule: a node whose name after its last colon is the marker.
    lOptions.mTemplate = false;
    // The result goes into the options, not a local, so it outlasts this call. Without an entity
    // it stays false.
    if (KVynEntity* lEntity = pScene.GetEntity()) {
        for (int i = 0; i < lEntity->GetNodeCount() && !lOptions.mTemplate; ++i) {
            KVynNode* lNode = lEntity->GetNode(i);
            if (lNode && lNode->GetName() && KVynObject::RemovePrefix(lNode->GetName()) == kTemplateName)
                lOptions.mTemplate = true;
        }
    }
    KVynNode* lRoot = pScene.GetRootNode();

    lFile.FieldWriteBegin("Summary");
    {
        // The inner braces end this object's life before the matching FieldWriteEnd, so the block
        // finishes inside its field. The nested fields below follow the same pattern.
        KVynWriteBlock lSummary(lFile);
        WriteIntField(lFile, "Version", 101);
        WriteIntField(lFile, "Template", lOptions.mTemplate ? 1 : 0);
        // Same condition under which WritePassword attempts a record, so change both together.
        WriteIntField(lFile, "PasswordProtection", lOptions.mPasswordEnable && !lOptions.mPassword.IsEmpty() ? 1 : 0);
        lFile.FieldWriteBegin("ContentCount");
        {
            KVynWriteBlock lCounts(lFile);
            lFile.FieldWriteBegin("Version");
            lFile.FieldWriteC("100");
            lFile.FieldWriteEnd();
            WriteIntField(lFile, "Model", lRoot ? lRoot->GetChildCount() : 0);
            WriteIntField(lFile, "Device", 0);
            WriteIntField(lFile, "Character", pScene.GetCharacterCount());
            WriteIntField(lFile, "Actor", 0);
            // Characters count here too, since their take nodes are written under the kind
            // "Constraint".
            WriteIntField(lFile, "Constraint", pScene.GetCharacterCount());
            WriteIntField(lFile, "Media", pMediaCount);
        }
        lFile.FieldWriteEnd();
        WriteSceneInfo(pScene.GetSceneInfo());

        lFile.FieldWriteBegin("Takes");
        {
            KVynWriteBlock lTakes(lFile);
            WriteIntField(lFile, "Version", 101);
            lFile.FieldWriteBegin("Current");
            lFile.FieldWriteC(pScene.GetCurrentTakeName());
            lFile.FieldWriteEnd();
            // The strings in this array belong to this function. They are freed in a loop of their
            // own, so the skips in the writing loop cannot miss one; an early return in between
            // would leak them.
            KArrayTemplate<KString*> lNames;
            pScene.FillTakeNameArray(lNames);
            for (int i = 0; i < lNames.GetCount(); ++i) {
                KString* lName = lNames[i];
                if (!lName || *lName == "Default") continue;
                KVynTakeInfo* lInfo = pScene.GetTakeInfo(*lName);
                if (!lInfo || !lInfo->mSelect) continue;
                lFile.FieldWriteBegin("Take");
                lFile.FieldWriteC(lName->ToChars());
                {
                    KVynWriteBlock lTake(lFile);
                    if (!lInfo->mDescription.IsEmpty()) {
                        lFile.FieldWriteBegin("Comments");
                        lFile.FieldWriteC(lInfo->mDescription.ToChars());
                        lFile.FieldWriteEnd();
                    }
                    lFile.FieldWriteBegin("LocalTime");
                    // Spans go out as stored, even 0 to 0. Filling unset spans from the animation
                    // interval happens in WriteAnimation.
                    lFile.FieldWriteTS(KTimeSpan(lInfo->mLocalTimeSpanStart, lInfo->mLocalTimeSpanStop));
                    lFile.FieldWriteEnd();
                    lFile.FieldWriteBegin("ReferenceTime");
                    lFile.FieldWriteTS(KTimeSpan(lInfo->mReferenceTimeSpanStart, lInfo->mReferenceTimeSpanStop));
                    lFile.FieldWriteEnd();
                    if (lInfo->GetTakeThumbnail()) WriteThumbnail(lInfo->GetTakeThumbnail());
                }
                lFile.FieldWriteEnd();
            }
            for (int i = 0; i < lNames.GetCount(); ++i) delete lNames[i];
        }
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteEnd();
    lFile.ProjectCloseSection();
    return true;
}

bool KVynWriterVynCommon::WritePassword() {
    KStreamOptionsVyn& lOptions = *mCurrentOptions;
    if (!lOptions.mPasswordEnable || lOptions.mPassword.IsEmpty()) return true;
    IVynObject& lFile = *mObject;
    if (lFile.WritePassword(lOptions.mPassword.ToChars())) return true;
    // An ID of -1 means no error is recorded. Any other value already explains the failure, so it
    // is left as it is.
    if (lFile.GetLastErrorID() != -1) return false;
    // Refused without a token error: a text file cannot hold the record, or
    // the password scrambles to a zero byte. (Once per file: a second
    // refusal after the record went out is no failure.) The text never
    // holds the password.
    KString lStored;
    KVyn::EncryptPasswordV1(lOptions.mPassword, lStored);
    // strlen stops at the first zero byte while GetLen counts them all: 8 stored bytes with a zero
    // in fourth place give 3 against 8.
    bool const lUnstorable = strlen(lStored.ToChars()) != lStored.GetLen() || lStored.IsEmpty();
    if (!lFile.IsBinary()) {
        FailWrite("A password cannot be stored in a text file");
        return false;
    }
    if (lUnstorable) {
        FailWrite("This password cannot be stored: choose another one");
        return false;
    }
    return true;
}

bool KVynWriterVynCommon::WriteSceneGenericPersistenceSection(KVynScene& pScene) {
    bool const lCharacters = mCurrentOptions->GetOption(KStreamOptionsVyn::kCharacters);
    KVynSceneInfo* lInfo = pScene.GetSceneInfo();
    // Nothing is written, not even an empty field, when there is no content. Character poses count
    // only with their option on, so a scene holding just those is skipped when it is off.
    if (pScene.GetPoseCount() == 0 && !lInfo && (!lCharacters || pScene.GetCharacterPoseCount() == 0)) return true;
    IVynObject& lFile = *mObject;
    lFile.FieldWriteBegin("SceneGenericPersistence");
    {
        KVynWriteBlock lBlock(lFile);
        if (lCharacters) WriteCharacterPose(pScene);
        WritePose(pScene);
        WriteSceneInfo(lInfo);
    }
    lFile.FieldWriteEnd();
    return true;
}

void KVynWriterVynCommon::ConvertShapeNamesToV5Format(KVynNode& pNode) {
    WalkChildrenFirst(pNode, [](KVynNode& pVisited) {
        KVynGeometry* lGeometry = pVisited.GetGeometry();
        if (!lGeometry) return;
        // Cleared once per geometry, ahead of the take loop, so names left from an earlier run are
        // gone and those of one take survive the next.
        lGeometry->ClearTemporaryShapeNames();
        for (int i = 0; i < pVisited.GetTakeNodeCount(); ++i)
            lGeometry->ConvertShapeNamesToV5Format(pVisited.GetTakeNode(i));
    });
}

void KVynWriterVynCommon::RevertShapeNamesToV6Format(KVynNode& pNode) {
    WalkChildrenFirst(pNode, [](KVynNode& pVisited) {
        KVynGeometry* lGeometry = pVisited.GetGeometry();
        if (!lGeometry) return;
        for (int i = 0; i < pVisited.GetTakeNodeCount(); ++i)
            lGeometry->RevertShapeNamesToV6Format(pVisited.GetTakeNode(i));
        // Cleared only after the last take node; doing it inside the loop would drop the names
        // while later takes are still to be reverted.
        lGeometry->ClearTemporaryShapeNames();
    });
}

}  // namespace vynsdk_400
