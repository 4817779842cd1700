// The "Media" section: media clips name image files, and may carry the image
// itself, which the object layer extracts into the media directory. Textures
// and camera backgrounds then get the file of their media name. Names are
// looked up through a hash index built while the clips are read, so the cost
// stays linear however many clips and textures the file holds.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynimageconverter.h"
#include "attributes/kvyntexture.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/io/kpath.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

std::string Text(char const* pValue) { return pValue ? std::string(pValue) : std::string(); }

// Clips below this version store no source-format fields.
int const kSourceFormatVersion = 100;

// The media names and their file names, for one section read.
class MediaTable {
public:
    bool Has(std::string const& pName) const { return mFiles.count(pName) != 0; }
    // The first entry of a name wins; later ones are not added.
    void Add(std::string const& pName, KString const& pFile) { mFiles.emplace(pName, pFile); }
    // The file of the media name, null when the name is not listed.
    KString const* Find(char const* pName) const {
        if (!pName || !*pName) return nullptr;
        auto lFound = mFiles.find(pName);
        return lFound == mFiles.end() ? nullptr : &lFound->second;
    }
    bool IsEmpty() const { return mFiles.empty(); }

private:
    std::unordered_map<std::string, KString> mFiles;
};

// pName below the folder pDirectory with "." and ".." taken away; a ".."
// at the top of an absolute path stays there, as the system resolves it.
KString JoinedBelow(char const* pDirectory, char const* pName) {
    std::string const lDirectory = Text(pDirectory).empty() ? std::string(".") : Text(pDirectory);
    std::string lJoined = pName && pName[0] == '/' ? std::string() : lDirectory + "/";
    lJoined += Text(pName);
    return KCleanPathStoppingAtRoot(lJoined.c_str());
}

}  // namespace

bool KVynReaderVyn::ReadMedia(KVynScene& pScene, char const*) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;

    MediaTable lTable;
    if (lObject.FieldReadBegin("Media")) {
        {
            KVynReadBlock lMedia(lObject);
            if (lMedia.IsOpen() && lObject.FieldReadBegin("Video")) {
                {
                    KVynReadBlock lVideos(lObject);
                    if (lVideos.IsOpen()) {
                        while (lObject.FieldReadBegin("Video")) {
                            std::string const lName = Text(lObject.FieldReadC());
                            if (!lName.empty() && !lTable.Has(lName)) {
                                KVynReadBlock lClip(lObject);
                                if (lClip.IsOpen() && Text(lObject.FieldReadC("Type", "")) == "Clip") {
                                    KString const lFile = ReadMediaClip("");
                                    if (!lFile.IsEmpty()) lTable.Add(lName, lFile);
                                }
                            }
                            lObject.FieldReadEnd();
                        }
                    }
                }
                lObject.FieldReadEnd();
            }
        }
        lObject.FieldReadEnd();
    }
    if (lTable.IsEmpty()) return true;

    KArrayTemplate<KVynTexture*> lTextures;
    pScene.FillTextureArray(lTextures);
    for (int i = 0; i < lTextures.GetCount(); ++i) {
        KVynTexture* lTexture = lTextures[i];
        if (!lTexture) continue;
        KString const* lFile = lTable.Find(lTexture->GetMediaName());
        if (!lFile) continue;
        KString const lPath = KCleanPath(lFile->ToChars());
        lTexture->SetFileName(lPath.ToChars());
        lTexture->SetAdmittedTree(KVynAdmittedTreeOf(lObject.GetFullPathName()));
        char const* lRelative = lTexture->GetRelativeFileName();
        if (!lRelative || !*lRelative) lTexture->SetRelativeFileName(lObject.GetRelativeFilePath(lPath.ToChars()));
    }

    if (KVynEntity* lEntity = pScene.GetEntity()) {
        KArrayTemplate<KVynNode*> lCameras;
        lEntity->FillNodeArray(lCameras, KVynNodeAttribute::eCamera, true);
        for (int i = 0; i < lCameras.GetCount(); ++i) {
            KVynNode* lNode = lCameras[i];
            KVynNodeAttribute* lAttribute = lNode ? lNode->GetNodeAttribute() : nullptr;
            if (!lAttribute || lAttribute->GetAttributeType() != KVynNodeAttribute::eCamera) continue;
            KVynCamera* lCamera = static_cast<KVynCamera*>(lAttribute);
            KString const* lFile = lTable.Find(lCamera->GetBackgroundMediaName());
            if (!lFile) continue;
            lCamera->SetBackgroundFileName(KCleanPath(lFile->ToChars()).ToChars());
            lCamera->SetBackgroundAdmittedTree(KVynAdmittedTreeOf(lObject.GetFullPathName()));
        }
    }
    return true;
}

