// The objects of a file: the version-6 "Definitions" list of object types
// and the "Objects" section read type by type in that order, and the
// version-5 "Model" fields of the main section. Every object created here is
// registered by name with the object layer so that the connections can find
// it later.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "attributes/kvyndeformer.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "character/kvyncharacter.h"
#include "character/kvyncharacterpose.h"
#include "character/kvyncontrolsetplug.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kvynreaderfront.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "object/kprogress.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

char const kDefinitions[] = "Definitions";
char const kObjectType[] = "ObjectType";
char const kObjects[] = "Objects";
char const kModel[] = "Model";

// The object's property set under a name in the object layer's registry;
// an object without a set is not registered.
void RegisterObject(IVynObject& pLayer, char const* pName, KVynObject& pObject) {
    if (KVynPropertyHandler* lHandler = pObject.GetPropertyHandler()) pLayer.ObjectRegister(pName, lHandler);
}

}  // namespace

bool KVynReaderVyn::ReadDefinitionSection(KVynScene&, KArrayTemplate<ObjectTypeInfo*>& pTypes) {
    if (!mObject || mObject->IsBeforeVersion6()) return true;
    if (!mObject->FieldReadBegin(kDefinitions)) return true;
    {
        KVynReadBlock lBlock(*mObject);
        if (lBlock.IsOpen()) {
            // The names listed so far, so a long list stays linear.
            std::unordered_set<std::string> lListed;
            for (int i = 0; i < pTypes.GetCount(); ++i) {
                if (pTypes[i]) lListed.insert(pTypes[i]->mTypeName.ToChars());
            }
            while (mObject->FieldReadBegin(kObjectType)) {
                std::string lName(mObject->FieldReadC());
                mObject->FieldReadEnd();
                if (!lListed.insert(lName).second) continue;
                ObjectTypeInfo* lInfo = new ObjectTypeInfo();
                lInfo->mTypeName = lName.c_str();
                if (pTypes.Add(lInfo) < 0) delete lInfo;
            }
        }
    }
    mObject->FieldReadEnd();
    return true;
}

bool KVynReaderVyn::ReadObjectSection(KVynScene& pScene, KArrayTemplate<ObjectTypeInfo*>& pTypes) {
    mProgress.BeginSection();
    if (!mObject || !mObject->FieldReadBegin(kObjects)) return true;
    {
        KVynReadBlock lBlock(*mObject);
        if (lBlock.IsOpen()) {
            // Progress over the objects of the listed types.
            int64_t lTotal = 0;
            for (int i = 0; i < pTypes.GetCount(); ++i)
                if (pTypes[i]) lTotal += mObject->FieldGetInstanceCount(pTypes[i]->mTypeName.ToChars());
            int64_t lDone = 0;
            // Each object is registered under its name: the table is sized
            // once for them rather than grown along the read.
            if (lTotal > 0)
                mObject->GetNameRegistry().Reserve(static_cast<size_t>(mObject->GetRegisteredCount()) +
                                                   static_cast<size_t>(lTotal));
            mProgress.Report(mFront, "Retrieving models", 0.0f);
            // Type by type in the order of the definitions: a kind may refer
            // to the objects of the kinds listed before it.
            for (int i = 0; i < pTypes.GetCount(); ++i) {
                if (!pTypes[i]) continue;
                KString lType = pTypes[i]->mTypeName;
                while (mObject->FieldReadBegin(lType.ToChars())) {
                    if (lTotal > 0)
                        mProgress.Report(mFront, nullptr, static_cast<float>(lDone++ * 100.0 / lTotal));
                    KString lName(mObject->FieldReadC());
                    KString lSubType(mObject->FieldReadC());
                    {
                        KVynReadBlock lObjectBlock(*mObject);
                        if (lObjectBlock.IsOpen()) ReadObject(pScene, lType, lSubType, lName);
                    }
                    mObject->FieldReadEnd();
                }
            }
        }
    }
    mObject->FieldReadEnd();
    return true;
}

