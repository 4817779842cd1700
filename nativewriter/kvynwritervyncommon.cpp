/*
 * Runs the writing of a scene into the two file layouts, version 5 and version 6. FileCreate makes
 * a token layer, Write sets up options, progress and error state and hands over to WriteSteps5 or
 * WriteSteps6, and FileClose gives the layer up. Write can also work in a layer passed by the
 * caller, in which case no file of its own is needed. The steps report faults through the token
 * layer's error and mWriteFailed; StepFailed looks at both after a step and turns them into the
 * writer's error. A failed step stops the later ones, but what was changed in the scene is still
 * put back.
 */
#include "nativewriter/kvynwritervyncommon.h"

#include <cstring>
#include <string>

#include "attributes/kvynentity.h"
#include "attributes/kvyntexture.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "kernel/io/kpath.h"
#include "kernel/vyn/kvynfileheaderinfo.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynwriterfront.h"
#include "object/kprogress.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakeinfo.h"

namespace vynsdk_400 {

namespace {

// Compared in full by CheckSceneNames, prefix included, so a node whose name merely contains it is
// not refused.
char const kSceneRootName[] = "Model::Scene";
char const kDashes[] = "------------------------------------------------------------------";

// Options a motion-capture caller gets: animation and the unguarded
// sections only.
void SetMotionOptions(KStreamOptionsVyn& pOptions) {
    for (int i = 0; i < KStreamOptionsVyn::kOptionCount; ++i) {
        // This option keeps the value the options object was created with. Of the others only
        // kAnimation is turned on.
        if (i == KStreamOptionsVyn::kNodeAnimation) continue;
        pOptions.SetOption(static_cast<KStreamOptionsVyn::EOption>(i), i == KStreamOptionsVyn::kAnimation);
    }
}

// Writes under way in the process, whatever writer runs them: a write
// nested in another (a scene written into the layer of an enclosing write)
// leaves the progress to the outermost one.
int& ActiveWrites() {
    static int sCount = 0;
    return sCount;
}

}  // namespace

KVynWriterVynCommon::KVynWriterVynCommon(KVynSdkManager& pManager, KVynWriterFront& pFront, ELayout pLayout)
    : KVynWriter(pManager),
      mObject(nullptr),
      mFront(&pFront),
      mCurrentOptions(nullptr),
      mExportMode(kBinary),
      mWrittenModelCount(0),
      mModelTotal(0),
      mTextureChannels(20),
      mMaterialChannels(20),
      mLayout(pLayout),
      mConnectionRoot(nullptr),
      mWriteDepth(0),
      mDrivesProgress(false),
      mWriteFailed(false) {}

KVynWriterVynCommon::~KVynWriterVynCommon() {
    // Closing is tied to the layer's existence, so a writer destroyed after FileClose does not
    // close a second time.
    if (IsFileOpen()) FileClose();
}

IVynObject* KVynWriterVynCommon::CreateObjectLayer() { return KVynObjectCreate(); }

bool KVynWriterVynCommon::FileCreate(char const* pName) {
    // A fresh layer for every file: nothing of an earlier file (names,
    // password, sections) carries over.
    if (mObject) KVynCloseObjectLayer(mObject, mError, eFileNotOpened, eUnidentifiedError);
    mObject = CreateObjectLayer();
    if (!mObject) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    // The layer is told of the old layout before ProjectCreate, the call that starts the file.
    if (Is5()) mObject->SetIsBeforeVersion6(true);
    if (!pName || !*pName) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = Is5() ? 5800 : 6000;
    KString lPath = MakeFullPath(KGetCurrentDirectory().ToChars(), pName);
    // An encrypted file is always binary as well, so both flags are true for kEncrypted, and only
    // the first for kBinary. Other modes give neither.
    bool const lBinary = mExportMode == kBinary || mExportMode == kEncrypted;
    bool const lEncrypted = mExportMode == kEncrypted;
    if (mObject->ProjectCreate(lPath.ToChars(), lBinary, lEncrypted, &lInfo)) return true;
    int const lToken = mObject->GetLastErrorID();
    // The token layer has error ids of its own. Two of them have a counterpart here and the rest
    // become eUnidentifiedError; the layer's text is kept if it has one, so the detail is not
    // lost.
    int const lId = lToken == KVyn::eFileCorrupted    ? eFileCorrupted
                    : lToken == KVyn::eFileNotCreated ? eFileNotCreated
                                                      : eUnidentifiedError;
    char const* lText = mObject->GetLastErrorString();
    mError.SetLastError(lId, lText && *lText ? lText : sErrorTable[lId]);
    return false;
}

bool KVynWriterVynCommon::FileClose() {
    return KVynCloseObjectLayer(mObject, mError, eFileNotOpened, eUnidentifiedError);
}

bool KVynWriterVynCommon::IsFileOpen() { return mObject != nullptr; }

KStreamOptions* KVynWriterVynCommon::GetWriteOptions() { return GetWriteOptions(nullptr); }

// Gives a newly created options object on each call and does not look at the layer argument.
KStreamOptions* KVynWriterVynCommon::GetWriteOptions(IVynObject*) { return KStreamOptionsVynCreate(); }

bool KVynWriterVynCommon::Write(KVynScene& pScene, KStreamOptions* pOptions) {
    // A null layer means that the scene goes into the file opened by FileCreate.
    return Write(pScene, pOptions, nullptr);
}

bool KVynWriterVynCommon::Write(KVynScene& pScene, KStreamOptions* pOptions, IVynObject* pObject) {
    // Everything the call changes on the writer is put back on every way
    // out: the layer and options of an enclosing Write, the depth, and the
    // blocks a failed step left open in a handed-in layer.
    struct Scope {
        KVynWriterVynCommon& mWriter;
        IVynObject* mSavedObject;
        KStreamOptionsVyn* mSavedOptions;
        bool mSavedFailed;
        KString mSavedName;
        bool mSavedDrives;
        IVynObject* mHanded;
        // The block level found on entry. Blocks up to it belong to the caller and must stay open.
        int mHandedLevel;
        KStreamOptionsVyn* mLocal;
        IProgress* mProgress;
        ~Scope() {
            if (mHanded && mHanded->GetLastErrorID() == -1) {
                // Each round closes a field still open, then the block, then the field that holds
                // the block. If the layer came in at level 3 and a failed step left it at 5, two
                // rounds bring it back. The error test ends the loop when closing itself fails, as
                // the level might then no longer fall.
                while (mHanded->FieldWriteGetBlockLevel() > mHandedLevel && mHanded->GetLastErrorID() == -1) {
                    if (mHanded->FieldWriteIsOpen()) mHanded->FieldWriteEnd();
                    mHanded->FieldWriteBlockEnd();
                    mHanded->FieldWriteEnd();
                }
            }
            mWriter.mObject = mSavedObject;
            mWriter.mCurrentOptions = mSavedOptions;
            mWriter.mWriteFailed = mSavedFailed;
            mWriter.mCurrentObjectName = mSavedName;
            --mWriter.mWriteDepth;
            --ActiveWrites();
            mWriter.mDrivesProgress = mSavedDrives;
            if (mProgress) {
                mProgress->CloseSection();
                mProgress->ProgressDone();
            }
            // The local options are made for each write, even when the caller's own are used, so
            // they are released here in either case.
            if (mLocal) mLocal->Destroy(0);
        }
    } lScope{*this,
             mObject,
             mCurrentOptions,
             mWriteFailed,
             mCurrentObjectName,
             mDrivesProgress,
             pObject,
             pObject ? pObject->FieldWriteGetBlockLevel() : 0,
             KStreamOptionsVynCreate(),
             nullptr};

    // No return may come between the making of lScope and these two increments, because its
    // destructor takes both counts down without asking.
    ++mWriteDepth;
    // The first write in the process brings the count to 1 and drives the progress; one nested in
    // it sees 2 and leaves the progress alone.
    mDrivesProgress = ++ActiveWrites() == 1;
    mWriteFailed = false;
    mCurrentObjectName = "";
    mCurrentOptions = nullptr;
    // Only the outermost write drives the global progress.
    if (mDrivesProgress) lScope.mProgress = KGetGlobalProgress();
    if (lScope.mProgress) lScope.mProgress->ProgressBegin();

    // Only the two known kinds of options pass, which is what makes the cast below valid. Null
    // options are reported with the same error.
    if (!pOptions || !lScope.mLocal ||
        (!pOptions->Is(KStreamOptionsVyn::StaticClassId()) && !pOptions->Is(KStreamOptionsMotion::StaticClassId()))) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    if (pOptions->Is(KStreamOptionsVyn::StaticClassId())) {
        mCurrentOptions = static_cast<KStreamOptionsVyn*>(pOptions);
    } else {
        SetMotionOptions(*lScope.mLocal);
        mCurrentOptions = lScope.mLocal;
    }
    if (pObject) {
        mObject = pObject;
    } else if (!mObject) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    bool const lOwnFile = pObject == nullptr;

    // One section for the scene and one for each selected take: with three takes of which two are
    // selected the progress is divided into three.
    int lSteps = 1;
    for (int i = 0; i < mCurrentOptions->mTakeInfo.GetCount(); ++i) {
        KVynTakeInfo* lTake = mCurrentOptions->mTakeInfo[i];
        if (lTake && lTake->mSelect) ++lSteps;
    }
    if (lScope.mProgress) lScope.mProgress->DivideSection(lSteps);

    // A token error left from before (a handed-in layer) is not this
    // write's to report as its own, but nothing can be written after it.
    if (mObject->GetLastErrorID() != -1) {
        mError.SetLastError(eUnidentifiedError, mObject->GetLastErrorString());
        return false;
    }
    // Names the file cannot hold fail before anything is written.
    if (!CheckSceneNames(pScene)) return false;

    bool const lOk = Is6() ? WriteSteps6(pScene, lOwnFile) : WriteSteps5(pScene, lOwnFile);
    // mWriteFailed is asked as well because FailWrite may be called after the last StepFailed
    // check, for instance while the closing sections are written.
    return lOk && !mWriteFailed;
}

bool KVynWriterVynCommon::CheckSceneNames(KVynScene& pScene) {
    KVynEntity* lEntity = pScene.GetEntity();
    KVynNode* lRoot = pScene.GetRootNode();
    if (!lEntity) return true;
    // The reader gives this name to the scene root; a node holding it would
    // take the root's connections on reading back.
    for (int i = 0; i < lEntity->GetNodeCount(); ++i) {
        KVynNode* lNode = lEntity->GetNode(i);
        // The root is told by its address, not its name, so the real root may carry the reserved
        // name.
        if (!lNode || lNode == lRoot) continue;
        char const* lName = lNode->GetName();
        if (lName && strcmp(lName, kSceneRootName) == 0) {
            KString lText("A node other than the scene root is named ");
            lText += kSceneRootName;
            // Sets the writer's error directly instead of calling FailWrite. The token layer keeps
            // its state without error, so a handed-in layer can still be used by the enclosing
            // write.
            mError.SetLastError(eUnidentifiedError, lText.ToChars());
            mWriteFailed = true;
            return false;
        }
    }
    return true;
}

bool KVynWriterVynCommon::StepFailed() {
    int const lToken = mObject ? mObject->GetLastErrorID() : -1;
    if (lToken == -1 && !mWriteFailed) return false;
    if (mWriteFailed) {
        // The step named the fault itself.
        return true;
    }
    // mObject cannot be null from here on, since a missing layer gives -1 above and has already
    // returned.
    mWriteFailed = true;
    char const* lText = mObject->GetLastErrorString();
    if (lToken == KVyn::eNoSpaceLeftOnDevice) {
        // A full disk and a file grown too large share one token error; only the text tells them
        // apart. The layer's text is used for the second, the table's for the first.
        bool const lTooLarge = lText && strcmp(lText, KVyn::kFileTooLargeText) == 0;
        mError.SetLastError(eOutOfDiskSpace, lTooLarge ? lText : sErrorTable[eOutOfDiskSpace]);
        return true;
    }
    KString lFull(lText && *lText ? lText : sErrorTable[eUnidentifiedError]);
    // The current name is added for invalid data only, giving a message that ends like: (object
    // "Model::Cube"). For other errors the object being written says nothing about the cause.
    if (lToken == KVyn::eInvalidData && !mCurrentObjectName.IsEmpty()) {
        lFull += " (object \"";
        lFull += mCurrentObjectName;
        lFull += "\")";
    }
    mError.SetLastError(eUnidentifiedError, lFull.ToChars());
    return true;
}

void KVynWriterVynCommon::FailWrite(char const* pText) {
    // The first failure wins: a later one must not replace the text that names the cause.
    if (mWriteFailed) return;
    mWriteFailed = true;
    mError.SetLastError(eUnidentifiedError, pText ? pText : sErrorTable[eUnidentifiedError]);
    // The token layer stops too, so no later field reaches the file.
    if (mObject && mObject->GetLastErrorID() == -1) mObject->GetError().SetLastError(KVyn::eInvalidData, pText);
}

void KVynWriterVynCommon::ModelProgressStep() {
    if (mDrivesProgress && mFront) {
        float lPercent = 0.0f;
        if (mModelTotal > 0) {
            // The share is taken before the count goes up, so with a total of 4 the first call
            // reports 0 and the second 25. The total holds only the root's direct children, so the
            // count can pass it if deeper nodes are counted too, and the value is held to 100.
            double lValue = static_cast<double>(mWrittenModelCount) * 100.0 / static_cast<double>(mModelTotal);
            lPercent = static_cast<float>(lValue > 100.0 ? 100.0 : lValue < 0.0 ? 0.0 : lValue);
        }
        mFront->ProgressUpdate(nullptr, nullptr, nullptr, lPercent);
    }
    ++mWrittenModelCount;
}

bool KVynWriterVynCommon::WriteSteps6(KVynScene& pScene, bool pOwnFile) {
    IVynObject& lFile = *mObject;
    KStreamOptionsVyn& lOptions = *mCurrentOptions;
    // Materials and textures are connected, and deformers built, before the definitions are
    // written, since the later steps write from the state of the scene they find.
    pScene.ConnectMaterials();
    pScene.ConnectTextures();
    // Only the deformers made here go afterwards: the scene's own stay.
    KArrayTemplate<KVynDeformer*> lBuiltDeformers;
    pScene.BuildKVynDeformerFromKVynLink(lBuiltDeformers);
    // This layout has no media section: embedding asked for cannot happen.
    // Said only when some texture names a file that stays a reference.
    if (lOptions.GetOption(KStreamOptionsVyn::kEmbedMedia)) {
        KArrayTemplate<KVynTexture*> lTextures;
        pScene.FillTextureArray(lTextures);
        int lReferences = 0;
        for (int i = 0; i < lTextures.GetCount(); ++i) {
            char const* lName = lTextures[i] ? lTextures[i]->GetFileName() : nullptr;
            if (lName && *lName) ++lReferences;
        }
        if (lReferences > 0) WarnMediaNotEmbedded(nullptr, lReferences);
    }

    // The results of the step methods are not used; StepFailed judges each step by the error
    // state. After a failure the remaining steps are skipped, but control still reaches the
    // cleanup below, so no step may return early.
    bool lFailed = false;
    if (!lFailed) {
        WriteObjectDefinition(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed) {
        WriteObjectProperties(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed) {
        WritePassword();
        lFailed = StepFailed();
    }
    if (!lFailed) {
        WriteObjectRelations(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed) {
        WriteObjectConnections(pScene);
        lFailed = StepFailed();
    }
    // The switcher's camera list and the gobos: the reader resolves both
    // once the connections have built the tree.
    if (!lFailed) {
        WriteCameraSwitcher(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed && lOptions.GetOption(KStreamOptionsVyn::kGobos)) {
        WriteGobo(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed) {
        WriteAnimation(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed && lOptions.GetOption(KStreamOptionsVyn::kGlobalSettings)) {
        lFile.WriteComments("");
        lFile.WriteComments("Version 5 settings");
        lFile.WriteComments(kDashes);
        lFile.WriteComments("");
        lFile.FieldWriteBegin("Version5");
        {
            KVynWriteBlock lBlock(lFile);
            WriteGlobalLightSettings(pScene);
            WriteGlobalTimeSettings(pScene);
        }
        lFile.FieldWriteEnd();
        lFailed = StepFailed();
    }
    // Runs after a failure too, as the deformers were added to the caller's scene and would
    // otherwise stay in it.
    pScene.RemoveKVynDeformers(lBuiltDeformers);
    // In a handed-in layer the closing section and the extension belong to the enclosing write, so
    // they are written for an own file only.
    if (pOwnFile) {
        lFile.ProjectCloseSection();
        WriteExtensionSection(pScene, 0);
    }
    return !lFailed;
}

// One line per kind of loss of the model walk, with its count.
void KVynWriterVynCommon::WarnVersion5Losses() {
    // The counts were set to zero before the model walk. The number picks the wording, as in "1
    // node turns" and "3 nodes turn", and a count of zero adds no line.
    if (mRotationOrdersNotKept > 0) {
        mMessage += "Rotation order not kept: ";
        mMessage += std::to_string(mRotationOrdersNotKept).c_str();
        mMessage += mRotationOrdersNotKept == 1 ? " node turns" : " nodes turn";
        mMessage += " in an Euler order other than XYZ, which this layout cannot hold; written as XYZ\n";
    }
    if (mLayerMaterialsNotKept > 0) {
        mMessage += "Materials not kept: ";
        mMessage += std::to_string(mLayerMaterialsNotKept).c_str();
        mMessage += mLayerMaterialsNotKept == 1 ? " geometry has" : " geometries have";
        mMessage += " materials in layers past the first, which this layout cannot hold; left out\n";
    }
    if (mPivotsNotKept > 0) {
        mMessage += "Pivots not kept: ";
        mMessage += std::to_string(mPivotsNotKept).c_str();
        mMessage += mPivotsNotKept == 1 ? " node has" : " nodes have";
        mMessage += " a scaling offset or a geometric transform, which this layout cannot hold; left out\n";
    }
}

bool KVynWriterVynCommon::WriteSteps5(KVynScene& pScene, bool pOwnFile) {
    IVynObject& lFile = *mObject;
    KStreamOptionsVyn& lOptions = *mCurrentOptions;
    KVynNode* lRoot = pScene.GetRootNode();
    // Renames the shapes in the caller's scene itself. RevertShapeNamesToV6Format at the end
    // undoes it, so there must be no return between the two.
    if (lRoot) ConvertShapeNamesToV5Format(*lRoot);

    bool lFailed = false;
    int lMediaCount = 0;
    if (!lFailed && lOptions.GetOption(KStreamOptionsVyn::kTextures)) {
        // Fills lMediaCount, which the extension section takes at the end. It stays 0 when
        // textures are switched off.
        WriteMedia(pScene, lOptions.GetOption(KStreamOptionsVyn::kEmbedMedia), lMediaCount);
        lFailed = StepFailed();
    }
    if (!lFailed) {
        WriteCameraSwitcher(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed) {
        // Has to come before the model walk and is matched by ClearAnimatedChannels, which runs
        // even if a step in between failed.
        FindAnimatedChannels(pScene);
        if (mDrivesProgress && mFront) mFront->ProgressUpdate(nullptr, "Storing models", nullptr, 0.0f);
        mWrittenModelCount = 0;
        mModelTotal = lRoot ? lRoot->GetChildCount() : 0;
        mRotationOrdersNotKept = 0;
        mLayerMaterialsNotKept = 0;
        mPivotsNotKept = 0;
        if (lRoot) WriteNode(*lRoot);
        if (mDrivesProgress)
            if (IProgress* lProgress = KGetGlobalProgress()) lProgress->UpdateSection(nullptr, nullptr);
        lFailed = StepFailed();
        // A broken write gets no loss report, since its counts would cover only part of the scene.
        if (!lFailed) WarnVersion5Losses();
    }
    if (!lFailed) {
        WritePassword();
        lFailed = StepFailed();
    }
    if (!lFailed && lOptions.GetOption(KStreamOptionsVyn::kAnimation)) {
        WriteAnimation(pScene);
        lFailed = StepFailed();
    }
    ClearAnimatedChannels();
    if (!lFailed && lOptions.GetOption(KStreamOptionsVyn::kGobos)) {
        WriteGobo(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed && lOptions.GetOption(KStreamOptionsVyn::kCharacters)) {
        // Marker sets, actors and characters go out in this order, and actors refer to marker
        // sets, and characters to actors, by index. One check serves the three, because a token
        // error from any of them remains until StepFailed reads it.
        WriteMarkerSet(pScene);
        WriteActor(pScene);
        WriteCharacter(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed) {
        WriteSceneGenericPersistenceSection(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed && lOptions.GetOption(KStreamOptionsVyn::kCharacters)) {
        WriteConstraint(pScene);
        lFailed = StepFailed();
    }
    if (!lFailed && lOptions.GetOption(KStreamOptionsVyn::kGlobalSettings)) {
        WriteGlobalLightSettings(pScene);
        WriteGlobalCameraAndTimeSettings(pScene);
        lFailed = StepFailed();
    }
    if (pOwnFile) {
        lFile.ProjectCloseSection();
        WriteExtensionSection(pScene, lMediaCount);
    }
    if (lRoot) RevertShapeNamesToV6Format(*lRoot);
    return !lFailed;
}

}  // namespace vynsdk_400
