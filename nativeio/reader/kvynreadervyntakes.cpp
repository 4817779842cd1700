// The takes: each selected take of the "Takes" section read into a take node
// of its own on every object it animates (nodes, the camera switcher,
// generic nodes, characters, textures, materials), moved in time by its
// import offset and recorded in the scene. Nodes and characters are found
// through name indexes built once per take, so a take naming every node of a
// large scene stays linear.
#include <climits>
#include <cstring>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "character/kvyncharacter.h"
#include "curves/kfcurvefiltertimeshiftandscale.h"
#include "curves/kfcurveglobal.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/kset.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynreaderfront.h"
#include "nativeio/reader/kvynnodenameindex.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvyntakefile.h"
#include "object/kprogress.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

char const kTakes[] = "Takes";
char const kTake[] = "Take";
char const kFileName[] = "FileName";
char const kModel[] = "Model";
char const kGenericNode[] = "GenericNode";
char const kConstraint[] = "Constraint";
char const kTexture[] = "Texture";
char const kMaterial[] = "Material";
char const kCameraSwitcherName[] = "Camera Switcher";
char const kCameraSwitcherFullName[] = "Model::Camera Switcher";
char const kDefaultTake[] = "Default";
int const kTimeWarpSetGrowth = 20;
// Take files of older headers name no fallback block.
int const kTakeBlockFallbackVersion = 2000;

// A take's time warps, installed for the curve readers while its channels
// are read. On every way out the set is uninstalled and its warps handed
// back: one no curve holds any more is destroyed, the others go with the
// last curve that lets them go.
class KTimeWarpSetScope {
public:
    explicit KTimeWarpSetScope(KSet& pSet) : mSet(pSet) {}
    ~KTimeWarpSetScope() {
        KFCurve_SetTWSet(nullptr);
        std::vector<KFCurveNode*> lWarps;
        lWarps.reserve(static_cast<size_t>(mSet.GetCount()));
        for (int i = 0; i < mSet.GetCount(); ++i)
            lWarps.push_back(reinterpret_cast<KFCurveNode*>(mSet.GetFromIndex(i)));
        mSet.Clear();
        for (KFCurveNode* lWarp : lWarps) KFCurveNodeReleaseTimeWarp(lWarp);
    }
    void Install() { KFCurve_SetTWSet(&mSet); }

private:
    KTimeWarpSetScope(KTimeWarpSetScope const&) = delete;
    KTimeWarpSetScope& operator=(KTimeWarpSetScope const&) = delete;

    KSet& mSet;
};

// Sums and differences of times stop at the ends of the time line.
int64_t ClampTime(int64_t pTime) { return pTime < KTime::kMinusInfinite ? KTime::kMinusInfinite : pTime; }

int64_t AddTimes(int64_t pA, int64_t pB) {
    int64_t lSum = 0;
    if (__builtin_add_overflow(pA, pB, &lSum)) return pB > 0 ? KTime::kInfinite : KTime::kMinusInfinite;
    return ClampTime(lSum);
}

int64_t SubtractTimes(int64_t pA, int64_t pB) {
    int64_t lDifference = 0;
    if (__builtin_sub_overflow(pA, pB, &lDifference)) return pB < 0 ? KTime::kInfinite : KTime::kMinusInfinite;
    return ClampTime(lDifference);
}

// The field's next value as text; a value that is not there reads as "".
KString NextText(KVyn& pFile) {
    char const* lValue = pFile.FieldReadC();
    return KString(lValue ? lValue : "");
}

bool IsCameraSwitcherName(KString const& pName) {
    return pName == kCameraSwitcherName || pName == kCameraSwitcherFullName;
}

