// Takes and animation: the "Takes" section of both layouts, one take node
// block per animated object and take, and the version-5 animated-channel
// tables the texture and material blocks list.
//
// The section leaves the scene as it found it but for the take infos it
// fills: the current take and every object's current take node are put
// back, and the version-5 shininess scaling is done on a copy of the
// curve. No take is kept in a separate file: a file of that name beside the
// export would replace the take's animation on reading.
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "character/kvyncharacter.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/time/ktime.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kvynwriterfront.h"
#include "nativewriter/kvynanimatedchannels.h"
#include "nativewriter/kvynnodewalk.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "object/kprogress.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

// The look-ups of one take section: each listed take's position, and per
// object the index of its take node of every listed take, built once per
// object, so a take costs one look-up per object instead of a scan of the
// object's takes. It also keeps the current take node each object had when
// it was first met, which the section puts back.
struct KVynWriterTakeIndex {
    static constexpr int kUnknown = -2;  // a take or object the index cannot answer for
    static constexpr int kNone = -1;     // the object has no take node of that take

    struct Row {
        size_t mFirstCell;
        int32_t mSavedCurrent;
    };

    std::unordered_map<std::string, int> mPositions;
    int mTakeCount = 0;
    std::unordered_map<KVynTakeNodeContainer*, Row> mRows;
    std::vector<KVynTakeNodeContainer*> mOrder;  // objects in the order first met
    std::vector<int32_t> mCells;                 // object row by take position
    char const* mActiveName = nullptr;           // the take being written
    int mActivePosition = kUnknown;

    void SetTakes(KArrayTemplate<KString*>& pNames) {
        for (int i = 0; i < pNames.GetCount(); ++i)
            if (pNames[i]) mPositions.emplace(pNames[i]->ToChars(), i);
        mTakeCount = pNames.GetCount();
    }

    Row& RowOf(KVynTakeNodeContainer& pObject) {
        auto lFound = mRows.find(&pObject);
        if (lFound != mRows.end()) return lFound->second;
        Row lRow{mCells.size(), pObject.GetCurrentTakeNodeIndex()};
        mCells.resize(mCells.size() + static_cast<size_t>(mTakeCount), kNone);
        // The first take node of a name wins, as in a look-up by name.
        for (int t = pObject.GetTakeNodeCount() - 1; t >= 0; --t) {
            char const* lName = pObject.GetTakeNodeName(t);
            auto lPosition = lName ? mPositions.find(lName) : mPositions.end();
            if (lPosition != mPositions.end()) mCells[lRow.mFirstCell + static_cast<size_t>(lPosition->second)] = t;
        }
        mOrder.push_back(&pObject);
        return mRows.emplace(&pObject, lRow).first->second;
    }

    int Find(KVynTakeNodeContainer& pObject, char const* pTake) {
        int lPosition = kUnknown;
        if (pTake && mActiveName && (pTake == mActiveName || std::strcmp(pTake, mActiveName) == 0)) {
            lPosition = mActivePosition;
        } else if (pTake) {
            auto lFound = mPositions.find(pTake);
            if (lFound != mPositions.end()) lPosition = lFound->second;
        }
        if (lPosition < 0) return kUnknown;
        return mCells[RowOf(pObject).mFirstCell + static_cast<size_t>(lPosition)];
    }
};

namespace {

char const kDefaultTakeName[] = "Default";
char const kDashes[] = "----------------------------------------------------";
double const kTakeNodeVersion = 1.1;
float const kShininessFileScale = 100.0f;

void WriteCommentLines(IVynObject& pFile, std::initializer_list<char const*> pLines) {
    for (char const* lLine : pLines) pFile.WriteComments(lLine);
}

bool IsSpanSet(KTime const& pStart, KTime const& pStop) { return pStart.Get() != 0 || pStop.Get() != 0; }

// For the length of one take node block: the shininess channel carries a
// copy of its curve with keys, tangents and default times 100, so the
// scene's curve is never scaled (single-precision keys would not come back
// bit for bit from times 100 then times 0.01).
class KShininessCopyScope {
public:
    explicit KShininessCopyScope(KFCurveNode* pChannel) : mChannel(pChannel), mOriginal(nullptr), mCopy(nullptr) {
        mOriginal = mChannel ? mChannel->FCurveGet() : nullptr;
        if (!mOriginal) return;
        mCopy = KFCurveCreate();
        if (!mCopy) return;
        mCopy->CopyFrom(*mOriginal, true);
        mCopy->KeyScaleValueAndTangeant(false, kShininessFileScale);
        // The slot is set directly: the swap is not an edit anyone listens to.
        mChannel->mFCurve = mCopy;
    }
    ~KShininessCopyScope() {
        if (!mCopy) return;
        mChannel->mFCurve = mOriginal;
        mCopy->Destroy();
    }

private:
    KShininessCopyScope(KShininessCopyScope const&) = delete;
    KShininessCopyScope& operator=(KShininessCopyScope const&) = delete;

