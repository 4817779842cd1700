/*
 * Loads material libraries into memory and later replays their statements onto a material. Add
 * reads a file line by line, keeps the text that follows each "newmtl", and records every block
 * under its name as a range of that text. Apply looks a name up and runs through its blocks in the
 * order they were added, so a later statement overrides an earlier one. Blocks refer to their
 * library by index, which stays valid when the library list grows.
 */
#include "formats/geometry/obj/kobjmateriallibrary.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "attributes/kvyncolor.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/obj/kobjlinereader.h"
#include "formats/geometry/obj/kobjtext.h"
#include "kernel/io/kpath.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// Takes all three numbers or nothing: for "0.8 0.8" it returns false and leaves pColor alone, so
// the material keeps the colour it had.
bool ReadColor(char const* pRest, char const* pRestEnd, KVynColor& pColor) {
    double lValues[3];
    char const* lCursor = pRest;
    for (int i = 0; i < 3; ++i) {
        if (!KObjText_ReadDouble(lCursor, pRestEnd, lValues[i])) return false;
    }
    pColor = KVynColor(lValues[0], lValues[1], lValues[2], 1.0);
    return true;
}

}  // namespace

// A null name gives an empty string; an absolute name, or one with no directory to start from,
// comes back unchanged.
KString KObjMaterialLibrary_ResolveName(char const* pDirectory, char const* pName) {
    if (!pName) return KString();
    if (!pDirectory || !*pDirectory || !GetIsRelativePath(pName)) return KString(pName);
    KString const lFull = MakeFullPath(pDirectory, pName);
    if (lFull.IsOK() && !lFull.IsEmpty()) return lFull;
    // More ".." than an absolute folder is deep: the system stops at the
    // root, and so does the name, which then stays a name to check, not
    // an empty one.
    std::string lJoined = pDirectory;
    // For "/a" and "../../b.png" the text to be cleaned is "/a/../../b.png", which climbs one
    // level above the root.
    lJoined += '/';
    lJoined += pName;
    return KCleanPathStoppingAtRoot(lJoined.c_str());
}

KObjMaterialLibrary::KObjMaterialLibrary() {}

KObjMaterialLibrary::~KObjMaterialLibrary() {}

// Both go together: a block left behind would index a library that is gone.
void KObjMaterialLibrary::Clear() {
    mLibraries.clear();
    mBlocks.clear();
}

// False without pCause set means the path could not be opened as a regular file; the two later
// failures fill it when given. They also take the library off the list again, so a failed Add
// leaves the object as it was.
bool KObjMaterialLibrary::Add(char const* pPath, std::string* pCause) {
    uint64_t lDevice = 0, lInode = 0;
    FILE* lFile = KObjLineReader_OpenRegularFile(pPath, &lDevice, &lInode);
    if (!lFile) return false;
    // Device and inode identify the file whatever path led to it. A library named twice, or
    // reached through a link, counts as added and its blocks are not recorded again.
    for (Library const& lLibrary : mLibraries) {
        if (lLibrary.mDevice == lDevice && lLibrary.mInode == lInode) {
            fclose(lFile);
            return true;
        }
    }
    uint32_t const lIndex = static_cast<uint32_t>(mLibraries.size());
    mLibraries.push_back(Library());
    Library& lLibrary = mLibraries.back();
    lLibrary.mDevice = lDevice;
    lLibrary.mInode = lInode;
    lLibrary.mDirectory = ExtractDirectoryFromFilePath(pPath).ToChars();

    KObjLineReader lReader;
    lReader.Attach(lFile);
    char const* lLine;
    char const* lLineEnd;
    Block* lOpen = nullptr;
    // Blocks are recorded once the library has been read whole: a library
    // that is not text adds nothing.
    std::vector<std::pair<std::string, Block>> lFound;
    while (lReader.NextLine(lLine, lLineEnd)) {
        if (memchr(lLine, '\0', static_cast<size_t>(lLineEnd - lLine))) {
            if (pCause) *pCause = "not a text file, NUL byte at line " + std::to_string(lReader.GetLineNumber());
            fclose(lFile);
            mLibraries.pop_back();
            return false;
        }
        char const *lKeyword, *lKeywordEnd, *lRest, *lRestEnd;
        if (!KObjText_SplitStatement(lLine, lLineEnd, lKeyword, lKeywordEnd, lRest, lRestEnd)) continue;
        if (KObjText_Equals(lKeyword, lKeywordEnd, "newmtl")) {
            // Closing comes before emplace_back, which may move the blocks and leave lOpen
            // dangling. A block covers [mBegin, mEnd): after "newmtl a" and "Kd 1 0 0" it is [0,
            // 9), eight characters and the line feed, and the next block starts at 9.
            if (lOpen) lOpen->mEnd = lLibrary.mText.size();
            // The whole name, as "usemtl" gives it; an empty one too.
            size_t const lStart = lLibrary.mText.size();
            lFound.emplace_back(std::string(lRest, lRestEnd), Block{lIndex, lStart, lStart});
            lOpen = &lFound.back().second;
            continue;
        }
        // Only the statements inside a block are ever looked at again.
        if (!lOpen) continue;
        lLibrary.mText.append(lLine, lLineEnd);
        // Each line gets a plain line feed whatever ended it in the file, because Apply splits on
        // that character alone.
        lLibrary.mText.push_back('\n');
    }
    if (lOpen) lOpen->mEnd = lLibrary.mText.size();
    // NextLine returns false for an error as well as for the end, so only this check keeps a
    // partly read library from being accepted.
    if (lReader.HadReadError()) {
        if (pCause) *pCause = "unable to read it to its end";
        fclose(lFile);
        mLibraries.pop_back();
        return false;
    }
    fclose(lFile);
    // A name defined more than once, in one library or several, keeps all its blocks in order.
    for (auto& lBlock : lFound) mBlocks[lBlock.first].push_back(lBlock.second);
    return true;
}

