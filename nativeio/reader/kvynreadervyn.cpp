#include "nativeio/kvynreaderfront.h"
#include "nativeio/reader/kvynreadervyn.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "kernel/io/kpath.h"
#include "kernel/vyn/kvynfileheaderinfo.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "object/kprogress.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynobject.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

namespace {

const int kTableGrowth = 20;

void PrepareTable(KCharPtrSet& pTable) { pTable.SetCaseSensitive(true); }

// Puts a caller's object layer in the reader's place for one call and
// restores the reader's own on every way out. For an embedded read it also
// gives the layer a fresh name registry, so the names of the nested scene
// stay apart from those of the enclosing read, and puts the old one back.
class KObjectLayerSwap {
public:
    KObjectLayerSwap(IVynObject*& pSlot, IVynObject* pGiven, bool pSwapRegistry)
        : mSlot(pSlot), mOwn(pSlot), mGiven(pGiven), mRegistrySwapped(false) {
        if (!mGiven) return;
        mSlot = mGiven;
        if (pSwapRegistry) {
            std::swap(mSaved, mGiven->GetNameRegistry());
            mRegistrySwapped = true;
        }
    }
    ~KObjectLayerSwap() {
        if (!mGiven) return;
        if (mRegistrySwapped) {
            mGiven->GetNameRegistry().Clear();
            std::swap(mSaved, mGiven->GetNameRegistry());
        }
        mSlot = mOwn;
    }

private:
    KObjectLayerSwap(KObjectLayerSwap const&) = delete;
    KObjectLayerSwap& operator=(KObjectLayerSwap const&) = delete;

    IVynObject*& mSlot;
    IVynObject* mOwn;
    IVynObject* mGiven;
    bool mRegistrySwapped;
    KVynObjectNameRegistry mSaved;
};

// Clears a current-options slot on every way out.
class KCurrentOptions {
public:
    KCurrentOptions(KStreamOptionsVyn*& pSlot, KStreamOptionsVyn* pOptions) : mSlot(pSlot) { mSlot = pOptions; }
    ~KCurrentOptions() { mSlot = nullptr; }

private:
    KCurrentOptions(KCurrentOptions const&) = delete;
    KCurrentOptions& operator=(KCurrentOptions const&) = delete;
    KStreamOptionsVyn*& mSlot;
};

// The token layer's error as the reader's: ids 0 to 4 keep their number,
// any other becomes 7; the token layer's own text either way.
void TakeTokenError(KError& pError, KVyn& pToken) {
    int lId = pToken.GetLastErrorID();
    if (lId < KVyn::eFileCorrupted || lId > KVyn::eFileNotCreated) lId = KVynReader::eUnidentifiedError;
    pError.SetLastError(lId, pToken.GetLastErrorString());
}

}  // namespace

KVynReaderVyn::KVynReaderVyn(KVynSdkManager& pManager, KVynReaderFront& pFront)
    : KVynReader(pManager),
      mObject(nullptr),
      mFront(&pFront),
      mOptions(nullptr),
      mNodeArray(kTableGrowth),
      mTargetArray(kTableGrowth),
      mUpNodeArray(kTableGrowth),
      mCameraBackgroundArray(kTableGrowth),
      mRenderResolutionPresent(false),
      mRenderResolutionW(0.0),
      mRenderResolutionH(0.0),
      mTexturePendingArray(16) {
    PrepareTable(mNodeArray);
    PrepareTable(mTargetArray);
    PrepareTable(mUpNodeArray);
    PrepareTable(mCameraBackgroundArray);
}

KVynReaderVyn::~KVynReaderVyn() {
    if (mObject) FileClose();
}

// ---------------------------------------------------------------------------
// Opening and closing

bool KVynReaderVyn::FileOpen(char const* pName) {
    mRenderResolutionPresent = false;
    if (!mObject) mObject = KVynObjectCreate();
    if (!mObject) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    KString lPath = MakeFullPath(KGetCurrentDirectory(), pName ? pName : "");
    KVynFileHeaderInfo lInfo;
    if (mObject->ProjectOpen(lPath, false, false, &lInfo)) {
        if (lInfo.mCameraResolutionW != 0.0 && lInfo.mCameraResolutionH != 0.0 &&
            !lInfo.mCameraResolutionMode.IsEmpty()) {
            mRenderCameraName = lInfo.mCameraName;
            mRenderResolutionMode = lInfo.mCameraResolutionMode;
            mRenderResolutionW = lInfo.mCameraResolutionW;
            mRenderResolutionH = lInfo.mCameraResolutionH;
            mRenderResolutionPresent = true;
        }
        return true;
    }
    TakeTokenError(mError, *mObject);
    return false;
}

