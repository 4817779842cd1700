// The attribute of a "Model" block, chosen by its "Type" word, and the
// readers of the small attributes (null, marker, skeleton) and of the
// version-6 generic nodes. The geometry, camera and light readers live in
// their own files.
#include <cstdint>
#include <cstring>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynopticalreference.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynskeleton.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "object/kmemberproperty.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// The attributes the "Type" word names; exact words, case included.
enum EModelType {
    // The result for a word that is not in the table. The node then gets no attribute, which is
    // not an error.
    kTypeNone,
    // No word leads here: a mesh is chosen when the block has no "Type" field at all.
    kTypeMesh,
    kTypeNull,
    // This and the next three must stay together and in the order of KVynMarker::EType, because
    // the marker type is worked out from the distance to this value.
    kTypeMarker,
    kTypeOpticalMarker,
    kTypeIKEffector,
    kTypeFKEffector,
    kTypeRoot,
    kTypeLimb,
    kTypeLimbNode,
    kTypeEffector,
    kTypeNurb,
    kTypePatch,
    kTypeLight,
    kTypeCamera,
    kTypeOptical
};

EModelType ModelTypeFromWord(char const* pWord) {
    struct Entry {
        char const* mWord;
        EModelType mType;
    };
    // The whole word is compared, so "Limb" and "LimbNode" cannot be mixed up and the order of the
    // entries does not matter. Mesh has no entry, so the word "Mesh" gives kTypeNone.
    static Entry const kTable[] = {
        {"Null", kTypeNull},         {"Marker", kTypeMarker},   {"OpticalMarker", kTypeOpticalMarker},
        {"IKEffector", kTypeIKEffector}, {"FKEffector", kTypeFKEffector}, {"Root", kTypeRoot},
        {"Limb", kTypeLimb},         {"LimbNode", kTypeLimbNode}, {"Effector", kTypeEffector},
        {"Nurb", kTypeNurb},         {"Patch", kTypePatch},     {"Light", kTypeLight},
        {"Camera", kTypeCamera},     {"Optical", kTypeOptical},
    };
    for (Entry const& lEntry : kTable) {
        if (std::strcmp(pWord, lEntry.mWord) == 0) return lEntry.mType;
    }
    return kTypeNone;
}

// Three doubles into the red, green and blue of a colour, its alpha kept;
// false, the colour untouched, when the field is absent.
bool ReadRGB(IVynObject& pLayer, char const* pField, KVynColor& pColor) {
    if (!pLayer.FieldReadBegin(pField)) return false;
    double const lRed = pLayer.FieldReadD();
    double const lGreen = pLayer.FieldReadD();
    double const lBlue = pLayer.FieldReadD();
    pLayer.FieldReadEnd();
    pColor.Set(lRed, lGreen, lBlue, pColor.mAlpha);
    return true;
}

// The result tells a stored 0.0 from an absent field, which a read with a default cannot do.
// pValue is written only when the field is present.
bool ReadDouble(IVynObject& pLayer, char const* pField, double& pValue) {
    if (!pLayer.FieldReadBegin(pField)) return false;
    pValue = pLayer.FieldReadD();
    pLayer.FieldReadEnd();
    return true;
}

// A skeleton's "Properties" block: its size and, but for a root, its
// colour. False when the model has no "Properties" field.
bool ReadSkeletonProperties(IVynObject& pLayer, KVynSkeleton& pSkeleton, bool pColor) {
    if (!pLayer.FieldReadBegin("Properties")) return false;
    {
        KVynReadBlock lBlock(pLayer);
        if (lBlock.IsOpen()) {
            double lSize = 0.0;
            // The setter is called only for a field that is there, so a missing "Size" keeps the
            // size the skeleton already has.
            if (ReadDouble(pLayer, "Size", lSize)) pSkeleton.SetLimbNodeSize(lSize);
            KVynColor lColor;
            // pColor is tested first, so without it the "Color" field is not even looked up.
            if (pColor && ReadRGB(pLayer, "Color", lColor)) pSkeleton.SetLimbNodeColor(lColor);
        }
    }
    pLayer.FieldReadEnd();
    // True means that the field was present, even if its block did not open or held no size. The
    // limb node case relies on this to choose between the two places a size can come from.
    return true;
}