// The objects a take's shift visits, in their order, each once: the camera
// switcher, the entity's nodes, materials and textures. Only those whose
// current take is the take: an object the take does not animate was left on
// its default take, which no take's shift may move.
std::vector<KVynTakeNodeContainer*> ShiftedObjects(KVynScene& pScene, char const* pTake) {
    std::vector<KVynTakeNodeContainer*> lObjects;
    auto lAdd = [&](KVynTakeNodeContainer* pObject) {
        if (!pObject) return;
        char const* lName = pObject->GetCurrentTakeNodeName();
        if (lName && KString(lName) == pTake) lObjects.push_back(pObject);
    };
    KVynNode* lSwitcher = pScene.GetCameraSwitcher();
    lAdd(lSwitcher);
    if (KVynEntity* lEntity = pScene.GetEntity()) {
        for (int i = 0; i < lEntity->GetNodeCount(); ++i) {
            KVynNode* lNode = lEntity->GetNode(i);
            if (lNode != lSwitcher) lAdd(lNode);
        }
        for (int i = 0; i < lEntity->GetMaterialCount(); ++i) lAdd(lEntity->GetMaterial(i));
        for (int i = 0; i < lEntity->GetTextureCount(); ++i) lAdd(lEntity->GetTexture(i));
        for (int i = 0; i < lEntity->GetGenericNodeCount(); ++i) lAdd(lEntity->GetGenericNode(i));
    }
    // Characters keep their take apart from the scene's switch: the take is
    // made current on each that holds it (ShiftDone puts them back).
    for (int i = 0; i < pScene.GetCharacterCount(); ++i) {
        KVynCharacter* lCharacter = pScene.GetCharacter(i);
        if (lCharacter && lCharacter->SetCurrentTakeNode(pTake)) lObjects.push_back(lCharacter);
    }
    return lObjects;
}

// Every character back on its default take after a shift.
void ShiftDone(KVynScene& pScene) {
    for (int i = 0; i < pScene.GetCharacterCount(); ++i)
        if (KVynCharacter* lCharacter = pScene.GetCharacter(i)) lCharacter->SetCurrentTakeNode(0);
}

// A take switch the read makes for itself. An object that the take does not
// animate has no take node of its name and stays on its default take: the
// scene's answer is false then, which is no fault of the file, so its error
// holder is left as the read found it.
void SwitchTake(KVynScene& pScene, char const* pTake) {
    KError& lError = pScene.GetError();
    int const lId = lError.GetLastErrorID();
    KString const lText(lError.GetLastErrorString());
    pScene.SetCurrentTake(pTake);
    lError.SetLastError(lId, lText.ToChars());
}


// ---- A node's channels read into a take that keeps its transform and
// visibility as values: only a channel the block keys, or sets more than a
// value of, is made. What is read equals what the channels' own reader
// makes of the whole tree; at the first field it does not expect, the tree
// is made whole and that reader goes on from there.

char const kChannelField[] = "Channel";
int const kMadeLayerTypes[3] = {KFCL_ADD, KFCL_EULER_XYZ, KFCL_MULT};
char const* const kTransformGroupNames[3] = {"T", "R", "S"};
char const* const kKeptComponentNames[3] = {"X", "Y", "Z"};
uint32_t const kKeptTransform =
    KVynTakeNode::kFoldTranslation | KVynTakeNode::kFoldRotation | KVynTakeNode::kFoldScaling;

bool IsFieldNamed(char const* pText, char const* pName) { return pText && std::strcmp(pText, pName) == 0; }

// Enters the current field's block as the channels' own reader does.
bool EnterChannel(KVyn& pFile) {
    if (pFile.FieldReadBlockBegin()) return true;
    if (pFile.FieldGetCount() == 0) pFile.FieldReadBlockEnd();
    return false;
}

// The channels of the current block from instance pFrom on, by the
// channels' own reader.
void ReadChannelsFrom(KVyn& pFile, KFCurveNode* pParent, int pFrom) {
    if (pFrom < pFile.FieldGetInstanceCount(kChannelField) && pFile.FieldReadBegin(kChannelField, pFrom))
        while (KFCurveNodeCreate(&pFile, pParent, false, true, false)) {
        }
}

