// The version-6 object sections: "Definitions", "Objects" (with the
// generic-node and control-set-plug blocks), "Relations" and
// "Connections". Every walk over the node tree or the connection graph uses
// an explicit stack: a chain of any depth is written without recursion.
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "attributes/kvyndeformer.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "character/kvyncharacter.h"
#include "character/kvyncharacterpose.h"
#include "character/kvyncontrolsetplug.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynwriterfront.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "object/kprogress.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

namespace {

// Writes the object sections of a scene to mObject, each as a field holding a nested block, while
// mCurrentOptions decides which kinds of object take part. Definitions gives counts per type,
// Objects holds the records with their properties, Relations lists each object by name and type,
// and Connections records which object feeds which other object or property. The sections share
// the file, the options and, during the connection walk, mConnectionRoot. Both mObject and
// mCurrentOptions are dereferenced without a test, so they must be set before a section is
// written. Small helpers in the unnamed namespace keep the record layout the same across the
// sections.
char const kSceneRootName[] = "Model::Scene";
char const kDashes[] = "------------------------------------------------------------------";

// The empty comments before and after set the title and its dashed line apart from the fields
// around them.
void WriteSectionComments(KVyn& pFile, char const* pTitle) {
    pFile.WriteComments("");
    pFile.WriteComments(pTitle);
    pFile.WriteComments(kDashes);
    pFile.WriteComments("");
}


// One count record of the Definitions block. The inner scope is there so that lBlock is destroyed
// before FieldWriteEnd ends the field that contains it.
void WriteObjectType(KVyn& pFile, char const* pType, int pCount) {
    pFile.FieldWriteBegin("ObjectType");
    pFile.FieldWriteC(pType);
    {
        KVynWriteBlock lBlock(pFile);
        WriteIntField(pFile, "Count", pCount);
    }
    pFile.FieldWriteEnd();
}

// One relation record: the kind, the object's name and type, an empty block.
void WriteRelation(KVyn& pFile, char const* pKind, KVynObject* pObject) {
    // A null object leaves no trace in the file. The relation loops rely on this and pass on what
    // the scene returns without a check of their own.
    if (!pObject) return;
    pFile.FieldWriteBegin(pKind);
    pFile.FieldWriteC(pObject->GetName());
    pFile.FieldWriteC(pObject->GetTypeName().ToChars());
    { KVynWriteBlock lBlock(pFile); }
    pFile.FieldWriteEnd();
}

// The properties of an object, as its property list block.
void WritePropertyList(IVynObject& pFile, KVynObject& pObject) {
    // The array holds pointers to the object's properties and lives only for this call.
    KArrayTemplate<KProperty*> lProperties;
    pObject.FillPropertyList(&lProperties);
    pFile.FieldWritePropertiesList(lProperties);
}

// Also false for null, so callers can pass a plug straight from a connection list. A true answer
// is what makes the static_cast in OwnerOf valid.
bool IsHandler(KPlug* pPlug) { return pPlug && pPlug->Is(KVynPropertyHandler::StaticClassId()); }

// Goes from a plug in the connection graph back to the object it stands for. A plug that is not a
// property handler, such as a single property, gives null.
KVynObject* OwnerOf(KPlug* pHandler) {
    return IsHandler(pHandler) ? static_cast<KVynPropertyHandler*>(pHandler)->GetKVynObject() : nullptr;
}

}  // namespace