bool KVynReaderVyn::FileClose() {
    return KVynCloseObjectLayer(mObject, mError, eFileNotOpened, eUnidentifiedError);
}

bool KVynReaderVyn::IsFileOpen() { return mObject != nullptr; }

int KVynReaderVyn::GetImportMode() {
    if (!mObject) return 0;
    if (mObject->IsEncrypted()) return 2;
    return mObject->IsBinary() ? 1 : 0;
}

void KVynReaderVyn::GetVersion(int& pMajor, int& pMinor, int& pRevision) {
    int lVersion = mObject ? mObject->ProjectGetSectionVersion(0) : 0;
    KVyn::ProjectConvertVersionNumber(lVersion, pMajor, pMinor, pRevision);
}

bool KVynReaderVyn::GetDefaultRenderResolution(KString& pCameraName, KString& pMode, double& pWidth,
                                               double& pHeight) {
    if (!mRenderResolutionPresent) return false;
    pCameraName = mRenderCameraName;
    pMode = mRenderResolutionMode;
    pWidth = mRenderResolutionW;
    pHeight = mRenderResolutionH;
    return true;
}

// ---------------------------------------------------------------------------
// Layout

void KVynReaderVyn::SetIsBeforeVersion6WithMainSection(bool pOpenSection) {
    if (!mObject) return;
    int lMajor = 0, lMinor = 0, lRevision = 0;
    KVyn::ProjectConvertVersionNumber(mObject->ProjectGetSectionVersion(0), lMajor, lMinor, lRevision);
    bool lBefore6;
    if (lMajor <= 4) {
        lBefore6 = true;
    } else if (lMajor == 5 && lMinor <= 7) {
        lBefore6 = true;
    } else if (lMajor == 5 && lMinor == 8 && lRevision == 0) {
        // 5.8.0 was written in both layouts; only the version-6 one has
        // object definitions.
        if (pOpenSection) {
            if (!mObject->ProjectOpenMainSection()) return;
            lBefore6 = mObject->FieldGetInstanceCount("Definitions") == 0;
            mObject->ProjectCloseSection();
        } else {
            lBefore6 = mObject->FieldGetInstanceCount("Definitions") == 0;
        }
    } else {
        lBefore6 = false;
    }
    mObject->SetIsBeforeVersion6(lBefore6);
}

// ---------------------------------------------------------------------------
// Read options

KStreamOptions* KVynReaderVyn::GetReadOptions(bool pParseFile) { return GetReadOptions(nullptr, pParseFile); }

KStreamOptions* KVynReaderVyn::GetReadOptions(IVynObject* pObjectLayer, bool pParseFile) {
    mOptions = nullptr;
    KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
    if (!lOptions) return nullptr;
    bool lSuccess = false;
    {
        KCurrentOptions lCurrent(mOptions, lOptions);
        KObjectLayerSwap lSwap(mObject, pObjectLayer, false);
        if (!mObject) {
            mError.SetLastErrorID(eFileNotOpened);
        } else if (mObject->ProjectGetCurrentSection() == -1) {
            int lIndex = -1;
            if (ReadOptionsInExtensionSection(lIndex)) {
                SetIsBeforeVersion6WithMainSection(true);
                lSuccess = true;
            } else if (pParseFile && mObject->ProjectOpenMainSection()) {
                SetIsBeforeVersion6WithMainSection(false);
                ReadOptionsInMainSection();
                mObject->ProjectCloseSection();
                // Next time the summary is there without parsing; a file that
                // cannot take it is left as it was.
                WriteOptionsInExtensionSection(false);
                lSuccess = true;
            } else if (pParseFile) {
                // Why the main section could not be read goes with the failure.
                TakeTokenError(mError, *mObject);
            }
        } else if (pParseFile) {
            ReadOptionsInMainSection();
            lSuccess = true;
        }
    }
    if (lSuccess) return lOptions;
    lOptions->Destroy(0);
    return nullptr;
}