bool KVynReaderVyn::ReadObject(KVynScene& pScene, KString& pType, KString& pSubType, KString& pName) {
    if (!mObject) return true;
    IVynObject& lLayer = *mObject;
    char const* const lName = pName.ToChars();

    if (pType == kModel) {
        KVynNode* lNode = mManager.CreateKVynNode(lName);
        if (!lNode) return true;
        // Entered before its data, which may name the nodes read before it.
        mNodeArray.Add(lNode->GetName(), reinterpret_cast<uintptr_t>(lNode));
        ReadKVynNode(*lNode);
        RegisterObject(lLayer, lNode->GetName(), *lNode);
    } else if (pType == "Material") {
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial(lName);
        if (!lMaterial) return true;
        ReadKVynMaterial(*lMaterial);
        RegisterObject(lLayer, lMaterial->GetName(), *lMaterial);
    } else if (pType == "Texture") {
        KVynTexture* lTexture = mManager.CreateKVynTexture(lName);
        if (!lTexture) return true;
        ReadKVynTexture(*lTexture);
        RegisterObject(lLayer, lTexture->GetName(), *lTexture);
    } else if (pType == "Deformer") {
        if (pSubType != "Skin" && pSubType != "Cluster") return true;
        KVynDeformer* lDeformer = mManager.CreateKVynDeformer(lName, pSubType.ToChars());
        if (!lDeformer) return true;
        ReadKVynDeformer(*lDeformer);
        pScene.AddDeformer(lDeformer);
        RegisterObject(lLayer, lDeformer->GetName(), *lDeformer);
    } else if (pType == "Pose") {
        if (pSubType == "CharacterPose") {
            int const lIndex = pScene.CreateCharacterPose(lName);
            if (lIndex < 0) return true;
            KVynCharacterPose* lPose = pScene.GetCharacterPose(lIndex);
            if (!lPose || !ReadKVynCharacterPose(*lPose)) pScene.DestroyCharacterPose(lIndex);
        } else if (pSubType == "BindPose" || pSubType == "RestPose") {
            bool const lBindPose = pSubType == "BindPose";
            KVynPose* lPose = mManager.CreateKVynPose(lName, lBindPose);
            if (!lPose) return true;
            if (!ReadKVynPose(lPose, lBindPose) || !pScene.AddPose(lPose)) mManager.DestroyKVynPose(lPose);
        }
    } else if (pType == "GenericNode") {
        KVynGenericNode* lNode = mManager.CreateKVynGenericNode(lName);
        if (!lNode) return true;
        ReadKVynGenericNode(*lNode);
        pScene.AddGenericNode(lNode);
        RegisterObject(lLayer, lNode->GetName(), *lNode);
    } else if (pType == "Constraint") {
        if (pSubType != "Character") return true;
        int const lIndex = pScene.CreateCharacter(lName);
        KVynCharacter* lCharacter = lIndex < 0 ? nullptr : pScene.GetCharacter(lIndex);
        if (!lCharacter) return true;
        // The input is bound by the connections in this layout.
        int lInputIndex = -1;
        ReadKVynCharacter(*lCharacter, lInputIndex);
        RegisterObject(lLayer, lCharacter->GetName(), *lCharacter);
    } else if (pType == "ControlSetPlug") {
        if (pSubType != "ControlSetPlug") return true;
        int const lIndex = pScene.CreateControlSetPlug(lName);
        KVynControlSetPlug* lPlug = lIndex < 0 ? nullptr : pScene.GetControlSetPlug(lIndex);
        if (!lPlug) return true;
        lLayer.FieldReadI("Version", 100);
        KArrayTemplate<KProperty*> lList;
        lPlug->FillPropertyList(&lList);
        lLayer.FieldReadPropertiesList(lList, lPlug->GetPropertyHandler());
        PublishKVynProperties(*lPlug);
        // The connections name the plug as the file does.
        RegisterObject(lLayer, lName, *lPlug);
    }
    return true;
}

bool KVynReaderVyn::ReadNode() {
    if (!mObject) return true;
    IVynObject& lLayer = *mObject;
    int const lCount = lLayer.FieldGetInstanceCount(kModel);
    mProgress.BeginSection();
    mProgress.Report(mFront, "Retrieving models", 0.0f);
    for (int i = 0; i < lCount; ++i) {
        mProgress.Report(mFront, nullptr, static_cast<float>(static_cast<double>(i) * 100.0 / lCount));
        if (!lLayer.FieldReadBegin(kModel)) continue;
        KVynNode* lNode = mManager.CreateKVynNode(lLayer.FieldReadC());
        if (lNode) {
            mNodeArray.Add(lNode->GetName(), reinterpret_cast<uintptr_t>(lNode));
            KVynReadBlock lBlock(lLayer);
            if (lBlock.IsOpen()) {
                ReadKVynNode(*lNode);
                RegisterObject(lLayer, lNode->GetName(), *lNode);
            }
        }
        lLayer.FieldReadEnd();
    }
    if (IProgress* lProgress = KGetGlobalProgress()) lProgress->UpdateSection(nullptr, nullptr);
    return true;
}

}  // namespace vynsdk_400