// Collects all counts first, because the total is written ahead of the records per type. The same
// option flags steer the total and the records, and the two must change together. With 5 nodes
// including the root, 1 generic node, 2 materials and 1 pose, the total is 5 + 1 - 1 + 2 + 1 = 8,
// and the records say Model 4, GenericNode 1, Material 2, Pose 1, which is 8 again.
bool KVynWriterVynCommon::WriteObjectDefinition(KVynScene& pScene) {
    IVynObject& lFile = *mObject;
    KStreamOptionsVyn& lOptions = *mCurrentOptions;
    KVynEntity* lEntity = pScene.GetEntity();
    bool const lMaterials = lOptions.GetOption(KStreamOptionsVyn::kMaterials);
    bool const lTextures = lOptions.GetOption(KStreamOptionsVyn::kTextures);
    bool const lLinks = lOptions.GetOption(KStreamOptionsVyn::kLinks);
    bool const lCharacters = lOptions.GetOption(KStreamOptionsVyn::kCharacters);

    // A scene may come without an entity; the counts taken from it are then 0.
    int const lNodes = lEntity ? lEntity->GetNodeCount() : 0;
    int const lGeneric = pScene.GetGenericNodeCount();
    int const lMaterialCount = lEntity ? lEntity->GetMaterialCount() : 0;
    int const lTextureCount = lEntity ? lEntity->GetTextureCount() : 0;
    int const lDeformers = pScene.GetDeformerCount(0);
    int const lPoses = pScene.GetPoseCount();
    int const lCharacterPoses = pScene.GetCharacterPoseCount();
    int const lCharacterCount = pScene.GetCharacterCount();
    int const lPlugs = pScene.GetControlSetPlugCount();

    // The entity's list holds the root too.
    int const lNodeCount = lNodes;
    // The 1 taken off is the root, which gets no Model count here and no relation record later.
    int lTotal = lNodeCount + lGeneric - 1;
    if (lMaterials) lTotal += lMaterialCount;
    if (lTextures) lTotal += lTextureCount;
    if (lLinks) lTotal += lDeformers;
    lTotal += lPoses;
    if (lCharacters) lTotal += lCharacterPoses + lCharacterCount + lPlugs;

    WriteSectionComments(lFile, " Object definitions");
    lFile.FieldWriteBegin("Definitions");
    {
        KVynWriteBlock lBlock(lFile);
        WriteIntField(lFile, "Version", 100);
        WriteIntField(lFile, "Count", lTotal);
        // More than 1 rather than more than 0, since a list with only the root has no model to
        // count.
        if (lNodeCount > 1) WriteObjectType(lFile, "Model", lNodeCount - 1);
        if (lGeneric != 0) WriteObjectType(lFile, "GenericNode", lGeneric);
        if (lMaterials && lMaterialCount != 0) WriteObjectType(lFile, "Material", lMaterialCount);
        if (lTextures && lTextureCount != 0) WriteObjectType(lFile, "Texture", lTextureCount);
        if (lLinks && lDeformers != 0) WriteObjectType(lFile, "Deformer", lDeformers);
        // Poses and character poses share one type name, so they are added into a single record.
        // Poses are counted whatever the options say, character poses only with kCharacters: 2
        // poses and 3 character poses give 5 with the option and 2 without it.
        if (lPoses != 0 || (lCharacters && lCharacterPoses != 0))
            WriteObjectType(lFile, "Pose", lPoses + (lCharacters ? lCharacterPoses : 0));
        if (lCharacters && lPlugs > 0) WriteObjectType(lFile, "ControlSetPlug", lPlugs);
        // Characters go under the type name "Constraint", the same name their relation records
        // use.
        if (lCharacters && lCharacterCount > 0) WriteObjectType(lFile, "Constraint", lCharacterCount);
    }
    lFile.FieldWriteEnd();
    return true;
}

// Writes the records in a fixed order: the node tree, generic nodes, poses, materials, deformers,
// textures, then control-set plugs and characters. The results of the single steps are not looked
// at and the method returns true, so a failure has to be read from the file's error state.
bool KVynWriterVynCommon::WriteObjectProperties(KVynScene& pScene) {
    IVynObject& lFile = *mObject;
    bool const lCharacters = mCurrentOptions->GetOption(KStreamOptionsVyn::kCharacters);
    WriteSectionComments(lFile, " Object properties");
    lFile.FieldWriteBegin("Objects");
    {
        KVynWriteBlock lBlock(lFile);
        KVynNode* lRoot = pScene.GetRootNode();
        // Progress is reported only when this writer drives it and a front is attached; the
        // writing itself does not depend on either.
        if (mDrivesProgress && mFront) mFront->ProgressUpdate(nullptr, "Storing models", nullptr, 0.0f);
        mWrittenModelCount = 0;
        // The progress total counts the root's direct children and the generic nodes, not the
        // deeper descendants. Both counters are set before WriteNode starts so that nothing is
        // left over from an earlier run.
        mModelTotal = (lRoot ? lRoot->GetChildCount() : 0) + pScene.GetGenericNodeCount();
        if (lRoot) WriteNode(*lRoot);
        WriteKVynGenericNodes(pScene);
        WritePose(pScene);
        if (lCharacters) WriteCharacterPose(pScene);
        WriteMaterials(pScene);
        WriteDeformers(pScene);
        WriteTextures(pScene);
        if (lCharacters) {
            WriteControlSetPlug(pScene);
            WriteCharacter(pScene);
        }
    }
    lFile.FieldWriteEnd();
    if (mDrivesProgress)
        if (IProgress* lProgress = KGetGlobalProgress()) lProgress->UpdateSection(nullptr, nullptr);
    return true;
}