// Sets the skeleton type and reads the fields that go with it. Only the limb has a length, and
// only the limb and the limb node take a colour.
void ReadSkeleton(IVynObject& pLayer, KVynSkeleton& pSkeleton, EModelType pType) {
    switch (pType) {
        case kTypeRoot:
            pSkeleton.SetSkeletonType(KVynSkeleton::eRoot);
            ReadSkeletonProperties(pLayer, pSkeleton, false);
            break;
        case kTypeLimb: {
            pSkeleton.SetSkeletonType(KVynSkeleton::eLimb);
            double lLength = 0.0;
            if (ReadDouble(pLayer, "LimbLength", lLength)) pSkeleton.SetLimbLength(lLength);
            ReadSkeletonProperties(pLayer, pSkeleton, true);
            break;
        }
        case kTypeLimbNode: {
            pSkeleton.SetSkeletonType(KVynSkeleton::eLimbNode);
            // Older files gave the size on the model, in hundredths.
            double lSize = 0.0;
            // The order of the two tests matters: the model's own "Size" is read only when there
            // is no "Properties" field, so a size from the block is never overwritten. A stored
            // 0.5 becomes 50.
            if (!ReadSkeletonProperties(pLayer, pSkeleton, true) && ReadDouble(pLayer, "Size", lSize))
                pSkeleton.SetLimbNodeSize(lSize * 100.0);
            break;
        }
        default:
            // Written with the root's fields.
            pSkeleton.SetSkeletonType(KVynSkeleton::eEffector);
            ReadSkeletonProperties(pLayer, pSkeleton, false);
            break;
    }
}

// The marker's colour from the default values of its "Color" channel; the
// field positions are rewound afterwards so that the channels are read
// again in full later.
void ReadMarkerColorChannel(IVynObject& pLayer, KVynColor& pColor) {
    // Starts from the colour passed in, so a component whose channel or "Default" is missing keeps
    // its value.
    double lRGB[3] = {pColor.mRed, pColor.mGreen, pColor.mBlue};
    while (pLayer.FieldReadBegin("Channel")) {
        // The name must be read before the block is entered. Channels with another name are closed
        // again below without looking inside, and the loop goes on to the next one.
        bool const lColor = std::strcmp(pLayer.FieldReadC(), "Color") == 0;
        if (lColor) {
            KVynReadBlock lBlock(pLayer);
            if (lBlock.IsOpen()) {
                while (pLayer.FieldReadBegin("Channel")) {
                    char const* lName = pLayer.FieldReadC();
                    // X, Y and Z stand for red, green and blue, giving the indices 0, 1 and 2. Any
                    // other child gives -1 and is skipped, though its field still has to be
                    // closed.
                    int const lComponent = std::strcmp(lName, "X") == 0   ? 0
                                           : std::strcmp(lName, "Y") == 0 ? 1
                                           : std::strcmp(lName, "Z") == 0 ? 2
                                                                          : -1;
                    if (lComponent >= 0) {
                        KVynReadBlock lChild(pLayer);
                        if (lChild.IsOpen()) lRGB[lComponent] = pLayer.FieldReadD("Default", lRGB[lComponent]);
                    }
                    pLayer.FieldReadEnd();
                }
            }
        }
        pLayer.FieldReadEnd();
        // Tested after FieldReadEnd so that the field is closed before leaving. Only the first
        // "Color" channel counts.
        if (lColor) break;
    }
    pLayer.FieldReadResetPosition();
    pColor.Set(lRGB[0], lRGB[1], lRGB[2], pColor.mAlpha);
}

}  // namespace