// A field of a component's block: 0 a value, 1 keys or extrapolations,
// -1 anything else.
int ComponentKindOf(char const* pName) {
    if (IsFieldNamed(pName, "Default") || IsFieldNamed(pName, "Color")) return 0;
    if (IsFieldNamed(pName, "KeyVer") || IsFieldNamed(pName, "KeyCount") || IsFieldNamed(pName, "Key") ||
        IsFieldNamed(pName, "Pre-Extrapolation") || IsFieldNamed(pName, "Post-Extrapolation"))
        return 1;
    return -1;
}

// The fields of a component's block: 0 a value at most, 1 keys or
// extrapolations too, -1 anything else.
int ComponentKind(KVyn& pFile) {
    int lKind = 0;
    for (int f = 0; f < pFile.FieldGetCount(); ++f) {
        int const lField = ComponentKindOf(pFile.FieldGetName(f));
        if (lField < 0) return -1;
        if (lField > lKind) lKind = lField;
    }
    return lKind;
}

// Only channels and a layer type of pLayerType (or none): what the channels'
// own reader leaves as made.
bool PlainGroup(KVyn& pFile, int pLayerType) {
    for (int f = 0; f < pFile.FieldGetCount(); ++f) {
        char const* lName = pFile.FieldGetName(f);
        if (IsFieldNamed(lName, kChannelField)) continue;
        if (!IsFieldNamed(lName, "LayerType")) return false;
        int const lType = pFile.FieldReadI("LayerType", 0);
        if (lType != pLayerType && lType != KFCL_NOLAYER) return false;
    }
    return true;
}

// Whether the current block's channels are pNames, in order.
bool ChannelsNamed(KVyn& pFile, char const* const* pNames, int pCount) {
    if (pFile.FieldGetInstanceCount(kChannelField) != pCount) return false;
    for (int i = 0; i < pCount; ++i) {
        if (!pFile.FieldReadBegin(kChannelField, i) || !IsFieldNamed(pFile.FieldReadC(), pNames[i])) return false;
    }
    return true;
}

class KKeptTakeReader {
public:
    KKeptTakeReader(KVyn& pFile, KVynTakeNode& pTake) : mFile(pFile), mTake(pTake) {}

    void Read() {
        int const lCount = mFile.FieldGetInstanceCount(kChannelField);
        for (int i = 0; i < lCount; ++i) {
            if (!mFile.FieldReadBegin(kChannelField, i)) break;
            char const* lName = mFile.FieldReadC();
            // While T, R and S are all kept as values the tree holds no
            // "Transform".
            uint32_t const lKept = mTake.GetFoldedChannels();
            bool lHandled = false;
            if (IsFieldNamed(lName, "Transform") && (lKept & kKeptTransform) == kKeptTransform) {
                lHandled = ReadTransform();
            } else if (IsFieldNamed(lName, "Visibility") && (lKept & KVynTakeNode::kFoldVisibility)) {
                lHandled = ReadVisibility();
            }
            if (!lHandled) {
                ReadChannelsFrom(mFile, MakeWhole(), i);
                return;
            }
            mFile.FieldReadEnd();
            if (mWhole) {
                // The rest of the channels, at this level too.
                ReadChannelsFrom(mFile, mTake.GetKFCurveNode(), i + 1);
                return;
            }
        }
    }

private:
    KFCurveNode* MakeWhole() {
        mWhole = true;
        return mTake.GetKFCurveNode();
    }

    // Inside the "Transform" field; false, nothing read, when its block is
    // not the made layout.
    bool ReadTransform() {
        if (!EnterChannel(mFile)) return true;
        bool lPlain = mFile.FieldGetCount() == 1 && IsFieldNamed(mFile.FieldGetName(0), kChannelField) &&
                      ChannelsNamed(mFile, kTransformGroupNames, 3);
        if (!lPlain) {
            mFile.FieldReadBlockEnd();
            return false;
        }
        for (int c = 0; c < 3; ++c) {
            mFile.FieldReadBegin(kChannelField, c);
            int const lResume = ReadGroup(c);
            if (lResume >= 0) {
                ReadChannelsFrom(mFile, takenode::FindChild(mTake.GetKFCurveNode(), "Transform"), lResume);
                break;
            }
            mFile.FieldReadEnd();
        }
        mFile.FieldReadBlockEnd();
        return true;
    }