bool KObjMaterialLibrary::Holds(char const* pName) const { return pName && mBlocks.count(pName) > 0; }

// Returns false for a null or unknown name, with the material untouched. True means only that the
// name was found: unknown statements and unreadable values are passed over.
bool KObjMaterialLibrary::Apply(char const* pName, KVynSdkManager& pManager, KVynMaterial& pMaterial,
                                KVynTexture*& pTexture) const {
    if (!pName) return false;
    auto const lFound = mBlocks.find(pName);
    if (lFound == mBlocks.end()) return false;
    // The last readable "illum" of all blocks counts; without one, 2 leaves the shininess alone.
    int64_t lIllumination = 2;
    for (Block const& lBlock : lFound->second) {
        Library const& lLibrary = mLibraries[lBlock.mLibrary];
        std::string const& lText = lLibrary.mText;
        char const* lAt = lText.data() + lBlock.mBegin;
        char const* const lEnd = lText.data() + lBlock.mEnd;
        while (lAt < lEnd) {
            char const* lLineEnd = lAt;
            while (lLineEnd < lEnd && *lLineEnd != '\n') ++lLineEnd;
            char const* lLine = lAt;
            // Moving on before the line is parsed lets the continue below skip a line without
            // looping on it forever.
            lAt = lLineEnd < lEnd ? lLineEnd + 1 : lEnd;
            char const *lKeyword, *lKeywordEnd, *lRest, *lRestEnd;
            if (!KObjText_SplitStatement(lLine, lLineEnd, lKeyword, lKeywordEnd, lRest, lRestEnd)) continue;
            KVynColor lColor;
            double lValue;
            int64_t lInteger;
            char const* lCursor = lRest;
            if (KObjText_Equals(lKeyword, lKeywordEnd, "Ka")) {
                if (ReadColor(lRest, lRestEnd, lColor)) pMaterial.SetAmbient(lColor);
            } else if (KObjText_Equals(lKeyword, lKeywordEnd, "Kd")) {
                if (ReadColor(lRest, lRestEnd, lColor)) pMaterial.SetDiffuse(lColor);
            } else if (KObjText_Equals(lKeyword, lKeywordEnd, "Ks")) {
                if (ReadColor(lRest, lRestEnd, lColor)) pMaterial.SetSpecular(lColor);
            } else if (KObjText_Equals(lKeyword, lKeywordEnd, "illum")) {
                if (KObjText_ReadInteger(lCursor, lRestEnd, lInteger)) lIllumination = lInteger;
            } else if (KObjText_Equals(lKeyword, lKeywordEnd, "Ns")) {
                // "Ns 50" becomes a shininess of 0.5; the value is not clamped here.
                if (KObjText_ReadDouble(lCursor, lRestEnd, lValue)) pMaterial.SetShininess(lValue / 100.0);
            } else if (KObjText_Equals(lKeyword, lKeywordEnd, "Tr") || KObjText_Equals(lKeyword, lKeywordEnd, "d")) {
                // Both read as opacity.
                if (KObjText_ReadDouble(lCursor, lRestEnd, lValue)) pMaterial.SetOpacity(lValue);
            } else if (KObjText_Equals(lKeyword, lKeywordEnd, "map_Kd")) {
                // The whole rest, options included, is the file name.
                std::string const lFileName(lRest, lRestEnd);
                // A texture passed in by the caller, or made by an earlier "map_Kd", is reused, so
                // repeated statements replace its file names instead of creating more textures.
                if (!pTexture) pTexture = pManager.CreateKVynTexture(pName);
                if (pTexture) {
                    // The name is resolved against the folder of the library that holds the block,
                    // which can differ between blocks of one material. The relative name below
                    // keeps the text as written.
                    KString const lPath = KObjMaterialLibrary_ResolveName(lLibrary.mDirectory.c_str(), lFileName.c_str());
                    pTexture->SetFileName(lPath.ToChars());
                    pTexture->SetAdmittedTree(KVynAdmittedTreeAt(lLibrary.mDirectory.c_str()));
                    pTexture->SetRelativeFileName(lFileName.c_str());
                }
            }
        }
    }
    // Done after the loop so that the order of statements does not matter: "illum 1" followed by
    // "Ns 50" still ends with a shininess of 0.
    if (lIllumination == 0 || lIllumination == 1) pMaterial.SetShininess(0.0);
    return true;
}

}  // namespace vynsdk_400