// Makes the attribute named by "Type", lets its reader fill it from the same block and hands it to
// the node. Whether attaching comes before or after reading differs by case: where the reader or a
// later step works on channels, the attribute is attached first. If the manager cannot make it,
// the node stays without one and the result is still true.
bool KVynReaderVyn::ReadKVynNodeAttribute(KVynNode& pNode) {
    IVynObject& lLayer = *mObject;
    EModelType lType = kTypeMesh;
    if (lLayer.FieldReadBegin("Type")) {
        KString const lWord(lLayer.FieldReadC());
        lLayer.FieldReadEnd();
        lType = ModelTypeFromWord(lWord.ToChars());
    }

    bool lAttached = false;
    switch (lType) {
        case kTypeMesh:
            if (KVynMesh* lMesh = mManager.CreateKVynMesh()) {
                ReadKVynMesh(*lMesh);
                pNode.SetNodeAttribute(lMesh);
                lAttached = true;
            }
            break;
        case kTypeNull:
            if (KVynNull* lNull = mManager.CreateKVynNull()) {
                ReadKVynNull(*lNull);
                pNode.SetNodeAttribute(lNull);
                lAttached = true;
            }
            break;
        case kTypeMarker:
        case kTypeOpticalMarker:
        case kTypeIKEffector:
        case kTypeFKEffector:
            if (KVynMarker* lMarker = mManager.CreateKVynMarker()) {
                // The type is the distance from kTypeMarker: for kTypeIKEffector that is 5 - 3 =
                // 2. It has to be set before ReadKVynMarker runs, which asks for it to decide on
                // the reach values.
                lMarker->SetType(static_cast<KVynMarker::EType>(lType - kTypeMarker));
                // Attached first: the effector's reach values are channels.
                pNode.SetNodeAttribute(lMarker);
                lAttached = true;
                ReadKVynMarker(*lMarker);
            }
            break;
        case kTypeRoot:
        case kTypeLimb:
        case kTypeLimbNode:
        case kTypeEffector:
            if (KVynSkeleton* lSkeleton = mManager.CreateKVynSkeleton()) {
                ReadSkeleton(lLayer, *lSkeleton, lType);
                pNode.SetNodeAttribute(lSkeleton);
                lAttached = true;
            }
            break;
        case kTypeNurb:
            if (KVynNurb* lNurb = mManager.CreateKVynNurb()) {
                ReadKVynNurb(*lNurb);
                pNode.SetNodeAttribute(lNurb);
                lAttached = true;
            }
            break;
        case kTypePatch:
            if (KVynPatch* lPatch = mManager.CreateKVynPatch()) {
                ReadKVynPatch(*lPatch);
                pNode.SetNodeAttribute(lPatch);
                lAttached = true;
            }
            break;
        case kTypeLight:
            if (KVynLight* lLight = mManager.CreateKVynLight()) {
                pNode.SetNodeAttribute(lLight);
                lAttached = true;
                ReadKVynLight(*lLight);
            }
            break;
        case kTypeCamera:
            if (KVynCamera* lCamera = mManager.CreateKVynCamera()) {
                // Attaching starts the camera's channels from fixed values;
                // attached first, its channels then follow what was read.
                pNode.SetNodeAttribute(lCamera);
                lAttached = true;
                ReadKVynCamera(*lCamera);
                lCamera->UpdateDefaultTakeFromProperties();
            }
            break;
        case kTypeOptical:
            if (KVynOpticalReference* lOptical = mManager.CreateKVynOpticalReference()) {
                pNode.SetNodeAttribute(lOptical);
                lAttached = true;
            }
            break;
        case kTypeNone: break;
    }

    // Only for version 5, where user properties have blocks of their own, and only once an
    // attribute is attached. Version 6 files bring them in with the property list.
    if (lAttached && lLayer.IsBeforeVersion6()) ReadUserProperties(pNode);
    // Cleared after each model, whichever type it had, so that entries gathered for one do not
    // carry over to the next.
    mTexturePendingArray.Clear();
    return true;
}