    // Inside the field of "T", "R" or "S". The channel from which the
    // channels' own reader goes on in the "Transform" block once the tree
    // is whole; -1 while it is not.
    int ReadGroup(int pGroup) {
        if (!EnterChannel(mFile)) return -1;
        if (!PlainGroup(mFile, kMadeLayerTypes[pGroup]) || !ChannelsNamed(mFile, kKeptComponentNames, 3)) {
            mFile.FieldReadBlockEnd();
            MakeWhole();
            return pGroup;
        }
        uint32_t const lBit = KVynTakeNode::kFoldTranslation << pGroup;
        for (int i = 0; i < 3; ++i) {
            mFile.FieldReadBegin(kChannelField, i);
            bool const lEntered = EnterChannel(mFile);
            int const lKind = lEntered ? ComponentKind(mFile) : 0;
            if (lKind < 0) {
                mFile.FieldReadBlockEnd();
                MakeWhole();
                ReadChannelsFrom(mFile, takenode::FindChild(mTake.GetKFCurveNode(), "Transform")->Get(pGroup), i);
                mFile.FieldReadBlockEnd();
                mFile.FieldReadEnd();
                return pGroup + 1;
            }
            if (lEntered) {
                if (lKind == 0 && (mTake.GetFoldedChannels() & lBit)) {
                    if (mFile.FieldReadBegin("Default")) {
                        mTake.SetFoldedValue(3 * pGroup + i, static_cast<float>(mFile.FieldReadD()));
                        mFile.FieldReadEnd();
                    }
                } else if (KFCurve* lCurve = KeptCurve(lBit, 3 * pGroup + i)) {
                    KFCurveCreate(&mFile, lCurve, false, false);
                }
                mFile.FieldReadBlockEnd();
            }
            mFile.FieldReadEnd();
        }
        mFile.FieldReadBlockEnd();
        return -1;
    }

    // The curve of slot pSlot of channel pBit, the channel kept as its
    // curves (made from its values) from now on.
    KFCurve* KeptCurve(uint32_t pBit, int pSlot) {
        mTake.KeepChannelsAsCurves(pBit);
        return mTake.GetChannelKeepingFolded(static_cast<KVynTakeNode::EChannel>(pSlot));
    }

    // Inside the "Visibility" field; false, nothing read, when its block is
    // more than a curve in the made layer type.
    bool ReadVisibility() {
        if (!EnterChannel(mFile)) return true;
        bool lPlain = mFile.FieldGetInstanceCount("LayerType") == 1 && mFile.FieldReadI("LayerType", 0) == KFCL_ADD;
        bool lKeyed = false;
        for (int f = 0; f < mFile.FieldGetCount() && lPlain; ++f) {
            char const* lName = mFile.FieldGetName(f);
            if (IsFieldNamed(lName, "LayerType")) continue;
            int const lKind = ComponentKindOf(lName);
            lPlain = lKind >= 0;
            lKeyed = lKeyed || lKind > 0;
        }
        if (lPlain && !lKeyed) {
            if (mFile.FieldReadBegin("Default")) {
                mTake.SetFoldedValue(9, static_cast<float>(mFile.FieldReadD()));
                mFile.FieldReadEnd();
            }
        } else if (lPlain) {
            if (KFCurve* lCurve = KeptCurve(KVynTakeNode::kFoldVisibility, KVynTakeNode::eVisibility))
                KFCurveCreate(&mFile, lCurve, false, false);
        }
        mFile.FieldReadBlockEnd();
        return lPlain;
    }

    KVyn& mFile;
    KVynTakeNode& mTake;
    bool mWhole = false;
};
}  // namespace