// Writes each generic node as name, type and a block with a version and its properties. Null
// entries are skipped.
bool KVynWriterVynCommon::WriteKVynGenericNodes(KVynScene& pScene) {
    IVynObject& lFile = *mObject;
    for (int i = 0; i < pScene.GetGenericNodeCount(); ++i) {
        KVynGenericNode* lNode = pScene.GetGenericNode(i);
        if (!lNode) continue;
        // Set before the first field, so that the current object name already belongs to this node
        // while its fields are written.
        SetCurrentObjectName(lNode->GetName());
        lFile.FieldWriteBegin("GenericNode");
        lFile.FieldWriteC(lNode->GetName());
        lFile.FieldWriteC(lNode->GetTypeName().ToChars());
        {
            KVynWriteBlock lBlock(lFile);
            WriteIntField(lFile, "Version", 100);
            WritePropertyList(lFile, *lNode);
        }
        lFile.FieldWriteEnd();
    }
    return true;
}

bool KVynWriterVynCommon::WriteControlSetPlug(KVynScene& pScene) {
    IVynObject& lFile = *mObject;
    for (int i = 0; i < pScene.GetControlSetPlugCount(); ++i) {
        KVynControlSetPlug* lPlug = pScene.GetControlSetPlug(i);
        if (!lPlug) continue;
        SetCurrentObjectName(lPlug->GetName());
        // Kept in a named string because the type is written twice, once on the record line and
        // once as the "Type" field inside the block.
        KString const lType = lPlug->GetTypeName();
        lFile.FieldWriteBegin("ControlSetPlug");
        lFile.FieldWriteC(lPlug->GetName());
        lFile.FieldWriteC(lType.ToChars());
        {
            KVynWriteBlock lBlock(lFile);
            lFile.FieldWriteBegin("Type");
            lFile.FieldWriteC(lType.ToChars());
            lFile.FieldWriteEnd();
            WriteIntField(lFile, "MultiLayer", 0);
            WritePropertyList(lFile, *lPlug);
        }
        lFile.FieldWriteEnd();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Relations

bool KVynWriterVynCommon::WriteObjectRelations(KVynScene& pScene) {
    // Each kind is listed only if its option is on, except nodes and poses, which are always
    // tried. WritePoseRelations tests kCharacters itself for the character poses.
    IVynObject& lFile = *mObject;
    KStreamOptionsVyn& lOptions = *mCurrentOptions;
    WriteSectionComments(lFile, " Object relations");
    lFile.FieldWriteBegin("Relations");
    {
        KVynWriteBlock lBlock(lFile);
        WriteNodeRelations(pScene);
        if (lOptions.GetOption(KStreamOptionsVyn::kMaterials)) WriteMaterialRelations(pScene);
        if (lOptions.GetOption(KStreamOptionsVyn::kTextures)) WriteTextureRelations(pScene);
        if (lOptions.GetOption(KStreamOptionsVyn::kCharacters)) WriteCharacterRelations(pScene);
        if (lOptions.GetOption(KStreamOptionsVyn::kLinks)) WriteDeformerRelations(pScene);
        WritePoseRelations(pScene);
    }
    lFile.FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteNodeRelations(KVynScene& pScene) { return WriteKVynNodeRelations(pScene.GetRootNode()); }

// Lists the descendants of pNode but not pNode itself, which keeps the scene root out of the
// relations. For a root with children A and B, where A has a child C, the stack starts as B, A; A
// is taken off and C pushed, so the output runs A, C, B.
bool KVynWriterVynCommon::WriteKVynNodeRelations(KVynNode* pNode) {
    if (!pNode) return true;
    // Pre-order, children in child order: the stack holds children in
    // reverse so the first child comes off first.
    std::vector<KVynNode*> lStack;
    for (int i = pNode->GetChildCount() - 1; i >= 0; --i) lStack.push_back(pNode->GetChild(i));
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // A null child is dropped here, after the push, so the loops that fill the stack need no
        // test.
        if (!lNode) continue;
        WriteRelation(*mObject, "Model", lNode);
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) lStack.push_back(lNode->GetChild(i));
    }
    return true;
}

bool KVynWriterVynCommon::WriteMaterialRelations(KVynScene& pScene) {
    KVynEntity* lEntity = pScene.GetEntity();
    // Without an entity there are no materials to list, which counts as success.
    if (!lEntity) return true;
    for (int i = 0; i < lEntity->GetMaterialCount(); ++i) WriteKVynMaterialRelations(lEntity->GetMaterial(i));
    return true;
}

bool KVynWriterVynCommon::WriteKVynMaterialRelations(KVynMaterial* pMaterial) {
    WriteRelation(*mObject, "Material", pMaterial);
    return true;
}

bool KVynWriterVynCommon::WriteTextureRelations(KVynScene& pScene) {
    KVynEntity* lEntity = pScene.GetEntity();
    if (!lEntity) return true;
    for (int i = 0; i < lEntity->GetTextureCount(); ++i) WriteKVynTextureRelations(lEntity->GetTexture(i));
    return true;
}

bool KVynWriterVynCommon::WriteKVynTextureRelations(KVynTexture* pTexture) {
    WriteRelation(*mObject, "Texture", pTexture);
    return true;
}

bool KVynWriterVynCommon::WriteCharacterRelations(KVynScene& pScene) {
    for (int i = 0; i < pScene.GetCharacterCount(); ++i) WriteKVynCharacterRelations(pScene.GetCharacter(i));
    return true;
}

bool KVynWriterVynCommon::WriteKVynCharacterRelations(KVynCharacter* pCharacter) {
    WriteRelation(*mObject, "Constraint", pCharacter);
    return true;
}

bool KVynWriterVynCommon::WriteDeformerRelations(KVynScene& pScene) {
    // The count and the lookup get the same extra argument, so the index always refers to the list
    // that was counted.
    for (int i = 0; i < pScene.GetDeformerCount(0); ++i) WriteKVynDeformerRelations(pScene.GetDeformer(i, 0));
    return true;
}

bool KVynWriterVynCommon::WriteKVynDeformerRelations(KVynDeformer* pDeformer) {
    WriteRelation(*mObject, "Deformer", pDeformer);
    return true;
}

bool KVynWriterVynCommon::WritePoseRelations(KVynScene& pScene) {
    // Both kinds of pose end up as "Pose" relations, in line with the single count in the
    // definitions, with the plain poses first.
    for (int i = 0; i < pScene.GetPoseCount(); ++i) WriteKVynPoseRelations(pScene.GetPose(i));
    if (mCurrentOptions->GetOption(KStreamOptionsVyn::kCharacters))
        for (int i = 0; i < pScene.GetCharacterPoseCount(); ++i)
            WriteKVynCharacterPoseRelations(pScene.GetCharacterPose(i));
    return true;
}

bool KVynWriterVynCommon::WriteKVynPoseRelations(KVynPose* pPose) {
    WriteRelation(*mObject, "Pose", pPose);
    return true;
}

bool KVynWriterVynCommon::WriteKVynCharacterPoseRelations(KVynCharacterPose* pPose) {
    WriteRelation(*mObject, "Pose", pPose);
    return true;
}

// ---------------------------------------------------------------------------
// Connections

bool KVynWriterVynCommon::WriteObjectConnections(KVynScene& pScene) {
    // Walks the graph from the root with recursion, then writes the control-set plugs and
    // characters without it, so these two add only their own direct connections. Each of these
    // calls starts with a fresh record of visited objects. The first failure stops the remaining
    // walks, but the block and the field are still ended.
    IVynObject& lFile = *mObject;
    WriteSectionComments(lFile, " Object connections");
    lFile.FieldWriteBegin("Connections");
    bool lOk = true;
    {
        KVynWriteBlock lBlock(lFile);
        // The root is named by the name the reader gives it; the scene
        // itself is not renamed.
        mConnectionRoot = pScene.GetRootNode();
        if (mConnectionRoot) lOk = WriteObjectConnections(mConnectionRoot, true);
        if (lOk && mCurrentOptions->GetOption(KStreamOptionsVyn::kCharacters)) {
            for (int i = 0; lOk && i < pScene.GetControlSetPlugCount(); ++i)
                if (KVynControlSetPlug* lPlug = pScene.GetControlSetPlug(i)) lOk = WriteObjectConnections(lPlug, false);
            for (int i = 0; lOk && i < pScene.GetCharacterCount(); ++i)
                if (KVynCharacter* lCharacter = pScene.GetCharacter(i)) lOk = WriteObjectConnections(lCharacter, false);
        }
        // The root pointer is valid as a marker only while this block is written; cleared, it
        // makes ConnectionName fall back to the objects' own names.
        mConnectionRoot = nullptr;
    }
    lFile.FieldWriteEnd();
    return lOk;
}

// Compares by pointer, not by name, so another object that shares the root's name keeps its own.
// Null gives an empty string.
char const* KVynWriterVynCommon::ConnectionName(KVynObject* pObject) const {
    if (pObject && pObject == mConnectionRoot) return kSceneRootName;
    return pObject ? pObject->GetName() : "";
}

// Writes an object's incoming connections, then visits the objects that feed its handler. Returns
// false on a cycle or when the file reports an error.
bool KVynWriterVynCommon::WriteObjectConnections(KVynObject* pObject, bool pRecurse) {
    if (!pObject) return true;
    // Depth first with an explicit stack. An object reached again is not
    // written again (the reader would skip its connections anyway); one
    // reached again while its own walk is open closes a cycle.
    struct Frame {
        KVynObject* mObject;
        bool mRecurse;
        int mNext;  // next source of the handler to descend into
    };
    // Leaf: written but not walked (reached without recursion); it is
    // walked when a later parent asks for recursion.
    enum State : uint8_t { kOpen = 1, kDone = 2, kLeaf = 3 };
    std::unordered_map<KVynObject*, uint8_t> lState;
    std::vector<Frame> lStack;

    // Writes everything that arrives at one object before any of its sources is visited, then
    // records its state. Only the state and the stack decide what happens next, so this must run
    // at most once per object or its connections would appear twice.
    auto lEnter = [&](KVynObject* pEntered, bool pEnteredRecurse) {
        // The object's own connections: into its handler, then into each of
        // its properties, sources in connection order.
        KVynPropertyHandler* lHandler = pEntered->GetPropertyHandler();
        if (lHandler) {
            for (int i = 0; i < lHandler->GetSrcCount(); ++i) {
                KPlug* lSource = lHandler->GetSrc(i);
                // The first null source ends the scan of this list; later entries are not looked
                // at.
                if (!lSource) break;
                WriteFieldConnection(lSource, lHandler);
            }
            for (int p = 0; p < lHandler->GetPropertyCount(); ++p) {
                // A built-in not made has no connection to write.
                if (!lHandler->IsPropertyMade(p)) continue;
                KProperty* lProperty = lHandler->GetProperty(p);
                if (!lProperty) continue;
                for (int i = 0; i < lProperty->GetSrcCount(); ++i) {
                    KPlug* lSource = lProperty->GetSrc(i);
                    if (!lSource) break;
                    WriteFieldConnection(lSource, lProperty);
                }
            }
        }
        // An object without a handler has nothing to walk and is done at once. The others are open
        // if they get a frame on the stack and a leaf if they do not.
        lState[pEntered] = !lHandler ? kDone : pEnteredRecurse ? kOpen : kLeaf;
        if (pEnteredRecurse && lHandler) lStack.push_back(Frame{pEntered, true, 0});
    };

    lEnter(pObject, pRecurse);
    while (!lStack.empty()) {
        if (mObject->GetLastErrorID() != -1) return false;
        // Fetched anew each round, because a push can move the frames. After a push in the code
        // below, lTop must not be used again in the same round.
        Frame& lTop = lStack.back();
        KVynPropertyHandler* lHandler = lTop.mObject->GetPropertyHandler();
        KVynObject* lChild = nullptr;
        // Resumes where this frame left off: mNext is advanced before the child is visited, so
        // coming back continues with the next source. Only sources of the handler lead further;
        // objects connected to a property are written as connections but not visited from here.
        while (lHandler && lTop.mNext < lHandler->GetSrcCount()) {
            KPlug* lSource = lHandler->GetSrc(lTop.mNext++);
            if (!lSource) {
                // Moves the position to the end, so the frame closes instead of trying the entries
                // after the null one.
                lTop.mNext = lHandler->GetSrcCount();
                break;
            }
            lChild = OwnerOf(lSource);
            if (lChild) break;
        }
        // No source is left, so the object is closed. From now on, meeting it again is a shared
        // use and not a cycle.
        if (!lChild) {
            lState[lTop.mObject] = kDone;
            lStack.pop_back();
            continue;
        }
        KVynObject::ENameSpace const lSpace = lTop.mObject->GetNameSpace();
        KVynObject::ENameSpace const lChildSpace = lChild->GetNameSpace();
        // The namespace of the parent decides how far the walk goes. Under a model each source is
        // walked; under an unprefixed object only sources that are neither model nor unprefixed;
        // under anything else none. So for a model fed by B, which is fed by C, with B and C in
        // some other namespace, B is walked, while C has its own connections written but its
        // sources are not visited.
        bool lRecurse = false;
        if (lSpace == KVynObject::kNameSpaceModel)
            lRecurse = true;
        else if (lSpace == KVynObject::kNameSpaceUnprefixed)
            lRecurse = lChildSpace != KVynObject::kNameSpaceModel && lChildSpace != KVynObject::kNameSpaceUnprefixed;
        auto lFound = lState.find(lChild);
        if (lFound != lState.end()) {
            // An open object is still on the stack, so reaching it means it feeds itself. If A is
            // fed by B and B by A, the walk opens A, then B, and then meets A while it is open.
            // The records written up to then stay in the file; the write is marked as failed.
            if (lFound->second == kOpen) {
                KString lText("The object connections run in a cycle through ");
                lText += ConnectionName(lChild);
                FailWrite(lText.ToChars());
                return false;
            }
            // The connections of a leaf were already written when it was entered, so it only gets
            // a frame. Calling lEnter here would write them a second time.
            if (lFound->second == kLeaf && lRecurse) {
                lFound->second = kOpen;
                lStack.push_back(Frame{lChild, true, 0});
            }
            continue;
        }
        lEnter(lChild, lRecurse);
    }
    // Catches an error raised by the last writes, and is the only test when no recursion was asked
    // for, as the loop then never runs.
    return mObject->GetLastErrorID() == -1;
}

// Writes one record, source first and destination second. "OO" joins two objects; "OP" joins an
// object to a property and adds the property's name after its owner. Returns false without writing
// when either end has no owning object, or when the destination is neither a handler nor a
// property. The walk ignores that result, so such links are passed over.
bool KVynWriterVynCommon::WriteFieldConnection(KPlug* pSource, KPlug* pDestination) {
    KVynObject* lSource = OwnerOf(pSource);
    if (!lSource || !pDestination) return false;
    IVynObject& lFile = *mObject;
    if (IsHandler(pDestination)) {
        KVynObject* lDestination = OwnerOf(pDestination);
        if (!lDestination) return false;
        lFile.FieldWriteBegin("Connect");
        lFile.FieldWriteC("OO");
        lFile.FieldWriteC(ConnectionName(lSource));
        lFile.FieldWriteC(ConnectionName(lDestination));
        lFile.FieldWriteEnd();
        return true;
    }
    if (pDestination->Is(KProperty::StaticClassId())) {
        KProperty* lProperty = static_cast<KProperty*>(pDestination);
        // A property is named through the object that owns it, so its owner plug must itself be a
        // handler with an object behind it.
        KVynObject* lOwner = OwnerOf(lProperty->GetOwnerObject());
        if (!lOwner) return false;
        lFile.FieldWriteBegin("Connect");
        lFile.FieldWriteC("OP");
        lFile.FieldWriteC(ConnectionName(lSource));
        lFile.FieldWriteC(ConnectionName(lOwner));
        lFile.FieldWriteC(lProperty->GetPropertyName());
        lFile.FieldWriteEnd();
        return true;
    }
    return false;
}

}  // namespace vynsdk_400
