/*
 * Opens TRC marker files for the motion import and sets the import options. SetReadOptions
 * switches its three options on and then calls GetTimeOffset, which looks for a ".tc" file beside
 * mFileName, so the file name has to be known by then. The two static flags decide whether that
 * file is used and whether the user is asked first. Its three lines pass through ReadTimeCodeLine,
 * ParseTimeCode and ModeOfRate into GetTCFileTimecode, and the options' start changes only if that
 * accepts them.
 */
#include "formats/motion/trc/kvynreadermotionanalysistrc.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "formats/motion/trc/kvynfilemotionanalysistrc.h"
#include "kernel/io/kpath.h"

namespace vynsdk_400 {

bool KVynReaderMotionAnalysisTrc::smLoadTCFile = true;
bool KVynReaderMotionAnalysisTrc::smDoNotAskForTCFile = false;

namespace {

char const* const kTimeCodeCaption = "Time Code File";

// One line of at most 255 characters; the rest of a longer line is passed
// over so that it does not read as the next line.
bool ReadTimeCodeLine(FILE* pFile, char (&pLine)[256]) {
    // False only when nothing at all could be read. A last line without a newline still counts,
    // because fgets has filled the buffer by then.
    if (fgets(pLine, sizeof pLine, pFile) == nullptr) return false;
    if (strchr(pLine, '\n') == nullptr) {
        int lChar;
        while ((lChar = fgetc(pFile)) != EOF && lChar != '\n') {
        }
    }
    return true;
}

// "%d:%d:%d:%d": fields from the first that does not parse on stay 0.
void ParseTimeCode(char const* pText, int (&pFields)[4]) {
    // Cleared before parsing so that a short code keeps zeros at its end: "1:2" gives 1, 2, 0, 0.
    for (int& lField : pFields) lField = 0;
    char const* lAt = pText;
    for (int i = 0; i < 4; ++i) {
        char* lEnd = nullptr;
        errno = 0;
        long long lValue = strtoll(lAt, &lEnd, 10);
        if (lEnd == lAt) return;
        // strtoll stops at the limits of long long; these two lines narrow the value to int range
        // so that the cast below cannot wrap.
        if (lValue > INT_MAX) lValue = INT_MAX;
        if (lValue < INT_MIN) lValue = INT_MIN;
        pFields[i] = static_cast<int>(lValue);
        lAt = lEnd;
        if (i < 3) {
            // A separator other than a colon ends the parse, with the fields so far kept:
            // "01:02:03;04" gives 1, 2, 3 and frame 0.
            if (*lAt != ':') return;
            ++lAt;
        }
    }
}

KTime::ETimeMode ModeOfRate(float pRate) {
    // Written as a negation so that NaN lands here too; past this line the rate is small enough
    // for the cast to int.
    if (!(pRate >= 0.0f && pRate < 1000.0f)) return KTime::kDefaultMode;
    // Rounding down lets a fractional rate find its case: 29.97 becomes 29 and so the NTSC
    // drop-frame mode.
    switch (static_cast<int>(std::floor(pRate))) {
        case 120: return KTime::kFrames120;
        case 100: return KTime::kFrames100;
        case 60: return KTime::kFrames60;
        case 50: return KTime::kFrames50;
        case 30: return KTime::kFrames30;
        case 29: return KTime::kNtscDropFrame;
        case 25: return KTime::kPal;
        case 24: return KTime::kFrames24;
        default: return KTime::kDefaultMode;
    }
}

}  // namespace

KVynReaderMotionAnalysisTrc::KVynReaderMotionAnalysisTrc(KVynSdkManager& pManager) : KVynReaderMotionBase(pManager) {
    mDescription = "Motion Analysis TRC File Importer";
    mFormatName = "TRC";
}

KVynReaderMotionAnalysisTrc::~KVynReaderMotionAnalysisTrc() {}

IVynFileMotionBase* KVynReaderMotionAnalysisTrc::CreateFileObject(char* pPath) {
    KVynFileMotionAnalysisTrc* lFile = new KVynFileMotionAnalysisTrc;
    if (lFile->Open(pPath, "r") != 0) {
        // The object exists even though its file did not open, so it is released here through
        // Destroy before null is returned.
        lFile->Destroy(0);
        return nullptr;
    }
    return static_cast<IVynFileMotionBase*>(lFile->IQuery(IVynFileMotionBase::kInterfaceId, 0));
}

void KVynReaderMotionAnalysisTrc::SetReadOptions(KStreamOptionsMotion* pOptions) {
    if (!pOptions) return;
    pOptions->SetOption(KStreamOptionsMotion::eUnusedSegments, KStreamOptionsMotion::eOn);
    pOptions->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOn);
    pOptions->SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOn);
    GetTimeOffset(pOptions);
}