bool KVynReaderVyn::ReadAnimation(KVynScene& pScene) {
    if (!mObject || !mOptions) return true;
    IVynObject& lFile = *mObject;
    bool lResult = true;
    IProgress* lProgress = KGetGlobalProgress();
    if (lFile.FieldReadBegin(kTakes)) {
        {
            KVynReadBlock lTakes(lFile);
            if (lTakes.IsOpen()) {
                // The options' first take info of each name, found without a
                // search per take.
                std::unordered_map<std::string, KVynTakeInfo*> lInfoByName;
                for (int i = 0; i < mOptions->mTakeInfo.GetCount(); ++i) {
                    KVynTakeInfo* lInfo = mOptions->mTakeInfo[i];
                    if (lInfo && !lInfo->mName.IsEmpty()) lInfoByName.emplace(lInfo->mName.ToChars(), lInfo);
                }
                while (lFile.FieldReadBegin(kTake)) {
                    char const* lName = lFile.FieldReadC();
                    auto lFound = lInfoByName.find(lName ? lName : "");
                    KVynTakeInfo* lInfo = lFound == lInfoByName.end() ? nullptr : lFound->second;
                    if (lInfo && lInfo->mSelect) {
                        KVynReadBlock lBlock(lFile);
                        if (lBlock.IsOpen()) {
                            mProgress.BeginSection();
                            if (ReadTakeAnimation(pScene, lInfo))
                                pScene.AppendTakeInfo(*lInfo);
                            else
                                lResult = false;
                            if (lProgress) lProgress->UpdateSection(nullptr, nullptr);
                        }
                    }
                    lFile.FieldReadEnd();
                }
            }
        }
        lFile.FieldReadEnd();
    }
    if (pScene.GetTakeInfo(mOptions->mCurrentTakeName)) SwitchTake(pScene, mOptions->mCurrentTakeName.ToChars());
    return lResult;
}

bool KVynReaderVyn::ReadTakeAnimation(KVynScene& pScene, KVynTakeInfo* pTakeInfo) {
    if (!mObject || !pTakeInfo) return false;
    IVynObject& lFile = *mObject;
    if (!lFile.FieldReadBegin(kFileName)) {
        ReadNodeAnimation(lFile, pScene, pTakeInfo);
        return TimeShiftNodeAnimation(pScene, pTakeInfo);
    }
    KString const lName = NextText(lFile);
    lFile.FieldReadEnd();

    // Only a name inside the file's own tree is opened, and only for reading;
    // any other is a file that does not open.
    std::string const lPath = KVynConfinedTakeFilePath(KVynRealDirectoryOf(lFile.GetFullPathName()), lName.ToChars());
    KVynReadOnlyProject lTakeFile;
    bool lRead = false;
    if (!lPath.empty() && lTakeFile.ProjectOpenDirect(lPath.c_str(), false, true, nullptr)) {
        lRead = ReadNodeAnimation(lTakeFile, pScene, pTakeInfo);
        lTakeFile.ProjectCloseSection();
    } else if (lFile.GetVersion() >= kTakeBlockFallbackVersion) {
        lRead = ReadNodeAnimation(lFile, pScene, pTakeInfo);
    } else if (lPath.empty()) {
        mError.SetLastErrorID(eFileNotOpened);
    } else {
        int lId = lTakeFile.GetLastErrorID();
        if (lId != eFileCorrupted && lId != eFileNotOpened) lId = eUnidentifiedError;
        mError.SetLastError(lId, lTakeFile.GetLastErrorString());
    }
    lTakeFile.ProjectClose();
    return lRead && TimeShiftNodeAnimation(pScene, pTakeInfo);
}

