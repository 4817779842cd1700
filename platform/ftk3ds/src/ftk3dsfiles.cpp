// The error flags and the table of open files.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "ftk3dsinternal.h"

// Holds the error state and the table of open files that the toolkit shares. SetError raises
// ftkerr3ds every time but keeps the code and text of the first error until ClearFtkError3ds,
// which OpenFile3ds calls at its start. Each opened file enters the table, and CloseFile3ds acts
// only on a pointer it finds there.
byte3ds ftkerr3ds = 0;
byte3ds ignoreftkerr3ds = 0;

namespace {

struct ErrorState {
    ftkerror3ds mCode = ErrNone3ds;
    char mText[160] = "";
};

// Function-local statics: no order of initialisation across files.
ErrorState& Errors() {
    static ErrorState sState;
    return sState;
}

std::vector<file3ds*>& OpenFiles() {
    static std::vector<file3ds*> sFiles;
    return sFiles;
}

}  // namespace

namespace ftk3ds {

void SetError(ftkerror3ds pCode, char const* pText) {
    ftkerr3ds = 1;
    ErrorState& lState = Errors();
    if (lState.mCode != ErrNone3ds) return;  // the first error tells the cause
    lState.mCode = pCode;
    // The text is cut to 159 characters and its terminator. The "%s" format keeps a percent sign
    // in the text from being read as a conversion.
    std::snprintf(lState.mText, sizeof lState.mText, "%s", pText ? pText : "");
}

void CopyName(char* pTo, size_t pSize, char const* pFrom) {
    if (!pTo || pSize == 0) return;
    size_t n = 0;
    // Stops one short of the field to leave room for the terminator: "camera" into a field of 4
    // becomes "cam". A null source gives an empty name.
    if (pFrom)
        while (n + 1 < pSize && pFrom[n] != '\0') ++n;
    if (n) std::memmove(pTo, pFrom, n);
    pTo[n] = '\0';
}

void* AllocArray(size_t pCount, size_t pSize) {
    if (pCount == 0 || pSize == 0) return nullptr;
    // Dividing the limit avoids computing a product that could already have wrapped.
    if (pCount > SIZE_MAX / pSize) return nullptr;
    return std::calloc(pCount, pSize);
}

}  // namespace ftk3ds

extern "C" {

ftkerror3ds GetFtkError3ds(void) { return Errors().mCode; }

const char* GetFtkErrorText3ds(void) { return Errors().mText; }

void ClearFtkError3ds(void) {
    ftkerr3ds = 0;
    Errors().mCode = ErrNone3ds;
    Errors().mText[0] = '\0';
}

file3ds* OpenFile3ds(const char* filename, const char* mode) {
    ClearFtkError3ds();
    if (!filename || !mode) {
        ftk3ds::SetError(ErrBadArgument3ds, "OpenFile3ds: no file name or mode");
        return nullptr;
    }
    bool lWrite = false;
    // Only these exact modes are known, and both spellings open the file in binary, so line ends
    // are not translated.
    if (std::strcmp(mode, "wb") == 0 || std::strcmp(mode, "w") == 0)
        lWrite = true;
    else if (std::strcmp(mode, "rb") != 0 && std::strcmp(mode, "r") != 0) {
        ftk3ds::SetError(ErrOpenFile3ds, "OpenFile3ds: the mode is neither \"rb\" nor \"wb\"");
        return nullptr;
    }
    file3ds* lFile = new (std::nothrow) file3ds{nullptr, std::string(), lWrite};
    if (!lFile) {
        ftk3ds::SetError(ErrNoMemory3ds, "OpenFile3ds: out of memory");
        return nullptr;
    }
    lFile->mFile = std::fopen(filename, lWrite ? "wb" : "rb");
    if (!lFile->mFile) {
        delete lFile;
        ftk3ds::SetError(ErrOpenFile3ds, "OpenFile3ds: the file cannot be opened");
        return nullptr;
    }
    lFile->mName = filename;
    OpenFiles().push_back(lFile);
    return lFile;
}

void CloseFile3ds(file3ds* file) {
    if (!file) return;
    std::vector<file3ds*>& lFiles = OpenFiles();
    for (size_t i = 0; i < lFiles.size(); ++i) {
        if (lFiles[i] != file) continue;
        // The entry leaves the table before the close, so the file is forgotten and its record
        // deleted even when fclose fails.
        lFiles.erase(lFiles.begin() + static_cast<std::ptrdiff_t>(i));
        // fclose may still have to write buffered bytes, so its failure is reported as a write
        // error.
        bool const lFailed = std::fclose(file->mFile) != 0;
        delete file;
        if (lFailed) ftk3ds::SetError(ErrWriteFile3ds, "CloseFile3ds: closing the file failed");
        return;
    }
    ftk3ds::SetError(ErrBadArgument3ds, "CloseFile3ds: not an open file");
}

// Ends because each CloseFile3ds takes the last entry out of this same vector.
void CloseAllFiles3ds(void) {
    std::vector<file3ds*>& lFiles = OpenFiles();
    while (!lFiles.empty()) CloseFile3ds(lFiles.back());
}

}  // extern "C"