void KVynReaderMotionAnalysisTrc::GetTimeOffset(KStreamOptionsMotion* pOptions) {
    // Without a file name there is no path to derive the companion's from, so the options keep the
    // start they have.
    if (!pOptions || !smLoadTCFile || mFileName.IsEmpty()) return;
    KString const lPath = ChangeFileExtension(mFileName.ToChars(), ".tc");
    if (!lPath.IsOK() || !FileExist(lPath.ToChars())) return;
    KString const lName = ExtractFileName(lPath.ToChars(), true);

    // With smDoNotAskForTCFile set and smLoadTCFile still true, the file is loaded without a
    // question.
    if (!smDoNotAskForTCFile) {
        KString lQuestion = KString("Load ") + lName + "?";
        int lAnswer = pOptions->Message(0, kTimeCodeCaption, lQuestion.ToChars(), "Yes", "No", nullptr, 1);
        // Any answer but 1 leaves the start alone. Refusing while the callback sets
        // smDoNotAskForTCFile also clears smLoadTCFile, and since both are static, later imports
        // in the process skip the time-code file as well.
        if (lAnswer != 1) {
            // The callback may have asked never to be asked again.
            if (smDoNotAskForTCFile) smLoadTCFile = false;
            return;
        }
    }

    FILE* lFile = fopen(lPath.ToChars(), "rt");
    if (!lFile) {
        KString lText = KString("Unable to open ") + lName;
        pOptions->Message(0, kTimeCodeCaption, lText.ToChars(), "Ok", nullptr, nullptr, 0);
        return;
    }
    KTime lTime;
    // Reached with an open file; both outcomes fall through to the fclose below.
    if (GetTCFileTimecode(lFile, lTime)) {
        pOptions->SetStart(lTime);
    } else {
        KString lText = lName + " is invalid";
        pOptions->Message(0, kTimeCodeCaption, lText.ToChars(), "Ok", nullptr, nullptr, 0);
    }
    fclose(lFile);
}

bool KVynReaderMotionAnalysisTrc::GetTCFileTimecode(FILE* pFile, KTime& pTime) {
    if (!pFile) return false;
    char lCode[256], lKind[256], lRateText[256];
    if (!ReadTimeCodeLine(pFile, lCode) || !ReadTimeCodeLine(pFile, lKind) || !ReadTimeCodeLine(pFile, lRateText))
        return false;
    int lFields[4];
    ParseTimeCode(lCode, lFields);
    int const lHours = lFields[0], lMinutes = lFields[1], lSeconds = lFields[2], lFrames = lFields[3];
    char* lEnd = nullptr;
    float lRate = strtof(lRateText, &lEnd);
    // A rate line without a number counts as 0: the SMPTE branch then accepts frame 0 alone, and
    // "System Clock" is refused because rate 0 has no time mode.
    if (lEnd == lRateText) lRate = 0.0f;
    KTime::ETimeMode const lMode = ModeOfRate(lRate);

    // The kinds are compared as prefixes, so the newline that fgets leaves at the end of the line
    // does not matter.
    if (strncmp(lKind, "SMPTE", 5) == 0) {
        // The negated comparison also refuses a NaN rate, because comparing with NaN gives false.
        if (lFrames < 0 || !(static_cast<float>(lFrames) <= lRate)) return false;
        pTime.SetTime(lHours, lMinutes, lSeconds, lFrames, 0, lMode);
        return true;
    }
    if (strncmp(lKind, "EBU", 3) == 0) {
        // EBU means 25 frames a second here, so frames run from 0 to 24. The rate line has to be
        // present but its value plays no part.
        if (lFrames < 0 || lFrames > 24) return false;
        pTime.SetTime(lHours, lMinutes, lSeconds, lFrames, 0, KTime::kPal);
        return true;
    }
    if (strncasecmp(lKind, "System Clock", 12) == 0) {
        // Unlike SMPTE, this kind needs a rate that ModeOfRate knows; the default mode is refused.
        if (!(static_cast<float>(lFrames) <= lRate) || lMode == KTime::kDefaultMode) return false;
        pTime.SetTime(lHours, lMinutes, lSeconds, lFrames, 0, lMode);
        return true;
    }
    return false;
}

}  // namespace vynsdk_400
