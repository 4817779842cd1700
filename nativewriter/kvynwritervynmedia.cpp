// The media section (version-5 layout): one clip per image file that the
// scene's textures and camera backgrounds name, each under a unique media
// name, the file's bytes embedded in a binary file.
//
// Names are chosen through hash sets of the paths and names taken and, per
// base name, the next suffix to try: names are never given back, so the
// cursor finds the same first free suffix that probing from 1 would.
//
// Only a file inside the folder tree of the file written, or of a file the
// clip's name was read from, is embedded (the names come from files read
// before, and could name anything the process can read); others are written
// as references and counted in one warning. The bytes embedded are read
// from the descriptor the admission opened, never through the name again.
//
// No file of the user's is ever written, replaced or removed here. An image
// a converter turns into pixels goes only into a fresh file this call
// creates in an owner-only directory of its own, whatever name the
// converter hands back, and only that file and directory are removed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynimageconverter.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/common/kvyntexturecopy.h"
#include "kernel/io/kpath.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

int const kClipVersion = 101;
// The largest file one raw value holds.
off_t const kMaxEmbeddedSize = 0x7FFFFFF0;

using Tree = std::shared_ptr<std::string const>;

// The media names of one section: one clip per cleaned path, a clash taking
// the first free numeric suffix; with each clip, the trees its name was read
// from.
class MediaNames {
public:
    // The media name for a file; listed as a new clip when the path is new.
    KString Choose(char const* pFile, bool pKeepExtension, Tree const& pTree) {
        KString const lPath = KCleanPath(pFile ? pFile : "");
        KString const lName = ExtractFileName(lPath.ToChars(), pKeepExtension);
        if (lPath.IsEmpty() || lName.IsEmpty()) return lName;
        std::string const lKey = lPath.ToChars();
        auto const lKnown = mPathIndex.find(lKey);
        if (lKnown != mPathIndex.end()) {
            // Mostly the one tree of the one file read.
            std::vector<Tree>& lTrees = mTrees[static_cast<size_t>(lKnown->second)];
            bool lHave = false;
            for (Tree const& lTree : lTrees) lHave = lHave || lTree == pTree || (lTree && pTree && *lTree == *pTree);
            if (!lHave) lTrees.push_back(pTree);
            return mNames[lKnown->second];
        }

        KString lChosen = lName;
        std::string const lBase = lName.ToChars();
        if (mTaken.count(lBase)) {
            // Every suffix below the cursor is taken, and stays taken.
            int& lNext = mNextSuffix[lBase];
            if (lNext < 1) lNext = 1;
            for (;; ++lNext) {
                lChosen = lName;
                lChosen += lNext;
                if (!mTaken.count(lChosen.ToChars())) break;
            }
            ++lNext;
        }
        mTaken.insert(lChosen.ToChars());
        mPathIndex.emplace(lKey, static_cast<int>(mPaths.size()));
        mPaths.push_back(lPath);
        mNames.push_back(lChosen);
        mTrees.push_back(std::vector<Tree>{pTree});
        return lChosen;
    }

    int Count() const { return static_cast<int>(mNames.size()); }
    KString& Path(int pIndex) { return mPaths[static_cast<size_t>(pIndex)]; }
    KString const& Name(int pIndex) const { return mNames[static_cast<size_t>(pIndex)]; }
    std::vector<Tree> const& Trees(int pIndex) const { return mTrees[static_cast<size_t>(pIndex)]; }

private:
    std::vector<KString> mPaths;
    std::vector<KString> mNames;
    std::vector<std::vector<Tree>> mTrees;
    std::unordered_map<std::string, int> mPathIndex;
    std::unordered_set<std::string> mTaken;
    std::unordered_map<std::string, int> mNextSuffix;
};

// Whether the token layer can copy the file whole into one value: it opens
// for reading, is a regular file and fits. Opened without blocking, so a
// pipe or device named as an image is refused rather than waited on.
bool Fits(int pDescriptor) {
    struct stat lInfo;
    return pDescriptor >= 0 && fstat(pDescriptor, &lInfo) == 0 && S_ISREG(lInfo.st_mode) &&
           lInfo.st_size <= kMaxEmbeddedSize;
}