    KFCurveNode* mChannel;
    KFCurve* mOriginal;
    KFCurve* mCopy;
};

// Whether some take other than the default animates the channel: one of
// X, Y, Z of a three-part channel, or a single one.
bool AnyAnimated(KVynTakeNodeContainer& pObject, char const* pChannel) {
    return pObject.IsChannelAnimated(nullptr, pChannel, "X") || pObject.IsChannelAnimated(nullptr, pChannel, "Y") ||
           pObject.IsChannelAnimated(nullptr, pChannel, "Z");
}

bool SingleAnimated(KVynTakeNodeContainer& pObject, char const* pChannel) {
    return pObject.IsChannelAnimated(nullptr, nullptr, pChannel);
}

}  // namespace

// ---------------------------------------------------------------------------
// The section

bool KVynWriterVynCommon::StoreTakeInfo(KVynScene& pScene, KVynTakeInfo const& pInfo) {
    return pScene.SetTakeInfo(pInfo);
}

bool KVynWriterVynCommon::WriteAnimation(KVynScene& pScene) {
    if (!mObject) return true;
    IVynObject& lFile = *mObject;

    // On every way out: the names freed, the index gone, and the scene's
    // current take, each object's current take node and the scene's error
    // as they were when the section began.
    struct Scope {
        KVynWriterVynCommon& mWriter;
        KVynScene& mScene;
        KArrayTemplate<KString*> mNames;
        KVynWriterTakeIndex mIndex;
        KString mSavedTake;
        int mSavedErrorId;
        KString mSavedErrorText;
        KVynWriterTakeIndex* mOuterIndex;
        bool mTakeChanged;
        Scope(KVynWriterVynCommon& pWriter, KVynScene& pScene)
            : mWriter(pWriter),
              mScene(pScene),
              mSavedTake(pScene.GetCurrentTakeName()),
              mSavedErrorId(pScene.GetLastErrorID()),
              mSavedErrorText(pScene.GetLastErrorString()),
              mOuterIndex(pWriter.mTakeIndex),
              mTakeChanged(false) {}
        ~Scope() {
            if (mTakeChanged) mScene.SetCurrentTake(mSavedTake.ToChars());
            for (KVynTakeNodeContainer* lObject : mIndex.mOrder) {
                int32_t const lSaved = mIndex.mRows[lObject].mSavedCurrent;
                if (lSaved >= 0 && lSaved < lObject->GetTakeNodeCount() && lObject->GetCurrentTakeNodeIndex() != lSaved)
                    lObject->SetCurrentTakeNode(lSaved);
            }
            if (mSavedErrorId == -1)
                mScene.GetError().ClearLastError();
            else
                mScene.GetError().SetLastError(mSavedErrorId, mSavedErrorText.ToChars());
            mWriter.mTakeIndex = mOuterIndex;
            for (int i = 0; i < mNames.GetCount(); ++i) delete mNames[i];
        }
    } lScope(*this, pScene);

    WriteCommentLines(lFile, {"Takes and animation section", kDashes, ""});
    lFile.FieldWriteBegin("Takes");
    {
        KVynWriteBlock lTakes(lFile);
        KString const lOuterName(GetCurrentObjectName());
        SetCurrentObjectName(pScene.GetCurrentTakeName());
        WriteTextField(lFile, "Current", pScene.GetCurrentTakeName());
        if (lFile.GetLastErrorID() == -1) SetCurrentObjectName(lOuterName.ToChars());
        pScene.FillTakeNameArray(lScope.mNames);

        // Every object the scene's take change moves is met before it moves,
        // so its current take node can be put back.
        lScope.mIndex.SetTakes(lScope.mNames);
        mTakeIndex = &lScope.mIndex;
        KVynEntity* lEntity = pScene.GetEntity();
        KVynNode* lRoot = pScene.GetRootNode();
        KVynNode* lSwitcher = pScene.GetCameraSwitcher();
        if (lScope.mNames.GetCount() > 1) {
            if (lSwitcher) lScope.mIndex.RowOf(*lSwitcher);
            if (lEntity) {
                for (int i = 0; i < lEntity->GetNodeCount(); ++i)
                    if (KVynNode* lNode = lEntity->GetNode(i)) lScope.mIndex.RowOf(*lNode);
                for (int i = 0; i < lEntity->GetTextureCount(); ++i)
                    if (KVynTexture* lTexture = lEntity->GetTexture(i)) lScope.mIndex.RowOf(*lTexture);
                for (int i = 0; i < lEntity->GetMaterialCount(); ++i)
                    if (KVynMaterial* lMaterial = lEntity->GetMaterial(i)) lScope.mIndex.RowOf(*lMaterial);
                for (int i = 0; i < lEntity->GetGenericNodeCount(); ++i)
                    if (KVynGenericNode* lGeneric = lEntity->GetGenericNode(i)) lScope.mIndex.RowOf(*lGeneric);
            }
        }

        // One interval gathered over the whole section, never reset.
        KTime lStart(KTime::kInfinite);
        KTime lStop(-KTime::kInfinite);
        int const lTextureCount = lEntity ? lEntity->GetTextureCount() : 0;
        int const lMaterialCount = lEntity ? lEntity->GetMaterialCount() : 0;

        for (int t = 0; t < lScope.mNames.GetCount(); ++t) {
            if (lFile.GetLastErrorID() != -1) break;
            KString* lName = lScope.mNames[t];
            if (!lName || *lName == kDefaultTakeName) continue;

            KVynTakeInfo lLocal;
            KVynTakeInfo* lInfo = pScene.GetTakeInfo(*lName);
            if (!lInfo) {
                lLocal.mName = *lName;
                lLocal.mImportName = *lName;
                if (StoreTakeInfo(pScene, lLocal)) lInfo = pScene.GetTakeInfo(*lName);
                // A scene that does not keep it still gets the take written.
                if (!lInfo) lInfo = &lLocal;
            } else if (!lInfo->mSelect) {
                continue;
            }
            lScope.mIndex.mActiveName = lName->ToChars();
            lScope.mIndex.mActivePosition = t;

            if (mDrivesProgress && mFront) {
                KString lText("Storing take ");
                lText += *lName;
                mFront->ProgressUpdate(nullptr, lText.ToChars(), nullptr, 0.0f);
            }
            mWrittenModelCount = 0;
            mModelTotal = (lRoot ? lRoot->GetChildCount() : 0) + lTextureCount + lMaterialCount;

            // A take name the text form cannot hold fails under its name.
            SetCurrentObjectName(lName->ToChars());
            lFile.FieldWriteBegin("Take");
            lFile.FieldWriteC(lName->ToChars());
            {
                KVynWriteBlock lTake(lFile);
                bool const lLocalSet = IsSpanSet(lInfo->mLocalTimeSpanStart, lInfo->mLocalTimeSpanStop);
                bool const lReferenceSet = IsSpanSet(lInfo->mReferenceTimeSpanStart, lInfo->mReferenceTimeSpanStop);
                if (!lLocalSet || !lReferenceSet) {
                    pScene.SetCurrentTake(lName->ToChars());
                    lScope.mTakeChanged = true;
                    if (lRoot) lRoot->GetAnimationInterval(lStart, lStop);
                    if (lSwitcher) lSwitcher->GetAnimationInterval(lStart, lStop);
                }
                if (lStop < lStart) {
                    lStart = KTime(0);
                    lStop = KTime(KTime::kOneSecond);
                }
                if (!lLocalSet) {
                    lInfo->mLocalTimeSpanStart = lStart;
                    lInfo->mLocalTimeSpanStop = lStop;
                }
                lFile.FieldWriteBegin("LocalTime");
                lFile.FieldWriteTS(KTimeSpan(lInfo->mLocalTimeSpanStart, lInfo->mLocalTimeSpanStop));
                lFile.FieldWriteEnd();
                if (!lReferenceSet) {
                    lInfo->mReferenceTimeSpanStart = lStart;
                    lInfo->mReferenceTimeSpanStop = lStop;
                }
                lFile.FieldWriteBegin("ReferenceTime");
                lFile.FieldWriteTS(KTimeSpan(lInfo->mReferenceTimeSpanStart, lInfo->mReferenceTimeSpanStop));
                lFile.FieldWriteEnd();
                if (!lInfo->mDescription.IsEmpty()) WriteTextField(lFile, "Comments", lInfo->mDescription.ToChars());
                if (lInfo->GetTakeThumbnail()) WriteThumbnail(lInfo->GetTakeThumbnail());
                if (lFile.GetLastErrorID() == -1) SetCurrentObjectName(lOuterName.ToChars());

                char const* lTakeName = lName->ToChars();
                if (Is5()) {
                    WriteCommentLines(lFile, {"Models animation", kDashes, ""});
                    if (lSwitcher) WriteTakeNode(*lSwitcher, lTakeName, "Model", false);
                    if (lRoot) WriteAnimation(*lRoot, lTakeName);
                    WriteCommentLines(lFile, {"Textures animation", kDashes, ""});
                } else {
                    WriteCommentLines(lFile, {"", "Models animation", kDashes});
                    // The switcher's channels (its camera index) as in
                    // version 5: the reader takes them from either layout.
                    if (lSwitcher) WriteTakeNode(*lSwitcher, lTakeName, "Model", false);
                    if (lRoot) WriteAnimation(*lRoot, lTakeName);
                    WriteCommentLines(lFile, {"", "Generic nodes animation", kDashes});
                    for (int i = 0; lEntity && i < lEntity->GetGenericNodeCount(); ++i)
                        if (KVynGenericNode* lGeneric = lEntity->GetGenericNode(i))
                            WriteTakeNode(*lGeneric, lTakeName, "GenericNode", false);
                    WriteCommentLines(lFile, {"", "Character nodes animation", kDashes});
                    for (int i = 0; i < pScene.GetCharacterCount(); ++i)
                        if (KVynCharacter* lCharacter = pScene.GetCharacter(i))
                            WriteTakeNode(*lCharacter, lTakeName, "Constraint", false);
                    WriteCommentLines(lFile, {"", "Textures animation", kDashes});
                }
                for (int i = 0; i < lTextureCount; ++i) {
                    if (lFile.GetLastErrorID() != -1) break;
                    ModelProgressStep();
                    if (KVynTexture* lTexture = lEntity->GetTexture(i))
                        WriteTakeNode(*lTexture, lTakeName, "Texture", false);
                }
                if (Is5())
                    WriteCommentLines(lFile, {"Materials animation", kDashes, ""});
                else
                    WriteCommentLines(lFile, {"", "Materials animation", kDashes, ""});
                for (int i = 0; i < lMaterialCount; ++i) {
                    if (lFile.GetLastErrorID() != -1) break;
                    ModelProgressStep();
                    // Version 6 keeps shininess on the scene's own scale.
                    if (KVynMaterial* lMaterial = lEntity->GetMaterial(i))
                        WriteTakeNode(*lMaterial, lTakeName, "Material", Is5());
                }
            }
            lFile.FieldWriteEnd();
            if (mDrivesProgress)
                if (IProgress* lProgress = KGetGlobalProgress()) lProgress->UpdateSection(nullptr, nullptr);
        }
    }
    lFile.FieldWriteEnd();
    return true;
}