// The null's own size stays when the "Properties" field, its block or "Size" is missing.
bool KVynReaderVyn::ReadKVynNull(KVynNull& pNull) {
    IVynObject& lLayer = *mObject;
    if (!lLayer.FieldReadBegin("Properties")) return true;
    {
        KVynReadBlock lBlock(lLayer);
        double lSize = 0.0;
        if (lBlock.IsOpen() && ReadDouble(lLayer, "Size", lSize)) pNull.SetSize(lSize);
    }
    lLayer.FieldReadEnd();
    return true;
}

bool KVynReaderVyn::ReadKVynMarker(KVynMarker& pMarker) {
    IVynObject& lLayer = *mObject;
    // Taken from the marker because SetColor below runs in every case: alpha, and any component
    // the file does not give, go back as they were.
    KVynColor lColor = pMarker.GetColor();
    if (lLayer.FieldReadBegin("Properties")) {
        {
            KVynReadBlock lBlock(lLayer);
            if (lBlock.IsOpen()) {
                // The marker's current values serve as the defaults here, so an absent field
                // writes back what was already there. The look is a plain cast of the stored
                // number.
                pMarker.SetLook(static_cast<KVynMarker::ELook>(lLayer.FieldReadI("Look", pMarker.GetLook())));
                pMarker.SetSize(lLayer.FieldReadD("Size", pMarker.GetSize()));
                ReadRGB(lLayer, "Color", lColor);
                KVynVector4 lPivot;
                // The pivot is set only when its field exists; otherwise the marker keeps the one
                // it had.
                if (lLayer.FieldReadBegin("IKPivot")) {
                    for (int i = 0; i < 3; ++i) lPivot[i] = lLayer.FieldReadD();
                    lLayer.FieldReadEnd();
                    pMarker.SetIKPivot(lPivot);
                }
                pMarker.SetShowLabel(lLayer.FieldReadI("ShowLabel", pMarker.GetShowLabel() ? 1 : 0) != 0);
            }
        }
        lLayer.FieldReadEnd();
    } else {
        // Without a "Properties" field, the colour channel is the only source used for the colour,
        // and look, size, pivot and label stay as they are.
        ReadMarkerColorChannel(lLayer, lColor);
    }
    pMarker.SetColor(lColor);

    // The reach fields are read from the model block itself, so this comes after the "Properties"
    // field has been closed. Inside it, they would be looked up at the wrong level.
    if (pMarker.GetType() == KVynMarker::eIK_Effector) {
        pMarker.SetDefaultIKReachTranslation(lLayer.FieldReadD("IKReachTranslation", 0.0));
        pMarker.SetDefaultIKReachRotation(lLayer.FieldReadD("IKReachRotation", 0.0));
        if (KVynMarkerProperties* lSet = pMarker.GetPropertyHandler()) {
            for (char const* lName : {"IK Reach Translation", "IK Reach Rotation"}) {
                // Made only when the set has no property of that name, so one that is already
                // there is kept and not doubled.
                if (!lSet->FindPropertyByName(lName)) KCreateAnimatedProperty(*lSet, lName, lName);
            }
        }
    }
    return true;
}

// Fills a generic node's property set straight from the block. With no object to read from, the
// node is left alone and the result is true.
bool KVynReaderVyn::ReadKVynGenericNode(KVynGenericNode& pNode) {
    if (!mObject) return true;
    mObject->FieldReadI("Version", 100);
    // No expected list: every property the block lists is made in the set.
    KArrayTemplate<KProperty*> lNone;
    mObject->FieldReadPropertiesList(lNone, pNode.GetPropertyHandler());
    // Publishing has to follow the read, since the properties it works on are made while the list
    // is being read.
    PublishKVynProperties(pNode);
    return true;
}

}  // namespace vynsdk_400