bool KVynReaderVyn::ReadNodeAnimation(KVyn& pFile, KVynScene& pScene, KVynTakeInfo* pTakeInfo) {
    if (!pTakeInfo) return true;
    KSet lTimeWarps(kTimeWarpSetGrowth);
    KTimeWarpSetScope lTimeWarpScope(lTimeWarps);
    ReadTimeWarps(pFile, lTimeWarps);
    lTimeWarpScope.Install();

    long long const lTotal = static_cast<long long>(pFile.FieldGetInstanceCount(kModel)) +
                             pFile.FieldGetInstanceCount(kTexture) + pFile.FieldGetInstanceCount(kMaterial);
    long long lCount = 0;
    auto lProgress = [&]() {
        if (lTotal > 0) mProgress.Report(mFront, nullptr, static_cast<float>(lCount * 100.0 / lTotal));
        ++lCount;
    };
    KString const lTake = pTakeInfo->mImportName;
    {
        KString lText("Retrieving take ");
        lText += lTake;
        mProgress.Report(mFront, lText.ToChars(), 0.0f);
    }
    pTakeInfo->SetTakeThumbnail(ReadThumbnail());

    bool const lMerge = mOptions && mOptions->GetOption(KStreamOptionsVyn::kNodeAnimation);
    bool const lVersion5 = mObject && mObject->IsBeforeVersion6();

    // The object's take node of this take, current while its channels are
    // read from the field's block; the object ends on its default take.
    // pShininessPercent: a version-5 material, whose file holds shininess
    // times 100 (keys, tangents and default alike).
    auto lReadObject = [&](KVynTakeNodeContainer& pObject, bool pMergeChannels, KVynGeometry* pGeometry,
                           bool pShininessPercent = false, bool pKeepable = false) {
        bool const lKeep = pKeepable && !pMergeChannels && !pGeometry && !pShininessPercent;
        KVynTakeNode* const lMade =
            lKeep ? pObject.CreateFoldedTakeNode(lTake.ToChars(), 0) : pObject.CreateTakeNode(lTake.ToChars());
        // A take the object cannot hold is not read into another one.
        if (pObject.SetCurrentTakeNode(lTake.ToChars())) {
            KVynReadBlock lBlock(pFile);
            KVynTakeNode* lTakeNode = pObject.GetCurrentTakeNode();
            if (lKeep && lTakeNode && lTakeNode == lMade && lMade->GetFoldedChannels() == KVynTakeNode::kFoldAll) {
                if (lBlock.IsOpen()) KKeptTakeReader(pFile, *lMade).Read();
                pObject.SetCurrentTakeNode(0);
                return;
            }
            KFCurveNode* lTree = lTakeNode ? lTakeNode->GetKFCurveNode() : nullptr;
            if (lBlock.IsOpen() && lTree) {
                // Only a shininess channel the block holds is scaled: its curve
                // is set aside, and one the block reads takes its place.
                KFCurveNode* lShininess = pShininessPercent ? takenode::FindDescendant(lTree, "Shininess") : nullptr;
                KFCurve* lKept = lShininess ? lShininess->FCurveSet(nullptr, false) : nullptr;
                ReadAnimation(pFile, lTree);
                if (lShininess && lShininess->FCurveGet()) {
                    lShininess->FCurveGet()->KeyScaleValueAndTangeant(false, 0.01f);
                    if (lKept) lKept->Destroy();
                } else if (lShininess) {
                    lShininess->FCurveSet(lKept, false);
                }
                if (pGeometry) pGeometry->CleanShapeChannels(lTakeNode);
                if (pMergeChannels) MergeLayerAndTimeWarp(lTree, nullptr);
            }
        }
        pObject.SetCurrentTakeNode(0);
    };

    KVynNodeNameIndex lNodes;
    KVynNode* lRoot = pScene.GetRootNode();
    while (pFile.FieldReadBegin(kModel)) {
        lProgress();
        KString const lName = NextText(pFile);
        KVynNode* lNode = nullptr;
        if (IsCameraSwitcherName(lName)) {
            lNode = pScene.GetCameraSwitcher();
        } else if (lRoot) {
            if (!lNodes.IsBuilt()) lNodes.Build(*lRoot);
            lNode = lNodes.Find(lName.ToChars());
        }
        if (lNode) {
            // A null's take may keep its transform and visibility as values.
            KVynNodeAttribute* lAttribute = lNode->GetNodeAttribute();
            bool const lKeepable = !lAttribute || lAttribute->GetAttributeType() == KVynNodeAttribute::eNull;
            lReadObject(*lNode, lMerge, lVersion5 ? lNode->GetGeometry() : nullptr, false, lKeepable);
        }
        pFile.FieldReadEnd();
    }

    KVynEntity* lEntity = pScene.GetEntity();
    while (pFile.FieldReadBegin(kGenericNode)) {
        KString const lName = NextText(pFile);
        if (KVynGenericNode* lGeneric = lEntity ? lEntity->GetGenericNode(lName.ToChars()) : nullptr)
            lReadObject(*lGeneric, false, nullptr);
        pFile.FieldReadEnd();
    }
    // Characters by name, indexed on the first block that names one.
    std::unordered_map<std::string, KVynCharacter*> lCharacters;
    bool lCharactersIndexed = false;
    while (pFile.FieldReadBegin(kConstraint)) {
        if (!lCharactersIndexed) {
            lCharactersIndexed = true;
            for (int i = 0; i < pScene.GetCharacterCount(); ++i)
                if (KVynCharacter* lCharacter = pScene.GetCharacter(i))
                    if (lCharacter->GetName()) lCharacters.emplace(lCharacter->GetName(), lCharacter);
        }
        KString const lName = KVynSdkManager::PrefixName("Constraint::", NextText(pFile).ToChars());
        auto const lFound = lCharacters.find(lName.ToChars());
        if (lFound != lCharacters.end()) lReadObject(*lFound->second, false, nullptr);
        pFile.FieldReadEnd();
    }
    while (pFile.FieldReadBegin(kTexture)) {
        lProgress();
        KString const lName = NextText(pFile);
        if (KVynTexture* lTexture = lEntity ? lEntity->GetTexture(lName) : nullptr)
            lReadObject(*lTexture, lMerge, nullptr);
        pFile.FieldReadEnd();
    }
    while (pFile.FieldReadBegin(kMaterial)) {
        lProgress();
        KString const lName = NextText(pFile);
        if (KVynMaterial* lMaterial = lEntity ? lEntity->GetMaterial(lName) : nullptr)
            lReadObject(*lMaterial, lMerge, nullptr, lVersion5);
        pFile.FieldReadEnd();
    }
    return true;
}