// ---------------------------------------------------------------------------
// The node walk

bool KVynWriterVynCommon::WriteAnimation(KVynNode& pNode, char const* pTakeName) {
    if (!mObject) return true;
    ModelProgressStep();
    KVynVisitDescendants(pNode, [&](KVynNode& pChild) {
        if (mObject->GetLastErrorID() != -1) return false;
        WriteTakeNode(pChild, pTakeName, "Model", false);
        ModelProgressStep();
        return true;
    });
    return true;
}

// ---------------------------------------------------------------------------
// One object in one take

bool KVynWriterVynCommon::WriteTakeNode(KVynTakeNodeContainer& pContainer, char const* pTakeName, char const* pKind,
                                        bool pIsMaterial) {
    if (!mObject || !pTakeName || !pKind) return false;
    int const lIndex = mTakeIndex ? mTakeIndex->Find(pContainer, pTakeName) : KVynWriterTakeIndex::kUnknown;
    if (lIndex == KVynWriterTakeIndex::kNone) return false;
    bool const lCurrent =
        lIndex >= 0 ? pContainer.SetCurrentTakeNode(lIndex) : pContainer.SetCurrentTakeNode(pTakeName);
    if (!lCurrent) return false;

    IVynObject& lFile = *mObject;
    KString const lOuterName(GetCurrentObjectName());
    SetCurrentObjectName(pContainer.GetName());
    lFile.FieldWriteBegin(pKind);
    lFile.FieldWriteC(pContainer.GetName());
    {
        KVynWriteBlock lBlock(lFile);
        WriteDoubleField(lFile, "Version", kTakeNodeVersion);
        // The default take writes no channels: asking for it, or for its
        // tree, would make the channels of a pending one just to skip them.
        bool const lOnDefault = pContainer.GetCurrentTakeNodeIndex() == 0;
        KVynTakeNode* lTakeNode = lOnDefault ? nullptr : pContainer.GetCurrentTakeNode();
        KFCurveNode* lTree = lTakeNode ? lTakeNode->GetKFCurveNode() : nullptr;
        if (lTree) {
            bool const lVersion5 = Is5() && lFile.IsBeforeVersion6();
            // Found without the look-up's "Curve not found" on the take node.
            KShininessCopyScope lShininess(pIsMaterial ? takenode::FindDescendant(lTree, "Shininess") : nullptr);
            for (int i = 0; i < lTree->GetCount(); ++i) {
                if (lFile.GetLastErrorID() != -1) break;
                if (KFCurveNode* lChannel = lTree->Get(i))
                    lChannel->VynStore(&lFile, false, true, true, "Channel", true, lVersion5);
            }
        }
    }
    lFile.FieldWriteEnd();
    if (lFile.GetLastErrorID() == -1) SetCurrentObjectName(lOuterName.ToChars());
    return true;
}