bool KVynReaderVyn::UpdateImportOptions(KStreamOptions* pOptions) {
    if (!mObject || mObject->ProjectGetCurrentSection() != -1) return false;
    if (!pOptions || !pOptions->Is(KStreamOptionsVyn::StaticClassId())) return false;
    KStreamOptionsVyn* lCaller = static_cast<KStreamOptionsVyn*>(pOptions);
    KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
    if (!lOptions) return false;
    // The token layer takes a summary only into a binary, plain file opened
    // for writing; it refuses any other silently.
    bool const lWritable = mObject->IsBinary() && !mObject->IsEncrypted() &&
                           mObject->GetOpenMode() == KVyn::kOpenReadWrite;
    bool lWritten = false;
    {
        KCurrentOptions lCurrent(mOptions, lOptions);
        int lIndex = -1;
        if (ReadOptionsInExtensionSection(lIndex)) {
            if (lOptions->mSceneInfo) {
                if (lCaller->mSceneInfo)
                    *lOptions->mSceneInfo = *lCaller->mSceneInfo;
                else
                    lOptions->mSceneInfo->Clear();
            } else if (lCaller->mSceneInfo) {
                lOptions->mSceneInfo = mManager.CreateKVynSceneInfo();
                if (lOptions->mSceneInfo) *lOptions->mSceneInfo = *lCaller->mSceneInfo;
            }
            int lCount = lOptions->mTakeInfo.GetCount();
            if (lCaller->mTakeInfo.GetCount() < lCount) lCount = lCaller->mTakeInfo.GetCount();
            for (int i = 0; i < lCount; ++i) {
                if (lOptions->mTakeInfo[i] && lCaller->mTakeInfo[i]) *lOptions->mTakeInfo[i] = *lCaller->mTakeInfo[i];
            }
            bool lReplace = lIndex == mObject->ProjectGetExtensionSectionCount() - 1;
            int lSectionsBefore = mObject->ProjectGetExtensionSectionCount();
            WriteOptionsInExtensionSection(lReplace);
            int const lSectionsAfter = mObject->ProjectGetExtensionSectionCount();
            lWritten = lWritable && mObject->ProjectGetCurrentSection() == -1 &&
                       lSectionsAfter == lSectionsBefore + (lReplace ? 0 : 1);
        }
    }
    lOptions->Destroy(0);
    return lWritten;
}

// ---------------------------------------------------------------------------
// Names and properties

KVynNode* KVynReaderVyn::FindNode(char const* pName) {
    if (!pName) return nullptr;
    return reinterpret_cast<KVynNode*>(mNodeArray.Get(pName));
}

void KVynReaderVyn::PublishKVynProperties(KVynObject& pObject) {
    KVynPropertyHandler* lHandler = pObject.GetPropertyHandler();
    if (!lHandler) return;
    int const lCount = lHandler->GetPropertyCount();
    // Most objects published their properties in the handler's order when
    // they were made and the file added none: then there is nothing to do.
    if (pObject.ListsHandlerInOrder()) return;
    // The kernel properties already wrapped, sorted once so each test is a
    // search (a fresh object has none: nothing is allocated then). A
    // property the handler lists twice is wrapped once.
    std::vector<KProperty*> lWrapped;
    if (int const lWrappers = pObject.GetPropertyCount()) {
        lWrapped.reserve(static_cast<size_t>(lWrappers));
        for (int i = 0; i < lWrappers; ++i) {
            KVynUserProperty* lUser = pObject.GetProperty(i);
            if (lUser && lUser->GetKProperty()) lWrapped.push_back(lUser->GetKProperty());
        }
        std::sort(lWrapped.begin(), lWrapped.end());
    }
    auto const lIsWrapped = [&](KProperty* pProperty) {
        return std::binary_search(lWrapped.begin(), lWrapped.end(), pProperty);
    };
    std::unordered_set<KProperty*> lAdded;  // only when the handler repeats one
    bool lRepeats = false;
    {
        std::vector<KProperty*> lListed;
        lListed.reserve(static_cast<size_t>(lCount));
        for (int i = 0; i < lCount; ++i) lListed.push_back(lHandler->GetProperty(i));
        std::sort(lListed.begin(), lListed.end());
        lRepeats = std::adjacent_find(lListed.begin(), lListed.end()) != lListed.end();
    }
    for (int i = 0; i < lCount; ++i) {
        KProperty* lProperty = lHandler->GetProperty(i);
        if (!lProperty || lIsWrapped(lProperty)) continue;
        if (lRepeats && lAdded.count(lProperty)) continue;
        KVynUserProperty* lUser = mManager.CreateKVynUserProperty(lProperty);
        if (!lUser) continue;
        if (lRepeats) lAdded.insert(lProperty);
        pObject.AddProperty(lUser);
    }
}