bool CanEmbed(KString const& pPath) {
    if (pPath.IsEmpty()) return false;
    int const lFd = open(pPath.ToChars(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (lFd < 0) return false;
    bool const lOk = Fits(lFd);
    close(lFd);
    return lOk;
}

// A descriptor closed with the scope.
class Descriptor {
public:
    Descriptor() = default;
    ~Descriptor() { Close(); }
    int& Get() { return mFd; }
    void Close() {
        if (mFd >= 0) close(mFd);
        mFd = -1;
    }

private:
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    int mFd = -1;
};

// pPath opened under the written file's tree or one of the clip's trees
// (none: the source file's); eOutside only when every one refuses it.
KVynTextureCopy::EAdmission OpenUnder(KVynTextureCopy const& pCopy, std::vector<Tree> const& pTrees,
                                      char const* pPath, int& pDescriptor) {
    pDescriptor = -1;
    if (pTrees.empty()) return pCopy.Open(pPath, nullptr, pDescriptor);
    KVynTextureCopy::EAdmission lBest = KVynTextureCopy::eOutside;
    for (Tree const& lTree : pTrees) {
        KVynTextureCopy::EAdmission const lAdmission = pCopy.Open(pPath, lTree ? lTree->c_str() : nullptr, pDescriptor);
        if (lAdmission == KVynTextureCopy::eAdmitted) return lAdmission;
        if (lAdmission == KVynTextureCopy::eMissing) lBest = lAdmission;
    }
    return lBest;
}

KVynTextureCopy::EAdmission CheckUnder(KVynTextureCopy const& pCopy, std::vector<Tree> const& pTrees,
                                       char const* pPath) {
    Descriptor lFd;
    return OpenUnder(pCopy, pTrees, pPath, lFd.Get());
}

// A converted image's file: an owner-only directory made for it and a fresh
// file created exclusively inside, both removed when the scope ends, even
// after a half-written image. Nothing else is ever removed.
class ConvertedImage {
public:
    ConvertedImage() = default;
    ~ConvertedImage() { Remove(); }

    // A new empty file to write into; false when none could be made.
    bool Create() {
        Remove();
        char lTemp[4096];
        if (GetTempPath(sizeof(lTemp), lTemp) == 0) snprintf(lTemp, sizeof(lTemp), "/tmp/");
        std::string lTemplate = std::string(lTemp) + "vynconvert-XXXXXX";
        std::vector<char> lName(lTemplate.begin(), lTemplate.end());
        lName.push_back(0);
        if (!mkdtemp(lName.data())) return false;
        mDirectory = lName.data();
        KString lFile = GetTempNameWithSuffix(mDirectory.c_str(), "texfile", ".tif");
        if (!lFile.IsOK() || lFile.IsEmpty()) {
            Remove();
            return false;
        }
        mFile = lFile.ToChars();
        return true;
    }
    void Remove() {
        if (!mFile.empty()) unlink(mFile.c_str());
        if (!mDirectory.empty()) rmdir(mDirectory.c_str());
        mFile.clear();
        mDirectory.clear();
    }
    KString File() const { return KString(mFile.c_str()); }

private:
    ConvertedImage(ConvertedImage const&) = delete;
    ConvertedImage& operator=(ConvertedImage const&) = delete;

    std::string mDirectory;
    std::string mFile;
};

// What a clip embeds: the file, whether it is in its own format, and the
// source it was made from.
struct EmbeddedImage {
    KString mFile;
    bool mOriginalFormat = true;
    KString mOriginalFile;
    bool mConverted = false;
};

// Runs the manager's converters in creation order until one succeeds. A
// converter that fails is not held to anything it changed (a fresh buffer
// and the clip's own name for each); one that fills pixels has them written
// into pImage's fresh file; one that succeeds without pixels hands the file
// to embed by name.
EmbeddedImage Convert(KVynSdkManager& pManager, KString const& pPath, ConvertedImage& pImage) {
    EmbeddedImage lResult;
    lResult.mFile = pPath;
    lResult.mOriginalFile = pPath;
    for (int i = 0; i < pManager.GetKVynImageConverterCount(); ++i) {
        KVynImageConverter* lConverter = pManager.GetKVynImageConverter(i);
        if (!lConverter) continue;
        ImageConverterBuffer lBuffer;
        lBuffer.SetOriginalFormat(true);
        lBuffer.SetOriginalFileName(pPath);
        KString lName = pPath;
        if (!lConverter->Convert(0, lName, lBuffer)) continue;
        if (lBuffer.GetPixelByteCount() > 0) {
            // Never under the name handed back: that may be the source
            // itself, or a name somebody else can reach.
            if (pImage.Create() && WriteToTif(pImage.File(), true, lBuffer)) {
                lResult.mFile = pImage.File();
                lResult.mOriginalFormat = lBuffer.GetOriginalFormat();
                lResult.mOriginalFile = lBuffer.GetOriginalFileName();
                lResult.mConverted = true;
            } else {
                // The source goes in as it is.
                pImage.Remove();
            }
        } else if (CanEmbed(lName)) {
            lResult.mFile = lName;
            lResult.mOriginalFormat = lBuffer.GetOriginalFormat();
            lResult.mOriginalFile = lBuffer.GetOriginalFileName();
        }
        break;
    }
    return lResult;
}

// The trees a clip's file may be embedded from: the final file's (the
// exporter writes under a temporary name beside it), else the open file's,
// and the scene's source file's.
KVynTextureCopy EmbeddingTrees(KVynWriter const& pWriter, IVynObject& pFile, KString const& pSourceFile) {
    char const* lTarget = pWriter.GetTargetFileName();
    return KVynTextureCopy(lTarget && *lTarget ? lTarget : pFile.GetFullPathName(), pSourceFile.ToChars());
}

}  // namespace

bool KVynWriterVynCommon::WriteMedia(KVynScene& pScene, bool pEmbed, int& pCount) {
    pCount = 0;
    if (!mObject) return true;
    IVynObject& lFile = *mObject;

    // Names first, on the scene, before any block refers to them.
    MediaNames lNames;
    if (KVynEntity* lEntity = pScene.GetEntity()) {
        for (int i = 0; i < lEntity->GetTextureCount(); ++i) {
            KVynTexture* lTexture = lEntity->GetTexture(i);
            if (!lTexture) continue;
            lTexture->SetMediaName(
                lNames.Choose(lTexture->GetFileName(), false, lTexture->GetAdmittedTree()).ToChars());
        }
        KArrayTemplate<KVynNode*> lCameras;
        lEntity->FillNodeArray(lCameras, KVynNodeAttribute::eCamera, false);
        for (int i = 0; i < lCameras.GetCount(); ++i) {
            KVynNode* lNode = lCameras[i];
            KVynNodeAttribute* lAttribute = lNode ? lNode->GetNodeAttribute() : nullptr;
            if (!lAttribute || lAttribute->GetAttributeType() != KVynNodeAttribute::eCamera) continue;
            KVynCamera* lCamera = static_cast<KVynCamera*>(lAttribute);
            lCamera->SetBackgroundMediaName(
                lNames.Choose(lCamera->GetBackgroundFileName(), true, lCamera->GetBackgroundAdmittedTree()).ToChars());
        }
    }

    pCount = lNames.Count();
    bool const lEmbedding = pEmbed && lFile.IsBinary();
    KVynTextureCopy lTrees;
    mMediaSourceFile = pScene.GetSourceFileName();
    if (lEmbedding) lTrees = EmbeddingTrees(*this, lFile, mMediaSourceFile);
    KString const lOuterName(GetCurrentObjectName());
    lFile.FieldWriteBegin("Media");
    {
        KVynWriteBlock lMedia(lFile);
        lFile.FieldWriteBegin("Video");
        {
            KVynWriteBlock lVideos(lFile);
            for (int i = 0; i < lNames.Count() && lFile.GetLastErrorID() == -1; ++i) {
                SetCurrentObjectName(lNames.Path(i).ToChars());
                lFile.FieldWriteBegin("Video");
                lFile.FieldWriteC(lNames.Name(i).ToChars());
                {
                    KVynWriteBlock lClip(lFile);
                    WriteTextField(lFile, "Type", "Clip");
                    bool lConverted = false;
                    // A file outside the trees goes in as a reference, counted.
                    std::vector<Tree> const& lClipTrees = lNames.Trees(i);
                    bool const lOutside = lEmbedding && CheckUnder(lTrees, lClipTrees, lNames.Path(i).ToChars()) ==
                                                            KVynTextureCopy::eOutside;
                    if (lOutside) {
                        lTrees.CountRefused(lNames.Path(i).ToChars(),
                                            lClipTrees.empty() || !lClipTrees[0] ? nullptr : lClipTrees[0]->c_str());
                    }
                    mMediaTrees = lClipTrees;
                    WriteMediaClip(lNames.Path(i), pEmbed && !lOutside, lConverted);
                    mMediaTrees.clear();
                }
                lFile.FieldWriteEnd();
            }
        }
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteEnd();
    // A token error names the clip that caused it.
    if (lFile.GetLastErrorID() == -1) SetCurrentObjectName(lOuterName.ToChars());
    lTrees.AppendRefusedWarning(mMessage, "Media", "not embedded, written as references", "\n");
    mMediaSourceFile.Empty();
    return true;
}

bool KVynWriterVynCommon::WriteMediaClip(KString& pFileName, bool pEmbed, bool& pConverted) {
    pConverted = false;
    if (!mObject) return !pEmbed;
    IVynObject& lFile = *mObject;

    // A text file never embeds.
    bool const lWanted = pEmbed && lFile.IsBinary();
    KString const lSource = pFileName;
    EmbeddedImage lImage;
    lImage.mFile = lSource;
    lImage.mOriginalFile = lSource;
    ConvertedImage lConvertedFile;
    bool lEmbed = false;
    KVynTextureCopy const lTrees = lWanted ? EmbeddingTrees(*this, lFile, mMediaSourceFile) : KVynTextureCopy();
    // Reached directly, a file outside the trees is refused here as well.
    bool const lInside =
        lWanted && CheckUnder(lTrees, mMediaTrees, lSource.ToChars()) != KVynTextureCopy::eOutside;
    // What is embedded is read from here: the file as it was admitted.
    Descriptor lEmbedded;
    if (lWanted && !lInside) WarnMediaNotEmbedded(lSource.ToChars());
    if (lInside) {
        lImage = Convert(GetSdkManager(), lSource, lConvertedFile);
        if (lImage.mConverted) {
            // The fresh TIFF this call made, in its owner-only directory.
            lEmbedded.Get() = open(lImage.mFile.ToChars(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (!Fits(lEmbedded.Get())) {
                lEmbedded.Close();
                lConvertedFile.Remove();
                lImage = EmbeddedImage();
                lImage.mFile = lSource;
                lImage.mOriginalFile = lSource;
            }
        }
        // A converter's file of its own (not a fresh TIFF) obeys the trees
        // too.
        if (!lImage.mConverted &&
            OpenUnder(lTrees, mMediaTrees, lImage.mFile.ToChars(), lEmbedded.Get()) != KVynTextureCopy::eAdmitted)
            lEmbedded.Close();
        // A name already embedded in this file would get an empty value,
        // which the reader takes for that other clip's image.
        lEmbed = Fits(lEmbedded.Get()) && !lFile.IsEmbeddedName(lImage.mFile.ToChars());
        if (!lEmbed) {
            lEmbedded.Close();
            WarnMediaNotEmbedded(lSource.ToChars());
            lConvertedFile.Remove();
            lImage.mFile = lSource;
            lImage.mConverted = false;
        }
        pConverted = lImage.mConverted;
        pFileName = lImage.mFile;
    }

    if (lEmbed) {
        WriteIntField(lFile, "Version", kClipVersion);
        WriteIntField(lFile, "OriginalFormat", lImage.mOriginalFormat ? 1 : 0);
        WriteTextField(lFile, "OriginalFilename", lImage.mOriginalFile.ToChars());
    }
    WriteTextField(lFile, "Filename", pFileName.ToChars());
    // The layer answers into a buffer its next path call reuses.
    KString const lRelative = lFile.GetRelativeFilePath(pFileName.ToChars());
    WriteTextField(lFile, "RelativeFilename", lRelative.ToChars());
    if (!lWanted) return true;
    if (!lEmbed) return false;

    // Only the file checked above, through the descriptor that checked it:
    // neither another one by its relative name nor whatever was put under
    // its name since.
    KVynTextureCopy::BeforeRead(pFileName.ToChars());
    lFile.FieldWriteBegin("Content");
    bool const lDone = lFile.FieldWriteEmbeddedDescriptor(lEmbedded.Get(), pFileName);
    lFile.FieldWriteEnd();
    if (!lDone && lFile.GetLastErrorID() == -1) WarnMediaNotEmbedded(lSource.ToChars());
    return lDone;
}

void KVynWriterVynCommon::WarnMediaNotEmbedded(char const* pFile, int pCount) {
    if (pFile) {
        mMessage += "Media not embedded, written as a reference: ";
        mMessage += pFile;
    } else {
        mMessage += "Media not embedded, ";
        mMessage += KString(pCount);
        mMessage += pCount == 1 ? " texture file written as a reference" : " texture files written as references";
        mMessage += ": this layout has no media section";
    }
    mMessage += "\n";
}

void KVynWriterVynCommon::WriteDefaultMedia() {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    lFile.FieldWriteBegin("Video");
    lFile.FieldWriteC("Video input 1");
    {
        KVynWriteBlock lBlock(lFile);
        WriteTextField(lFile, "Type", "Live");
        WriteIntField(lFile, "Input", 0);
        WriteIntField(lFile, "Format", 0);
        WriteIntField(lFile, "Interleave", 0);
        WriteIntField(lFile, "Delay", 0);
        WriteIntField(lFile, "Online", 0);
    }
    lFile.FieldWriteEnd();
}

int KVynWriterVynCommon::FindString(KString pText, KArrayTemplate<KString*>& pList) {
    return KVynReaderVyn::FindString(pText, pList);
}

}  // namespace vynsdk_400