bool KVynReaderVyn::TimeShiftNodeAnimation(KVynScene& pScene, KVynTakeInfo* pTakeInfo) {
    if (!pTakeInfo) return true;
    KString const lTake = pTakeInfo->mImportName;
    SwitchTake(pScene, lTake.ToChars());
    std::vector<KVynTakeNodeContainer*> const lObjects = ShiftedObjects(pScene, lTake.ToChars());

    int64_t lShift = 0;
    if (pTakeInfo->mImportOffsetType == 1) {
        lShift = pTakeInfo->mImportOffset.Get();
    } else {
        KTime lStart(KTime::kInfinite);
        KTime lStop(-KTime::kInfinite);
        bool lKeyed = false;
        // Each object's own keys: a node's subtree is walked here already.
        for (KVynTakeNodeContainer* lObject : lObjects)
            if (lObject->KVynTakeNodeContainer::GetAnimationInterval(lStart, lStop)) lKeyed = true;
        // A take without keys has no earliest key to move.
        if (lKeyed && lStart.Get() != KTime::kInfinite)
            lShift = SubtractTimes(pTakeInfo->mImportOffset.Get(), lStart.Get());
    }

    if (lShift != 0) {
        KFCurveFilterTimeShiftAndScale lFilter;
        lFilter.SetStartTime(KTime(-KTime::kInfinite));
        lFilter.SetStopTime(KTime(KTime::kInfinite));
        lFilter.SetShift(KTime(lShift));
        for (KVynTakeNodeContainer* lObject : lObjects) {
            KVynTakeNode* lTakeNode = lObject->GetCurrentTakeNode();
            KFCurveNode* lTree = lTakeNode ? lTakeNode->GetKFCurveNode() : nullptr;
            if (lTree) lFilter.Apply(*lTree, true);
        }
        pTakeInfo->mLocalTimeSpanStart = KTime(AddTimes(pTakeInfo->mLocalTimeSpanStart.Get(), lShift));
        pTakeInfo->mLocalTimeSpanStop = KTime(AddTimes(pTakeInfo->mLocalTimeSpanStop.Get(), lShift));
    }
    ShiftDone(pScene);
    SwitchTake(pScene, kDefaultTake);
    return true;
}

}  // namespace vynsdk_400