void KVynReaderVyn::ClearTables() {
    mNodeArray.Clear();
    mTargetArray.Clear();
    mUpNodeArray.Clear();
    mCameraBackgroundArray.Clear();
}

// ---------------------------------------------------------------------------
// The driver

bool KVynReaderVyn::Read(KVynScene& pScene, KStreamOptions* pOptions) { return Read(pScene, pOptions, nullptr); }

bool KVynReaderVyn::Read(KVynScene& pScene, KStreamOptions* pOptions, IVynObject* pObjectLayer) {
    mOptions = nullptr;
    IProgress* lProgress = KGetGlobalProgress();
    if (lProgress) lProgress->ProgressBegin();

    bool lSuccess = true;
    KStreamOptionsVyn* lOptions = nullptr;
    if (!pOptions || !pOptions->Is(KStreamOptionsVyn::StaticClassId())) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        lSuccess = false;
    } else {
        lOptions = static_cast<KStreamOptionsVyn*>(pOptions);
    }

    KArrayTemplate<ObjectTypeInfo*> lTypes;
    {
        KCurrentOptions lCurrent(mOptions, lOptions);
        // Undone on every way out of this block, whatever happens below.
        KObjectLayerSwap lSwap(mObject, lSuccess ? pObjectLayer : nullptr, true);
        if (lSuccess && !mObject) {
            mError.SetLastErrorID(eFileNotOpened);
            lSuccess = false;
        }

        int lSections = 1;
        if (lSuccess) {
            for (int i = 0; i < lOptions->mTakeInfo.GetCount(); ++i) {
                KVynTakeInfo* lTake = lOptions->mTakeInfo[i];
                if (lTake && lTake->mSelect) ++lSections;
            }
        }
        if (lProgress) lProgress->DivideSection(lSections);

        if (lSuccess) {
            if (mObject->ProjectGetCurrentSection() == -1) {
                lSuccess = mObject->ProjectOpenMainSection();
                // A main section that cannot be parsed fails with the token
                // layer's reason rather than with no error at all.
                if (lSuccess)
                    SetIsBeforeVersion6WithMainSection(false);
                else
                    TakeTokenError(mError, *mObject);
            } else if (!pObjectLayer) {
                mObject->FieldReadResetPosition();
            }
        }

        // A nested scene has no password of its own.
        if (lSuccess && !pObjectLayer && !ReadPassword(lOptions->mPassword)) {
            mError.SetLastErrorID(eWrongPassword);
            lSuccess = false;
        }

        pScene.Clear();
        ClearTables();
        mTexturePendingArray.Clear();
        // The names an earlier read of this file registered point at objects
        // the clear just destroyed. (A nested read has a fresh registry.)
        if (!pObjectLayer && mObject) mObject->GetNameRegistry().Clear();

        if (lSuccess) lSuccess = ReadSections(pScene, lTypes);
    }

    for (int i = 0; i < lTypes.GetCount(); ++i) delete lTypes[i];
    lTypes.Clear();
    mOptions = nullptr;
    if (lProgress) {
        lProgress->CloseSection();
        lProgress->ProgressDone();
    }
    return lSuccess;
}

