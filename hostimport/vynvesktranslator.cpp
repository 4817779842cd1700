/*
 * Turns the host's file requests into command texts and decides which files belong to this
 * translator. Reading and writing share RunCommand, which checks the name with IsQuotable, has
 * BuildCommand write the text and passes the host's status back. identifyFile goes by the
 * extension first and falls back on StartsLikeNativeFile, which tries the binary magic and then
 * the text header. The methods keep no state between calls.
 */
#include "hostimport/vynvesktranslator.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "host/vynveskhostinterface.h"
#include "kernel/strings/kstring.h"
#include "kernel/vyn/kvynconstants.h"
#include "vesk/marrays.h"
#include "vesk/mglobal.h"

namespace vynsdk_400 {

namespace {

char const kCaller[] = "VYNVeskTranslator";

bool SkipBlanks(char const*& pAt, char const* pEnd) {
    bool lAny = false;
    while (pAt < pEnd && (*pAt == ' ' || *pAt == '\t')) {
        ++pAt;
        lAny = true;
    }
    return lAny;
}

// A word of letters, then the version "<digits>.<digits>", then the words
// "project" and "file" (any case): the text file's first line.
bool TextHeader(char const* pAt, char const* pEnd) {
    // The buffer need not end in a null, so each read is preceded by a test against pEnd. "; Vyn
    // 6.1.0 project file" passes, and so does the same text without the blank after the semicolon.
    if (pAt >= pEnd || *pAt != ';') return false;
    ++pAt;
    SkipBlanks(pAt, pEnd);
    char const* lWord = pAt;
    while (pAt < pEnd && std::isalpha(static_cast<unsigned char>(*pAt))) ++pAt;
    if (pAt == lWord || !SkipBlanks(pAt, pEnd)) return false;
    char const* lDigits = pAt;
    while (pAt < pEnd && std::isdigit(static_cast<unsigned char>(*pAt))) ++pAt;
    if (pAt == lDigits || pAt >= pEnd || *pAt != '.') return false;
    ++pAt;
    // Dots count as part of the rest of the version, so "6.1.0" is taken whole; at least one
    // character must follow the first dot.
    lDigits = pAt;
    while (pAt < pEnd && (std::isdigit(static_cast<unsigned char>(*pAt)) || *pAt == '.')) ++pAt;
    if (pAt == lDigits || !SkipBlanks(pAt, pEnd)) return false;
    static char const* const kWords[] = {"project", "file"};
    for (char const* lExpected : kWords) {
        size_t const lLength = strlen(lExpected);
        if (static_cast<size_t>(pEnd - pAt) < lLength || strncasecmp(pAt, lExpected, lLength) != 0) return false;
        pAt += lLength;
        // Only the gap between the two words must hold blanks; what follows "file" is not
        // examined.
        if (lExpected == kWords[0] && !SkipBlanks(pAt, pEnd)) return false;
    }
    return true;
}

}  // namespace

VynVeskTranslator::VynVeskTranslator() {}

VynVeskTranslator::~VynVeskTranslator() {}

void* VynVeskTranslator::creator() { return new VynVeskTranslator; }

bool VynVeskTranslator::IsQuotable(MString const& pText) {
    // The bytes are read as unsigned, so those from 0x80 up, as in UTF-8 names, pass instead of
    // comparing as negative.
    for (unsigned char lByte : pText.str())
        if ((lByte < 0x20 && lByte != '\n' && lByte != '\t') || lByte == 0x7F) return false;
    return true;
}

MString VynVeskTranslator::BuildCommand(char const* pCommand, MString const& pFullName) {
    MString lText(pCommand);
    lText += " -f ";
    lText += QuoteForCommand(pFullName.asChar()).ToChars();
    lText += " -caller ";
    lText += QuoteForCommand(kCaller).ToChars();
    return lText;
}

MStatus VynVeskTranslator::RunCommand(char const* pCommand, MFileObject const& pFile) {
    MString const lName = pFile.fullName();
    // This test must precede BuildCommand, which quotes whatever name it is given.
    if (!IsQuotable(lName)) {
        MGlobal::displayError(MString(pCommand) + " error: the file name holds control characters.");
        return MStatus::kInvalidParameter;
    }
    MStringArray lResult;
    return MGlobal::executeCommand(BuildCommand(pCommand, lName), lResult, false, false);
}

MStatus VynVeskTranslator::reader(MFileObject const& pFile, MString const&, FileAccessMode) {
    return RunCommand("VYNImport", pFile);
}

MStatus VynVeskTranslator::writer(MFileObject const& pFile, MString const&, FileAccessMode) {
    return RunCommand("VYNExport", pFile);
}

bool VynVeskTranslator::haveReadMethod() const { return true; }

bool VynVeskTranslator::haveWriteMethod() const { return true; }

MString VynVeskTranslator::defaultExtension() const { return MString("vyn"); }

bool VynVeskTranslator::canBeOpened() const { return true; }

bool VynVeskTranslator::StartsLikeNativeFile(char const* pBuffer, int pSize) {
    if (pBuffer == nullptr || pSize <= 0) return false;
    char const* const lEnd = pBuffer + pSize;
    char const* const lMagic = KVynConstants::BinaryMagic();
    size_t const lMagicLength = strlen(lMagic);
    // The length test comes first so that the comparison cannot run past a short buffer.
    if (static_cast<size_t>(pSize) >= lMagicLength && strncasecmp(pBuffer, lMagic, lMagicLength) == 0) return true;
    return TextHeader(pBuffer, lEnd);
}

MPxFileTranslator::MFileKind VynVeskTranslator::identifyFile(MFileObject const& pFile, char const* pBuffer,
                                                              short pSize) const {
    KString const lName = KString(pFile.name().asChar()).Lower();
    int const lDot = lName.ReverseFind('.');
    KString const lExtension = KString(defaultExtension().asChar()).Lower();
    // The dot test guards the cast, since -1 would wrap. For "a.b.VYN" the last dot is at 3 and
    // "vyn" is compared; a match is accepted without looking at the buffer.
    if (lDot >= 0 && lName.Mid(static_cast<unsigned int>(lDot) + 1) == lExtension) return kIsMyFileType;
    return StartsLikeNativeFile(pBuffer, pSize) ? kIsMyFileType : kNotMyFileType;
}

}  // namespace vynsdk_400
