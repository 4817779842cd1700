// KVynReaderVyn: the file's summary (takes, current take, scene information,
// content counts, template and password flags), read from the "Summary" of
// an extension section or gathered from the main section, and written back
// as an extension section so the next opening need not parse the file.
#include <climits>
#include <string>
#include <unordered_map>

#include "kernel/io/kpath.h"
#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynreaderfront.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvynsummaryblocks.h"
#include "nativeio/reader/kvyntakefile.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvynthumbnail.h"

namespace vynsdk_400 {

namespace {

// Must stay above 100: ReadOptionsInExtensionSection takes the scene information only from a
// summary whose version is greater than 100, so a summary written as 100 would lose its
// "SceneInfo" on the next opening.
const int kSummaryVersion = 101;
const int kTakesVersion = 101;
const int kThumbnailVersion = 100;
// Kept as text because this version is written with FieldWriteC, where the summary and take
// versions are written as integers.
char const* const kContentCountVersion = "100";
char const* const kTemplateMarker = "~vynexport~";
// Indexed by EContentCount, so the order has to follow that enum. The same strings are the field
// names written and read back in the summary; changing one makes the counts of existing summaries
// read as 0.
char const* const kContentCountNames[KStreamOptionsVyn::kContentCountCount] = {"Model",     "Device",     "Character",
                                                                            "Actor",     "Constraint", "Media"};

// What a take's separate file gives; kept per file so that many takes
// naming one file parse it once.
struct KVynTakeFileTimes {
    // When false, the other members hold nothing from a file and ReadTakeOptions does not copy
    // them.
    bool mOpened;
    KString mComments;
    KTimeSpan mLocalTime;
    KTimeSpan mReferenceTime;
};

// Opens the take's file as a project of its own, apart from the one being read, and copies out the
// comments and both time spans. A file that does not open still gives a result, with mOpened
// false, so the caller can remember the failure as well.
KVynTakeFileTimes ReadTakeFile(std::string const& pPath) {
    KVynTakeFileTimes lTimes;
    lTimes.mOpened = false;
    KVynReadOnlyProject lFile;
    if (lFile.ProjectOpenDirect(pPath.c_str(), false, true, nullptr)) {
        lTimes.mOpened = true;
        lTimes.mComments = lFile.FieldReadC("Comments", "");
        lTimes.mLocalTime = lFile.FieldReadTS("LocalTime");
        lTimes.mReferenceTime = lFile.FieldReadTS("ReferenceTime");
        lFile.ProjectCloseSection();
    }
    // Reached on both paths: the project is closed even when the opening failed.
    lFile.ProjectClose();
    return lTimes;
}

// The importer relays progress once it is a front with ProgressUpdate;
// until then there is no one to tell.
template <class T>
auto ReportProgress(T* pImporter, char const* pMessage, int)
    -> decltype(pImporter->ProgressUpdate(nullptr, pMessage, "", 0.0f), void()) {
    if (pImporter) pImporter->ProgressUpdate(nullptr, pMessage, "", 0.0f);
}
// Chosen by overload ranking. Callers pass a literal 0, an int, so the version above is the better
// match whenever its return type is valid. If T has no fitting ProgressUpdate, that version drops
// out and 0 converts to long here.
template <class T>
void ReportProgress(T*, char const*, long) {}

// Only the upper end is limited, as the sums passed in start at 0. A total of 3000000000 becomes
// 2147483647 with a 32-bit int, instead of wrapping to a negative count.
int ClampedCount(long long pCount) { return pCount > INT_MAX ? INT_MAX : static_cast<int>(pCount); }

}  // namespace

// ---------------------------------------------------------------------------
// The summary of an extension section

bool KVynReaderVyn::ReadOptionsInExtensionSection(int& pIndex) {
    // Fills the options from the first section that has a "Summary", and returns true with its
    // index in pIndex. On false, pIndex is untouched and the caller has no summary to go by.
    if (!mObject || !mOptions) return false;
    IVynObject& lFile = *mObject;
    // Goes from the highest index down, so with three sections the order is 2, 1, 0 and the last
    // one that holds a summary wins.
    for (int i = lFile.ProjectGetExtensionSectionCount() - 1; i >= 0; --i) {
        if (!lFile.ProjectOpenExtensionSection(i)) continue;
        if (!lFile.FieldReadBegin("Summary")) {
            // The section was opened just above, so it has to be closed before the next one is
            // tried; a section that failed to open is skipped without a close.
            lFile.ProjectCloseSection();
            continue;
        }
        pIndex = i;
        {
            KVynReadBlock lSummary(lFile);
            if (lSummary.IsOpen()) {
                // An absent version counts as 100, which also leaves the scene information out
                // below.
                int lVersion = lFile.FieldReadI("Version", 100);
                mOptions->mTemplate = lFile.FieldReadI("Template", 0) != 0;
                mOptions->mPasswordEnable = lFile.FieldReadI("PasswordProtection", 0) != 0;
                // Inside the block a missing name gives 0, but when the whole "ContentCount" field
                // is absent the counts keep the values they had.
                if (lFile.FieldReadBegin("ContentCount")) {
                    {
                        KVynReadBlock lCounts(lFile);
                        if (lCounts.IsOpen()) {
                            for (int c = 0; c < KStreamOptionsVyn::kContentCountCount; ++c)
                                mOptions->SetContentCount(static_cast<KStreamOptionsVyn::EContentCount>(c),
                                                          lFile.FieldReadI(kContentCountNames[c], 0));
                        }
                    }
                    lFile.FieldReadEnd();
                }
                // Summaries of version 100 carry no scene information the
                // reader trusts.
                if (lVersion > 100) {
                    // The options hold the only scene information used for the summary, so the old
                    // one is destroyed before the pointer is overwritten. ReadSceneInfo may return
                    // null, and the options then hold none.
                    if (mOptions->mSceneInfo) mManager.DestroyKVynSceneInfo(mOptions->mSceneInfo);
                    mOptions->mSceneInfo = ReadSceneInfo();
                }
                // Looks for "Takes" in whatever block is current, here the "Summary";
                // ReadOptionsInMainSection makes the same call for the main section. It therefore
                // has to run while lSummary is still in scope.
                ReadTakeOptions();
            }
        }
        // The inner braces end the life of the block guard first, so the field is ended only after
        // its block has been left. Every nested read in these methods keeps that order.
        lFile.FieldReadEnd();
        lFile.ProjectCloseSection();
        return true;
    }
    return false;
}

void KVynReaderVyn::WriteOptionsInExtensionSection(bool pReplace) {
    // Writes the layout that ReadOptionsInExtensionSection reads: flags, counts, scene
    // information, then takes. A field renamed or moved to another block here has to change there
    // too.
    if (!mObject || !mOptions) return;
    IVynObject& lFile = *mObject;
    // A file found damaged while it was read gets nothing added.
    if (lFile.GetLastErrorID() != -1) return;
    // Only a writable, binary, not enciphered file takes a new section, and
    // the token layer builds it in a copy that replaces the file once
    // complete: an interruption leaves the file as it was.
    if (!lFile.ProjectCreateExtensionSection(pReplace)) {
        // The check above let only an error-free file through, so what is cleared here can only
        // come from this attempt.
        lFile.GetError().ClearLastError();
        return;
    }
    lFile.FieldWriteBegin("Summary");
    lFile.FieldWriteBlockBegin();
    lFile.FieldWriteBegin("Version");
    lFile.FieldWriteI(kSummaryVersion);
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("Template");
    lFile.FieldWriteI(mOptions->mTemplate ? 1 : 0);
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("PasswordProtection");
    lFile.FieldWriteI(mOptions->mPasswordEnable ? 1 : 0);
    lFile.FieldWriteEnd();

    lFile.FieldWriteBegin("ContentCount");
    lFile.FieldWriteBlockBegin();
    lFile.FieldWriteBegin("Version");
    lFile.FieldWriteC(kContentCountVersion);
    lFile.FieldWriteEnd();
    for (int c = 0; c < KStreamOptionsVyn::kContentCountCount; ++c) {
        lFile.FieldWriteBegin(kContentCountNames[c]);
        lFile.FieldWriteI(mOptions->GetContentCount(static_cast<KStreamOptionsVyn::EContentCount>(c)));
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();

    // With no scene information the field is left out, and ReadSceneInfo then returns null on the
    // next opening.
    if (mOptions->mSceneInfo) WriteSceneInfo(mOptions->mSceneInfo);

    lFile.FieldWriteBegin("Takes");
    lFile.FieldWriteBlockBegin();
    lFile.FieldWriteBegin("Version");
    lFile.FieldWriteI(kTakesVersion);
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("Current");
    lFile.FieldWriteC(mOptions->mCurrentTakeName.ToChars());
    lFile.FieldWriteEnd();
    // No "FileName" is written, even for a take whose times came from a separate file. The values
    // gathered from that file go into the take's own block, so reading the summary never opens the
    // take files.
    for (int t = 0; t < mOptions->mTakeInfo.GetCount(); ++t) {
        KVynTakeInfo* lTake = mOptions->mTakeInfo[t];
        if (!lTake) continue;
        lFile.FieldWriteBegin("Take");
        // The name is the value of the "Take" field itself and must come before the block, since
        // ReadTakeOptions reads it before it enters the block.
        lFile.FieldWriteC(lTake->mName.ToChars());
        lFile.FieldWriteBlockBegin();
        // Leaving out an empty comment loses nothing: the reader uses "" when the field is absent.
        if (!lTake->mDescription.IsEmpty()) {
            lFile.FieldWriteBegin("Comments");
            lFile.FieldWriteC(lTake->mDescription.ToChars());
            lFile.FieldWriteEnd();
        }
        lFile.FieldWriteBegin("LocalTime");
        lFile.FieldWriteTS(KTimeSpan(lTake->mLocalTimeSpanStart, lTake->mLocalTimeSpanStop));
        lFile.FieldWriteEnd();
        lFile.FieldWriteBegin("ReferenceTime");
        lFile.FieldWriteTS(KTimeSpan(lTake->mReferenceTimeSpanStart, lTake->mReferenceTimeSpanStop));
        lFile.FieldWriteEnd();
        if (lTake->GetTakeThumbnail()) WriteThumbnail(lTake->GetTakeThumbnail());
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();

    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.ProjectCloseSection();
    // The summary only spares a later parse: a file it could not be added
    // to reads as before, and no error of it reaches the import.
    lFile.GetError().ClearLastError();
}

// ---------------------------------------------------------------------------
// Gathering from the main section

void KVynReaderVyn::ReadOptionsInMainSection() {
    // Gathers the same options as the summary by scanning the main section. Counts come from the
    // number of field instances, so the objects themselves are not read.
    if (!mObject || !mOptions) return;
    IVynObject& lFile = *mObject;
    // Reads move forward through the instances of a field, so the scan has to start from the
    // beginning whatever was read before.
    lFile.FieldReadResetPosition();
    // Checking no password tells whether the section carries one.
    mOptions->mPasswordEnable = !lFile.CheckPassword(nullptr);
    ReportProgress(mFront, "Retrieving content information", 0);

    mOptions->SetContentCount(KStreamOptionsVyn::kModelCount, lFile.FieldGetInstanceCount("Model"));
    while (lFile.FieldReadBegin("Model")) {
        KString lValue(lFile.FieldReadC());
        lFile.FieldReadEnd();
        // The marker is compared with what follows the last colon. In "Model::~vynexport~" that
        // colon is at index 6, so Mid(7) gives "~vynexport~"; a name without a colon is compared
        // whole.
        int lColon = lValue.ReverseFind(':');
        KString lName = lColon >= 0 ? lValue.Mid(static_cast<unsigned int>(lColon + 1)) : lValue;
        if (lName == kTemplateMarker) {
            mOptions->mTemplate = true;
            // One marker settles the question. Stopping early does not affect the model count,
            // which was taken before the loop.
            break;
        }
    }
    mOptions->SetContentCount(KStreamOptionsVyn::kDeviceCount, lFile.FieldGetInstanceCount("Device"));
    // The main section spells these two fields in capitals, unlike the "Character" and "Actor"
    // names used inside the summary.
    mOptions->SetContentCount(KStreamOptionsVyn::kCharacterCount, lFile.FieldGetInstanceCount("CHARACTER"));
    mOptions->SetContentCount(KStreamOptionsVyn::kActorCount, lFile.FieldGetInstanceCount("ACTOR"));

    // Constraints are nested in groups, so the instances are added up group by group: groups of 3
    // and 2 give 5. The sum is kept in a long long and limited only when it is stored.
    long long lConstraints = 0;
    if (lFile.FieldReadBegin("Constraints")) {
        {
            KVynReadBlock lBlock(lFile);
            if (lBlock.IsOpen()) {
                while (lFile.FieldReadBegin("Group")) {
                    {
                        KVynReadBlock lGroup(lFile);
                        if (lGroup.IsOpen()) lConstraints += lFile.FieldGetInstanceCount("Constraint");
                    }
                    lFile.FieldReadEnd();
                }
            }
        }
        lFile.FieldReadEnd();
    }
    mOptions->SetContentCount(KStreamOptionsVyn::kConstraintCount, ClampedCount(lConstraints));

    // "Video" is the name at two levels: one outer "Video" field holds a block, and the entries in
    // it are "Video" fields again. Only entries whose "Type" is "Clip" are counted.
    long long lMedia = 0;
    if (lFile.FieldReadBegin("Media")) {
        {
            KVynReadBlock lBlock(lFile);
            if (lBlock.IsOpen() && lFile.FieldReadBegin("Video")) {
                {
                    KVynReadBlock lVideos(lFile);
                    if (lVideos.IsOpen()) {
                        while (lFile.FieldReadBegin("Video")) {
                            {
                                KVynReadBlock lVideo(lFile);
                                if (lVideo.IsOpen() && KString(lFile.FieldReadC("Type", "")) == "Clip") ++lMedia;
                            }
                            lFile.FieldReadEnd();
                        }
                    }
                }
                lFile.FieldReadEnd();
            }
        }
        lFile.FieldReadEnd();
    }
    mOptions->SetContentCount(KStreamOptionsVyn::kMediaCount, ClampedCount(lMedia));

    ReadTakeOptions();
    ReadOptionsInGenericSection();
    // The scan has moved the read positions of the fields it visited; without this reset a later
    // read of the section would find "Model" and the others already passed.
    lFile.FieldReadResetPosition();
}

// ---------------------------------------------------------------------------
// The take list

void KVynReaderVyn::ReadTakeOptions() {
    // Rebuilds the list from the "Takes" field of the current block. The options own their
    // KVynTakeInfo objects, so the old ones are deleted first, and a block without "Takes" leaves
    // the list and the current name empty.
    if (!mObject || !mOptions) return;
    IVynObject& lFile = *mObject;
    for (int i = 0; i < mOptions->mTakeInfo.GetCount(); ++i) delete mOptions->mTakeInfo[i];
    mOptions->mTakeInfo.Clear();
    mOptions->mCurrentTakeName.Empty();
    if (!lFile.FieldReadBegin("Takes")) return;

    bool lCurrentFound = false;
    {
        KVynReadBlock lTakes(lFile);
        if (lTakes.IsOpen()) {
            mOptions->mCurrentTakeName = lFile.FieldReadC("Current", "");
            // Separate take files are looked for only under the file's own
            // directory; each is parsed once however many takes name it.
            std::string lRoot;
            // The directory is resolved only when the first take names a file, and a separate flag
            // records it so that an empty result is not looked up again.
            bool lRootKnown = false;
            std::unordered_map<std::string, KVynTakeFileTimes> lTakeFiles;
            while (lFile.FieldReadBegin("Take")) {
                KVynTakeInfo* lTake = new KVynTakeInfo;
                lTake->mName = lFile.FieldReadC();
                {
                    KVynReadBlock lBlock(lFile);
                    if (lBlock.IsOpen()) {
                        // Tells whether the take's values come from its own block. It starts true
                        // for a take with no "FileName" and turns false once a separate file has
                        // supplied them.
                        bool lFromBlock = true;
                        if (lFile.FieldReadBegin("FileName")) {
                            KString lName(lFile.FieldReadC());
                            lFile.FieldReadEnd();
                            if (!lRootKnown) {
                                lRoot = KVynRealDirectoryOf(lFile.GetFullPathName());
                                lRootKnown = true;
                            }
                            // A name that leaves the file's tree is treated as
                            // a file that does not open.
                            std::string lPath = KVynConfinedTakeFilePath(lRoot, lName.ToChars());
                            KVynTakeFileTimes lTimes;
                            // The struct gives mOpened no initial value, so it has to be set here
                            // for the case where lPath is empty and nothing is copied over it.
                            lTimes.mOpened = false;
                            if (!lPath.empty()) {
                                auto lKnown = lTakeFiles.find(lPath);
                                // Failed openings are stored too, so ten takes naming the same
                                // file that does not open cost one attempt, not ten.
                                if (lKnown == lTakeFiles.end())
                                    lKnown = lTakeFiles.emplace(lPath, ReadTakeFile(lPath)).first;
                                lTimes = lKnown->second;
                            }
                            if (lTimes.mOpened) {
                                lFromBlock = false;
                                lTake->mDescription = lTimes.mComments;
                                lTake->mLocalTimeSpanStart = lTimes.mLocalTime.GetStart();
                                lTake->mLocalTimeSpanStop = lTimes.mLocalTime.GetStop();
                                lTake->mReferenceTimeSpanStart = lTimes.mReferenceTime.GetStart();
                                lTake->mReferenceTimeSpanStop = lTimes.mReferenceTime.GetStop();
                            } else {
                                // When the separate file gives nothing, files of version 2000 and
                                // up fall back on the take's block. For an older one, such as
                                // 1999, the take is listed by name with the values its constructor
                                // gave it.
                                lFromBlock = lFile.GetVersion() >= 2000;
                            }
                        }
                        if (lFromBlock) {
                            lTake->mDescription = lFile.FieldReadC("Comments", "");
                            KTimeSpan lLocal = lFile.FieldReadTS("LocalTime");
                            KTimeSpan lReference = lFile.FieldReadTS("ReferenceTime");
                            lTake->mLocalTimeSpanStart = lLocal.GetStart();
                            lTake->mLocalTimeSpanStop = lLocal.GetStop();
                            lTake->mReferenceTimeSpanStart = lReference.GetStart();
                            lTake->mReferenceTimeSpanStop = lReference.GetStop();
                            // Read only on this path, so a take filled from a separate file gets
                            // no thumbnail here.
                            lTake->SetTakeThumbnail(ReadThumbnail());
                        }
                    }
                }
                lTake->mImportName = lTake->mName;
                // From here the list owns the take. It is added even when its block did not open,
                // so every "Take" field appears by name.
                mOptions->mTakeInfo.Add(lTake);
                lFile.FieldReadEnd();
                if (!lCurrentFound && lTake->mName == mOptions->mCurrentTakeName) lCurrentFound = true;
            }
        }
    }
    lFile.FieldReadEnd();
    // The current name must match a listed take. If "Current" is "B" and the list holds "A" and
    // "C", it becomes "A"; with no takes it is emptied.
    if (!lCurrentFound) {
        if (mOptions->mTakeInfo.GetCount() > 0)
            mOptions->mCurrentTakeName = mOptions->mTakeInfo[0]->mName;
        else
            mOptions->mCurrentTakeName.Empty();
    }
}

// ---------------------------------------------------------------------------
// Scene information

void KVynReaderVyn::ReadOptionsInGenericSection() {
    if (!mObject || !mOptions) return;
    IVynObject& lFile = *mObject;
    if (!lFile.FieldReadBegin("SceneGenericPersistence")) return;
    {
        KVynReadBlock lBlock(lFile);
        if (lBlock.IsOpen()) {
            // Replaced only once the block is open, so a section without a readable block leaves
            // the earlier scene information in place.
            if (mOptions->mSceneInfo) mManager.DestroyKVynSceneInfo(mOptions->mSceneInfo);
            mOptions->mSceneInfo = ReadSceneInfo();
        }
    }
    lFile.FieldReadEnd();
}

// Reads "SceneInfo" from the block the caller has open, which is the summary or
// "SceneGenericPersistence". The result is made by the manager and passes to the caller. It is
// null when the field is absent, has no block, or has a "Type" other than "UserData" in any letter
// case.
KVynSceneInfo* KVynReaderVyn::ReadSceneInfo() {
    if (!mObject) return nullptr;
    IVynObject& lFile = *mObject;
    if (!lFile.FieldReadBegin("SceneInfo")) return nullptr;
    KVynSceneInfo* lInfo = nullptr;
    {
        KVynReadBlock lBlock(lFile);
        if (lBlock.IsOpen() && KString(lFile.FieldReadC("Type", "")).CompareNoCase("UserData") == 0) {
            lInfo = mManager.CreateKVynSceneInfo();
            if (lInfo) {
                lFile.FieldReadI("Version", 0);
                lInfo->SetSceneThumbnail(ReadThumbnail());
                // Without "MetaData" the texts stay as the new object has them; with it, each
                // missing text is set to "".
                if (lFile.FieldReadBegin("MetaData")) {
                    {
                        KVynReadBlock lMeta(lFile);
                        if (lMeta.IsOpen()) {
                            lFile.FieldReadI("Version", 0);
                            lInfo->mTitle = lFile.FieldReadC("Title", "");
                            lInfo->mSubject = lFile.FieldReadC("Subject", "");
                            lInfo->mAuthor = lFile.FieldReadC("Author", "");
                            lInfo->mKeywords = lFile.FieldReadC("Keywords", "");
                            lInfo->mRevision = lFile.FieldReadC("Revision", "");
                            lInfo->mComment = lFile.FieldReadC("Comment", "");
                        }
                    }
                    lFile.FieldReadEnd();
                }
            }
        }
    }
    lFile.FieldReadEnd();
    return lInfo;
}

void KVynReaderVyn::WriteSceneInfo(KVynSceneInfo* pSceneInfo) {
    if (mObject) KVynSummaryBlocks_WriteSceneInfo(*mObject, pSceneInfo);
}

// ---------------------------------------------------------------------------
// Thumbnails

KVynThumbnail* KVynReaderVyn::ReadThumbnail() {
    // Reads the thumbnail of the current block, a take's or the scene information's. Any condition
    // that is not met gives null, which the callers pass straight on to their setters.
    if (!mObject) return nullptr;
    IVynObject& lFile = *mObject;
    if (!lFile.FieldReadBegin("Thumbnail")) return nullptr;
    KVynThumbnail* lThumbnail = nullptr;
    {
        KVynReadBlock lBlock(lFile);
        if (lBlock.IsOpen()) {
            lFile.FieldReadI("Version", kThumbnailVersion);
            int lFormat = lFile.FieldReadI("Format", 0);
            int lSize = lFile.FieldReadI("Size", 0);
            int lEncoding = lFile.FieldReadI("ImageEncoding", 0);
            // Format 0 is RGB and any other number is taken as RGBA.
            KVynThumbnail::EDataFormat lDataFormat = lFormat == 0 ? KVynThumbnail::kRGB : KVynThumbnail::kRGBA;
            // Sizes are settled before anything is allocated: only the two
            // picture sizes hold an image, and only image data that fills
            // the picture is taken, so a small file cannot ask for much
            // more memory than it holds.
            bool lKnownSize = lSize == KVynThumbnail::k64x64 || lSize == KVynThumbnail::k128x128;
            if (lEncoding == 0 && lKnownSize && lFile.FieldReadBegin("ImageData")) {
                int lBytes = KVynThumbnailMembers::GetSizeInByte(lDataFormat, static_cast<KVynThumbnail::EImageSize>(lSize));
                // Each image byte is stored as one integer value, so the value count can be
                // compared with the byte count. Too few values create no thumbnail; values beyond
                // lBytes are not read.
                if (lFile.FieldReadGetCount() >= lBytes) lThumbnail = mManager.CreateKVynThumbnail();
                if (lThumbnail) {
                    lThumbnail->SetDataFormat(lDataFormat);
                    lThumbnail->SetSize(static_cast<KVynThumbnail::EImageSize>(lSize));
                    unsigned char* lImage = lThumbnail->GetThumbnailImage();
                    // The loop writes lBytes bytes, so the buffer must report exactly that size
                    // after the format and size are set. Otherwise the new thumbnail is destroyed
                    // and null is returned.
                    if (lImage && lThumbnail->GetSizeInBytes() == lBytes) {
                        // The cast keeps the low eight bits: 255 stays 255, 256 becomes 0 and -1
                        // becomes 255.
                        for (int i = 0; i < lBytes; ++i) lImage[i] = static_cast<unsigned char>(lFile.FieldReadI());
                    } else {
                        mManager.DestroyKVynThumbnail(lThumbnail);
                        lThumbnail = nullptr;
                    }
                }
                lFile.FieldReadEnd();
            }
        }
    }
    lFile.FieldReadEnd();
    return lThumbnail;
}

bool KVynReaderVyn::WriteThumbnail(KVynThumbnail* pThumbnail) {
    // With no object layer there is nothing to write, and that counts as success.
    return mObject ? KVynSummaryBlocks_WriteThumbnail(*mObject, pThumbnail) : true;
}

}  // namespace vynsdk_400