KString KVynReaderVyn::ReadMediaClip(char const*) {
    if (!mObject) return KString();
    IVynObject& lObject = *mObject;

    int const lVersion = lObject.FieldReadI("Version", kSourceFormatVersion);
    bool lOriginalFormat = true;
    KString lOriginalFileName;
    if (lVersion > kSourceFormatVersion) {
        lOriginalFormat = lObject.FieldReadI("OriginalFormat", 1) != 0;
        lOriginalFileName = Text(lObject.FieldReadC("OriginalFilename", "")).c_str();
    }
    KString lFileName = Text(lObject.FieldReadC("Filename", "")).c_str();
    KString lRelativeName = Text(lObject.FieldReadC("RelativeFilename", "")).c_str();
    KString const lGivenName = lFileName;
    KString const lGivenRelative = lRelativeName;

    bool lExtracted = false;
    bool lWritten = false;
    if (lObject.FieldReadBegin("Content")) {
        // The object layer keeps only the name's last part and writes below
        // its media directory; it tells whether this read wrote the file.
        lExtracted = lObject.FieldReadEmbeddedFile(lFileName, lRelativeName, "", &lWritten);
        lObject.FieldReadEnd();
    }
    if (!lExtracted) return FindFile(lFileName, lRelativeName);
    // With nowhere to extract to, the object layer falls back on the names
    // as the working directory sees them; the file's folder decides instead.
    if (!lWritten && (lFileName == lGivenName ||
                      (!lGivenRelative.IsEmpty() &&
                       lFileName == MakeFullPath(KGetCurrentDirectory(), lGivenRelative.ToChars()))))
        return FindFile(lGivenName, lGivenRelative);
    if (lOriginalFormat) return lFileName;

    // The embedded data is a TIFF made from another format: converted back
    // through the first converter that takes it.
    std::string const lTiff = lFileName.ToChars();
    if (!lWritten && !FileExist(lTiff.c_str())) {
        // Converted and removed by an earlier clip or read of this reader.
        auto lDone = mConvertedMedia.find(lTiff);
        return lDone == mConvertedMedia.end() ? lFileName : KString(lDone->second.c_str());
    }
    ImageConverterBuffer lBuffer;
    lBuffer.SetOriginalFileName(lOriginalFileName);
    lBuffer.SetOriginalFormat(lOriginalFormat);
    // Kept until a conversion took it, so a failed one never leaves the
    // texture naming a file that is gone.
    if (!ReadFromTif(lFileName, lBuffer, false)) return lFileName;
    KVynSdkManager& lManager = GetSdkManager();
    bool lConverted = false;
    for (int i = 0; i < lManager.GetKVynImageConverterCount() && !lConverted; ++i) {
        KVynImageConverter* lConverter = lManager.GetKVynImageConverter(i);
        if (!lConverter) continue;
        // A function that fails keeps the name it was given.
        KString lName = lFileName;
        if (lConverter->Convert(1, lName, lBuffer)) {
            lFileName = lName;
            lConverted = true;
        }
    }
    // Only a file this read wrote is ever removed, and only once the
    // conversion gave another one.
    if (lConverted && lWritten && lTiff != lFileName.ToChars()) {
        if (remove(lTiff.c_str()) == 0) mConvertedMedia[lTiff] = lFileName.ToChars();
    }
    return lFileName;
}

KString KVynReaderVyn::FindFile(KString const& pFileName, KString const& pRelativeName) {
    // Names are the file's own: resolved against its folder, never the
    // working directory. A file read from memory has no folder, so its names
    // stay as they are. The object layer answers into one buffer that its
    // next path call reuses: each answer is copied before the next question.
    bool const lHasFolder = mObject && mObject->GetFullPathName() && *mObject->GetFullPathName();
    auto lFull = [this, lHasFolder](KString const& pName) -> KString {
        if (pName.IsEmpty()) return KString();
        if (!lHasFolder) return pName;
        // The folder, as the layer joins names to it.
        KString const lFolder(mObject->GetFullFilePath("."));
        return JoinedBelow(lFolder.ToChars(), pName.ToChars());
    };
    KString const lFull1 = lFull(pFileName);
    KString const lFull2 = lFull(pRelativeName);
    if (!lFull1.IsEmpty() && FileExist(lFull1.ToChars())) return lFull1;
    if (!lFull2.IsEmpty() && FileExist(lFull2.ToChars())) return lFull2;
    if (pFileName.IsEmpty()) return lFull2;
    // Another machine's name (a drive letter, a share) found nowhere here
    // stays as the file gives it.
    char const* lName = pFileName.ToChars();
    bool const lForeign = (lName[0] && lName[1] == ':') || (lName[0] == '\\' && lName[1] == '\\');
    return lForeign ? pFileName : lFull1;
}

int KVynReaderVyn::FindString(KString const& pText, KArrayTemplate<KString*>& pList) {
    for (int i = 0; i < pList.GetCount(); ++i) {
        KString const* lEntry = pList[i];
        if (lEntry && lEntry->Compare(pText.ToChars()) == 0) return i;
    }
    return -1;
}

}  // namespace vynsdk_400