bool KVynReaderVyn::ReadSections(KVynScene& pScene, KArrayTemplate<ObjectTypeInfo*>& pTypes) {
    KStreamOptionsVyn& lOptions = *mOptions;
    bool const lBefore6 = mObject->IsBeforeVersion6();
    // One progress run: the objects, the passes over the scene, each take.
    int lSections = 2;
    if (lOptions.GetOption(KStreamOptionsVyn::kAnimation))
        for (int i = 0; i < lOptions.mTakeInfo.GetCount(); ++i)
            if (lOptions.mTakeInfo[i] && lOptions.mTakeInfo[i]->mSelect) ++lSections;
    mProgress.Begin(mFront, lSections);

    bool lSuccess = ReadDefinitionSection(pScene, pTypes);
    if (lSuccess) {
        ReadCameraSwitcher(pScene);
        mObject->FieldReadResetPosition();
        lSuccess = lBefore6 ? ReadNode() : ReadObjectSection(pScene, pTypes);
    }

    // Connections name the scene root by this name.
    if (KVynNode* lRoot = pScene.GetRootNode()) {
        static char const kSceneName[] = "Model::Scene";
        if (mObject->ObjectFetch(kSceneName)) mObject->ObjectNameUnregister(kSceneName);
        if (KVynPropertyHandler* lHandler = lRoot->GetPropertyHandler()) mObject->ObjectRegister(kSceneName, lHandler);
    }

    mProgress.BeginSection();
    mProgress.Report(mFront, nullptr, 0.0f);
    if (lSuccess) {
        KVynNode* lRoot = pScene.GetRootNode();
        lSuccess = lRoot ? ReadHierarchy(*lRoot) : true;
    }
    if (lSuccess && lBefore6) lSuccess = ReadTexturePasses(pScene);
    if (lSuccess) {
        if (lBefore6 && lOptions.GetOption(KStreamOptionsVyn::kGobos)) ReadGobo(pScene);
        if (lOptions.GetOption(KStreamOptionsVyn::kCharacters)) {
            ReadMarkerSet(pScene);
            ReadActor(pScene);
            ReadCharacter(pScene);
        }
        ReadSceneGenericPersistenceSection(pScene);
        if (lOptions.GetOption(KStreamOptionsVyn::kGlobalSettings)) {
            if (lBefore6) {
                ReadGlobalLightSettings(pScene);
                ReadGlobalCameraAndTimeSettings(pScene);
            } else if (mObject->FieldReadBegin("Version5")) {
                {
                    KVynReadBlock lBlock(*mObject);
                    if (lBlock.IsOpen()) {
                        ReadGlobalLightSettings(pScene);
                        ReadGlobalTimeSettings(pScene);
                    }
                }
                mObject->FieldReadEnd();
            }
        }
    }
    if (!lBefore6) {
        // A version-6 file keeps its scene information in the summary only:
        // the scene gets a copy of what the summary gave the options.
        if (KVynSceneInfo* lSummaryInfo = lOptions.mSceneInfo) {
            if (KVynSceneInfo* lSceneInfo = pScene.GetSceneInfo()) {
                if (lSceneInfo != lSummaryInfo) *lSceneInfo = *lSummaryInfo;
            } else if (KVynSceneInfo* lCopy = mManager.CreateKVynSceneInfo()) {
                *lCopy = *lSummaryInfo;
                pScene.SetSceneInfo(lCopy);
            }
        }
        ReadConnectionSection();
        // The gobos find their lights below the root, and a version-6 file's
        // nodes are put there by its connections.
        if (lSuccess && lOptions.GetOption(KStreamOptionsVyn::kGobos)) ReadGobo(pScene);
        // Textures and materials join the scene through the connections, and
        // the layers see them once the direct arrays are built: only then can
        // duplicates be merged and media and backgrounds be given.
        if (lSuccess) {
            pScene.BuildMaterialLayersDirectArray();
            pScene.BuildTextureLayersDirectArray();
            lSuccess = ReadTexturePasses(pScene);
        }
    }
    // The takes are read whatever came before, but a failure before them
    // stays a failure.
    if (lOptions.GetOption(KStreamOptionsVyn::kAnimation) && lOptions.mTakeInfo.GetCount() > 0) {
        bool const lAnimation = ReadAnimation(pScene);
        lSuccess = lSuccess && lAnimation;
    }
    // The animated camera indexes come with the takes, and a version-6
    // file's cameras join the hierarchy through its connections: both are
    // read by now.
    if (lSuccess) ReorderCameraSwitcherIndices(pScene);
    if (lSuccess && !lBefore6) {
        pScene.BuildKVynLinkFromKVynDeformer();
        pScene.RemoveKVynDeformers();
    }
    mProgress.End();
    return lSuccess;
}

bool KVynReaderVyn::ReadTexturePasses(KVynScene& pScene) {
    if (!ResolveCameraBackgrounds(pScene)) return false;
    RemoveDuplicateTextures(pScene);
    RemoveDuplicateMaterials(pScene);
    DropDanglingLayerIndices(pScene);
    if (mOptions->GetOption(KStreamOptionsVyn::kTextures)) ReadMedia(pScene, "");
    return true;
}

}  // namespace vynsdk_400