// ---------------------------------------------------------------------------
// Animated-channel tables (version 5)

void KVynWriterVynCommon::FindAnimatedChannels(KVynScene& pScene) {
    ClearAnimatedChannels();
    if (!Is5()) return;
    KVynEntity* lEntity = pScene.GetEntity();
    if (!lEntity) return;
    // One record per object, even where the list names an object twice.
    std::unordered_set<void const*> lSeen;
    for (int i = 0; i < lEntity->GetTextureCount(); ++i) {
        KVynTexture* lTexture = lEntity->GetTexture(i);
        if (!lTexture || !lSeen.insert(lTexture).second) continue;
        KVynTextureChannels* lRecord = new KVynTextureChannels;
        lRecord->mTranslation = AnyAnimated(*lTexture, "Translation");
        lRecord->mRotation = AnyAnimated(*lTexture, "Rotation");
        lRecord->mScaling = AnyAnimated(*lTexture, "Scaling");
        lRecord->mAlpha = SingleAnimated(*lTexture, "Alpha");
        mTextureChannels.Add(reinterpret_cast<uintptr_t>(lTexture), reinterpret_cast<uintptr_t>(lRecord));
    }
    for (int i = 0; i < lEntity->GetMaterialCount(); ++i) {
        KVynMaterial* lMaterial = lEntity->GetMaterial(i);
        if (!lMaterial || !lSeen.insert(lMaterial).second) continue;
        KVynMaterialChannels* lRecord = new KVynMaterialChannels;
        lRecord->mAmbient = AnyAnimated(*lMaterial, "Ambient");
        lRecord->mDiffuse = AnyAnimated(*lMaterial, "Diffuse");
        lRecord->mSpecular = AnyAnimated(*lMaterial, "Specular");
        lRecord->mEmissive = AnyAnimated(*lMaterial, "Emissive");
        lRecord->mOpacity = SingleAnimated(*lMaterial, "Opacity");
        lRecord->mShininess = SingleAnimated(*lMaterial, "Shininess");
        lRecord->mReflectivity = SingleAnimated(*lMaterial, "Reflectivity");
        mMaterialChannels.Add(reinterpret_cast<uintptr_t>(lMaterial), reinterpret_cast<uintptr_t>(lRecord));
    }
}

void KVynWriterVynCommon::ClearAnimatedChannels() {
    for (int i = 0; i < mTextureChannels.GetCount(); ++i)
        delete reinterpret_cast<KVynTextureChannels*>(mTextureChannels.GetFromIndex(i));
    mTextureChannels.Clear();
    for (int i = 0; i < mMaterialChannels.GetCount(); ++i)
        delete reinterpret_cast<KVynMaterialChannels*>(mMaterialChannels.GetFromIndex(i));
    mMaterialChannels.Clear();
}

}  // namespace vynsdk_400
