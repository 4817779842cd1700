/*
 * Reads and writes AMC motion text, in which a frame is a number line followed by one line of
 * values for each bone. Reading takes two passes: ReadOptions counts the frames and puts rate,
 * start and count into the options, then Read samples the values into the bones' curves using
 * those options. The scanning methods share the current line and its cursor, and a frame ends with
 * the next number line already loaded, so the outer loops do not advance after it. Writing walks
 * the bones from the root, evaluates their curves and hands accumulated scaling down to the
 * children.
 */
#include "formats/motion/asf/kvynfileacclaimamc.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "curves/kfcurvenode.h"
#include "formats/motion/asf/kvynasfnode.h"
#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "kernel/math/kgeometry.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

// The keyword codes index this table, as when WriteHeader prints mMain[eFrameRange].mText, so
// entries and codes must stay in the same order.
KToken KVynFileAcclaimAmc::mMain[11] = {{":FORMAT", 0},       {":FULLY-SPECIFIED", 0},
                                        {":DEGREES", 0},      {":ASF-FILE", 0},
                                        {":ASF-PATH", 0},     {":SAMPLES-PER-SECOND", 0},
                                        {":FRAME-RANGE", 0},  {":KEYFRAME-LIST", 0},
                                        {":SMPTE", 0},        {":", 0},
                                        {"", 0}};

namespace {

char const* const kDelimiters = " \t,()\r\n";
char const* const kComments = "#";
char const* const kRootName = "root";
char const* const kIndexedFormat = "FIRSTFRAME-INDEXED";

// Ticks no time of a frame may reach: start and offsets stay far from the
// 64-bit limit.
constexpr double kMaxTicks = 9.0e18;

// The ticks of pCount periods, or false when they cannot be represented.
bool Periods(KTime pPeriod, double pCount, int64_t& pTicks) {
    // The product is tested in floating point first, because the integer multiplication could
    // overflow: a period of 1e9 ticks times 1e10 is 1e19, beyond the limit. The count has its own
    // test, since a period of 0 would let a huge count reach the integer cast.
    double const lTicks = static_cast<double>(pPeriod.Get()) * pCount;
    if (!std::isfinite(lTicks) || std::fabs(lTicks) > kMaxTicks || !(std::fabs(pCount) <= kMaxTicks)) return false;
    pTicks = pPeriod.Get() * static_cast<int64_t>(pCount);
    return true;
}

void SetIdentity(KgeAMatrix& pM) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pM[r][c] = KmIdentity[r][c];
}

// pCount values of a curve node at pTime; false when it holds another
// number of values.
bool EvaluateNode(KFCurveNode* pNode, KTime pTime, double* pOut) {
    // On failure pOut is left untouched; WriteBone relies on this to keep the rest or zero values
    // it filled in before.
    if (!pNode || pNode->GetValueCount() != 3) return false;
    pNode->CandidateEvaluate(pOut, pTime);
    return true;
}

}  // namespace

KVynFileAcclaimAmc::KVynFileAcclaimAmc(bool pMessages) : KVynMotionTextFile("AMC", kDelimiters, kComments) {
    mReport = pMessages;
}

KVynFileAcclaimAmc::~KVynFileAcclaimAmc() { Close(); }

// ---- Reading helpers --------------------------------------------------------------

void KVynFileAcclaimAmc::RewindCursor() { mCursor = Strip(mLine); }

bool KVynFileAcclaimAmc::IsKeywordLine() {
    char const* lAt = Strip(mLine);
    return lAt && *lAt == ':';
}

// Accepts starts such as "7", "-3" and "+.5", but not a lone sign or dot. Inside a frame this
// alone decides where the next one begins, so a bone line whose name starts with a digit would be
// read as a frame number.
bool KVynFileAcclaimAmc::AtNumber() {
    char const* lAt = mCursor;
    if (!lAt) return false;
    if (*lAt == '+' || *lAt == '-') ++lAt;
    if (*lAt == '.') ++lAt;
    return std::isdigit(static_cast<unsigned char>(*lAt)) != 0;
}

// pBuffer must hold kMaxNameLength + 1 characters, and the cursor must stand on the first
// character of the word, because the end of a cut word is found by counting from there.
bool KVynFileAcclaimAmc::ReadWord(char* pBuffer) {
    char* const lStart = mCursor;
    if (!GetString(pBuffer, kMaxNameLength)) return false;
    size_t const lLength = std::strlen(pBuffer);
    if (lLength == static_cast<size_t>(kMaxNameLength)) {
        // A longer word is cut at the limit; its rest is no word of its own.
        char* lAt = lStart + lLength;
        while (*lAt && !Find(mStringDelimiters, *lAt)) ++lAt;
        mCursor = Strip(lAt);
    }
    return lLength > 0;
}

void KVynFileAcclaimAmc::Note(char const* pFormat, ...) {
    char lText[kMessageSize];
    va_list lArgs;
    va_start(lArgs, pFormat);
    vsnprintf(lText, sizeof lText, pFormat, lArgs);
    va_end(lArgs);
    // The finished text goes through "%s", so a percent sign in a bone name is not taken as a
    // format. Read empties mNotes at its start, so the notes kept are those of one read.
    Warning("%s", lText);
    mNotes += lText;
}

bool KVynFileAcclaimAmc::CheckFormat() {
    KString lWord;
    if (!GetString(lWord)) return false;
    // Only this one format is refused, in upper or lower case; other words are accepted.
    if (lWord.CompareNoCase(kIndexedFormat) == 0) {
        Error("Unsupported DOF line format\n");
        return false;
    }
    return true;
}

// ---- Scanning ---------------------------------------------------------------------

int KVynFileAcclaimAmc::SkipFrame() {
    // Stops with the next frame's number line loaded but not consumed. Keyword lines on the way
    // are passed over like bone lines.
    int lSkipped = 0;
    while (NextLine()) {
        RewindCursor();
        if (AtNumber()) return lSkipped;
        ++lSkipped;
    }
    return lSkipped;
}

bool KVynFileAcclaimAmc::ReadOptions(KStreamOptionsMotion* pOptions) {
    if (!pOptions) return false;
    int64_t lFrames = 0;
    bool lHaveRate = false, lHaveRange = false;
    double lRate = 0.0;
    int lFirst = 0, lLast = 0;
    FirstLine();
    InitTokens(mMain);
    while (!IsEof()) {
        RewindCursor();
        if (IsKeywordLine()) {
            switch (Handle(mMain)) {
                case eFormat:
                    if (!CheckFormat()) return false;
                    break;
                case eSamplesPerSecond: {
                    double lValue = 0.0;
                    if (GetDouble(lValue, 1.0) && std::isfinite(lValue) && lValue > 0.0) {
                        lRate = lValue;
                        lHaveRate = true;
                    }
                    break;
                }
                case eFrameRange: {
                    int a = 0, b = 0;
                    char lDash = 0;
                    // The dash is read as a character of its own, so "1-100" gives 1 and 100, not
                    // 1 and -100. A malformed or reversed range is ignored and does not fail the
                    // scan.
                    if (GetInteger(a) && GetChar(lDash) && lDash == '-' && GetInteger(b) && b >= a) {
                        lFirst = a;
                        lLast = b;
                        lHaveRange = true;
                    }
                    break;
                }
                default: break;
            }
            NextLine();
            continue;
        }
        int lNumber = 0;
        // SkipFrame moves from number line to number line, so this test matters for the first line
        // after the header: anything else there means the file is not accepted.
        if (!AtNumber() || !GetInteger(lNumber)) return false;
        ++lFrames;
        SkipFrame();
    }
    // The rate must be set before the frame period is asked for below, as the start time is
    // counted in periods.
    if (lHaveRate) pOptions->SetTimeMode(0, lRate);
    KTime lStart(0);
    if (lHaveRange) {
        // Widened before subtracting, since the span of two ints can exceed an int. The smaller
        // count wins: range 10-19 with 25 frames in the file gives 10, with 5 frames it gives 5.
        int64_t const lSpan = static_cast<int64_t>(lLast) - static_cast<int64_t>(lFirst) + 1;
        if (lSpan < lFrames) lFrames = lSpan;
        int64_t lTicks = 0;
        // A first frame whose time cannot be represented starts at 0.
        if (Periods(pOptions->GetFramePeriod(), static_cast<double>(lFirst), lTicks)) lStart = KTime(lTicks);
    }
    pOptions->SetStart(lStart);
    pOptions->SetFrameCount(lFrames > INT32_MAX ? INT32_MAX : static_cast<int>(lFrames));
    return true;
}

// ---- Reading frames ---------------------------------------------------------------

bool KVynFileAcclaimAmc::Read(KVynAsfScene* pScene, KStreamOptionsMotion* pOptions) {
    if (!pScene || !pOptions || !pScene->GetRoot()) return false;
    mNotes.Empty();
    KVynAsfNode* const lRoot = pScene->GetRoot();
    KTime const lStart = pOptions->GetStart();
    KTime const lPeriod = pOptions->GetFramePeriod();
    int const lFrameCount = pOptions->GetFrameCount();
    FirstLine();
    InitTokens(mMain);
    mBones = pScene->GetBonesByName();
    lRoot->CreateDataFromDOF();
    // Keys reserved only as far as the file could back them: every value
    // of a frame takes two bytes at least.
    int64_t lValues = 1;
    // The count starts at 1 for the frame number, which also keeps the divisor above zero. With 59
    // DOFs a frame takes at least 120 bytes, so 12000 bytes left back 101 keys, however many
    // frames the options claim.
    lRoot->ForEach([&lValues](KVynAsfNode* pBone) { lValues += pBone->mDofCount; });
    int64_t const lBacked = GetBytesLeft() / (2 * lValues) + 1;
    lRoot->StartSamplingData(lFrameCount > 0 && lFrameCount < lBacked ? lFrameCount : lBacked);
    bool const lOk = ReadFrames(pScene, lStart, lPeriod, lFrameCount, pOptions);
    // Runs after a failed read too, so that the bulk edits on the curves are closed; do not return
    // before it.
    lRoot->StopSamplingData();
    mBones.clear();
    return lOk;
}

bool KVynFileAcclaimAmc::ReadFrames(KVynAsfScene* pScene, KTime pStart, KTime pPeriod, int pFrameCount,
                                    KStreamOptionsMotion* pOptions) {
    int lRead = 0;
    bool lSampled = false;
    KTime lLast;
    while (!IsEof()) {
        RewindCursor();
        if (IsKeywordLine()) {
            int const lKeyword = Handle(mMain);
            if (lKeyword == eFormat) {
                if (!CheckFormat()) return false;
            } else if (lKeyword == eOtherKeyword) {
                Warning("Ignoring unknown keyword (:%s)\n", mCursor ? mCursor : "");
            }
            // A keyword must be followed by another line; a file that ends in its header is an
            // error.
            if (!NextLine()) {
                Error("Unexpected end of file\n");
                return false;
            }
            continue;
        }
        char* const lAt = mCursor;
        double lNumber = 0.0;
        if (!AtNumber() || !GetDouble(lNumber, 1.0)) {
            Error("Unknown keyword\n");
            return false;
        }
        // Reaching the count ends the read with success and leaves the rest unread. Skipped frames
        // count too, and a count of 0 means no limit.
        if (pFrameCount > 0 && lRead >= pFrameCount) return true;
        if (lRead % 64 == 0)
            pOptions->ProgressUpdate(nullptr, "Reading AMC animation frames",
                                     pFrameCount > 0 ? static_cast<float>(static_cast<int64_t>(lRead) * 100 / pFrameCount)
                                                     : 0.0f);
        ++lRead;
        int64_t lTicks = 0;
        // Frame 1 falls on pStart and frame 5 four periods later; a fraction is dropped, so 2.7
        // counts as 2. Both parts may be within range while their sum is not, hence the test of
        // the sum before the integer addition.
        double const lPeriods = std::trunc(lNumber - 1.0);
        if (!std::isfinite(lNumber) || !Periods(pPeriod, lPeriods, lTicks) ||
            std::fabs(static_cast<double>(pStart.Get()) + static_cast<double>(lTicks)) > kMaxTicks) {
            Error("Frame number out of range (%s)\n", lAt);
            return false;
        }
        KTime lTime = pStart + KTime(lTicks);
        if (lSampled && !(lLast < lTime)) {
            // The note must come before SkipFrame, because lAt points into the line that SkipFrame
            // replaces.
            Note("Frame %s is not after the frame before it: skipped\n", lAt);
            SkipFrame();
            continue;
        }
        if (!ReadFrame(pScene, lTime)) return false;
        lLast = lTime;
        lSampled = true;
    }
    return true;
}

bool KVynFileAcclaimAmc::ReadFrame(KVynAsfScene* pScene, KTime& pTime) {
    KVynAsfNode* const lRoot = pScene->GetRoot();
    double const lUnit = pScene->mLengthUnit > 0.0 ? pScene->mLengthUnit : 1.0;
    double const lLengthScale = KVynAsfScene::kCentimetresPerInch / lUnit;
    double const lAngleScale = pScene->mAngleFactor;
    // The first "root" line goes to the root bone whatever that bone is called. A second one in
    // the same frame matches no bone and ends the read with an error, while other repeated bones
    // are only noted and skipped.
    bool lRootSeen = false;
    while (NextLine()) {
        RewindCursor();
        if (AtNumber()) return true;
        char lName[kMaxNameLength + 1];
        if (!ReadWord(lName)) continue;
        KVynAsfNode* lBone = nullptr;
        if (!lRootSeen && std::strcmp(lName, kRootName) == 0) {
            lBone = lRoot;
            lRootSeen = true;
        } else if (std::strcmp(lName, kRootName) != 0) {
            auto lFound = mBones.find(lName);
            if (lFound != mBones.end()) lBone = lFound->second;
        }
        if (!lBone) {
            Error("Unknown bone name (%s)\n", lName);
            return false;
        }
        // Values absent from the line are keyed as 0. A bone without any line in the frame gets no
        // key at this time.
        double lSlots[kSlotCount] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        double lValue = 0.0;
        // Numbers past the sixth are read and dropped.
        for (int i = 0; GetDouble(lValue, 1.0); ++i)
            if (i < kSlotCount) lSlots[i] = lValue;
        if (!lBone->IsAfterLastSample(pTime)) {
            Note("Bone %s appears twice in a frame: the second line is skipped\n", lName);
            continue;
        }
        if (!lBone->AddSampleFromDOF(lSlots, pTime, lLengthScale, lAngleScale)) {
            Error("Can't key the values of bone (%s)\n", lName);
            return false;
        }
    }
    return true;
}

// ---- Writing ------------------------------------------------------------------------

void KVynFileAcclaimAmc::WriteHeader(KVynAsfScene*, bool pWriteRate, double pRate, bool pWriteRange, int pFirst,
                                     int pLast) {
    if (pWriteRate) Print(0, "%s %g\n", mMain[eSamplesPerSecond].mText, pRate);
    if (pWriteRange) Print(0, "%s %d-%d\n", mMain[eFrameRange].mText, pFirst, pLast);
    Print(0, "%s\n", mMain[eFullySpecified].mText);
    // WriteBone passes its angles on without a conversion factor, so the header names degrees
    // whatever mAngleFactor holds.
    Print(0, "%s\n", mMain[eDegrees].mText);
}

int KVynFileAcclaimAmc::WriteFrame(KVynAsfScene* pScene, KTime& pTime, int pNumber, KgeAMatrix* pMatrix) {
    int lResult = Print(0, "%d\n", pNumber);
    if (pScene && pScene->GetRoot()) lResult = WriteBone(pScene, pScene->GetRoot(), pTime, pMatrix);
    return lResult;
}

// Each item carries the matrix its bone's local values must be taken through. A matrix given by
// the caller is folded completely into the first bone's translation and rotation; below it only
// scaling remains, as a diagonal matrix. With scale 2 in that matrix and 1.5 on the first bone, a
// child's translation of (1, 0, 0) is written as if it were (3, 0, 0), since the file format has
// no scale values here.
int KVynFileAcclaimAmc::WriteBone(KVynAsfScene* pScene, KVynAsfNode* pBone, KTime& pTime, KgeAMatrix* pMatrix) {
    struct Item {
        KVynAsfNode* mBone;
        bool mHasMatrix;
        KgeAMatrix mMatrix;
    };
    double const lLengthFactor = (pScene ? pScene->mLengthUnit : 1.0) / KVynAsfScene::kCentimetresPerInch;
    int lResult = 0;
    std::vector<Item> lStack;
    lStack.push_back(Item{pBone, pMatrix != nullptr, {}});
    if (pMatrix) lStack.back().mMatrix = *pMatrix;
    std::string lLine;
    while (!lStack.empty()) {
        // Taken by value, because M refers to it while the pushes at the end may move the stack's
        // storage.
        Item const lItem = lStack.back();
        lStack.pop_back();
        KVynAsfNode* const lBone = lItem.mBone;
        KgeAMatrix const& M = lItem.mMatrix;

        KgeAMatrix lA;
        SetIdentity(lA);
        if (lItem.mHasMatrix) {
            double s[3];
            // With points as row vectors, the length of a row is the scale of that axis. Lengths
            // cannot show mirroring, so a negative determinant turns all three signs, and the
            // children inherit the flip.
            for (int r = 0; r < 3; ++r) s[r] = std::sqrt(M[r][0] * M[r][0] + M[r][1] * M[r][1] + M[r][2] * M[r][2]);
            double const lDeterminant = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
                                        M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                                        M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
            for (int r = 0; r < 3; ++r) lA[r][r] = lDeterminant < 0.0 ? -s[r] : s[r];
        }
        // A bone without DOFs writes no line and passes on just the scaling it received.
        if (lBone->mDofCount > 0) {
            double T[3] = {0.0, 0.0, 0.0}, R[3] = {0.0, 0.0, 0.0}, S[3] = {1.0, 1.0, 1.0};
            // Channels without a curve node keep the rest pose of a bound
            // bone (the default take), zero for a bone no node was found for.
            if (lBone->mBound) {
                for (int i = 0; i < 3; ++i) {
                    T[i] = lBone->mRestT[i];
                    R[i] = lBone->mRestR[i];
                    S[i] = lBone->mRestS[i];
                }
            }
            // These overwrite the values set above, so the rest pose must be filled in first; S
            // must also be final before it is multiplied into lA.
            EvaluateNode(lBone->mTNode, pTime, T);
            EvaluateNode(lBone->mRNode, pTime, R);
            EvaluateNode(lBone->mSNode, pTime, S);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) lA[r][c] *= S[r];
            if (lItem.mHasMatrix) {
                // Each new component needs all three old ones, so T is replaced only when the
                // point is complete.
                double lPoint[3];
                for (int j = 0; j < 3; ++j) lPoint[j] = T[0] * M[0][j] + T[1] * M[1][j] + T[2] * M[2][j] + M[3][j];
                for (int j = 0; j < 3; ++j) T[j] = lPoint[j];
                KgeRMatrix lN, lRotation, lTurned;
                KgeSetRM(lN, M);
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c) lRotation[r][c] = lTurned[r][c] = KmIdentity[r][c];
                KmXYZtoR(lRotation, R[0], R[1], R[2]);
                // The bone's own rotation applies first and the inherited one after it; KmRR takes
                // them in the reverse order.
                KmRR(lTurned, lN, lRotation);  // Rxyz(R)·N
                KmRtoVXYZ(R, lTurned);
            }
            double lValues[KVynAsfNode::kMaxDofCount];
            lBone->GetDofValues(KVynVector4(T[0], T[1], T[2], 1.0), KVynVector4(R[0], R[1], R[2], 0.0), lLengthFactor,
                                lValues);
            // One line, one print: a take is many bones times many frames.
            lLine.assign(lBone->mName.ToChars());
            lLine += ' ';
            char lNumber[32];
            for (int i = 0; i < lBone->mDofCount; ++i) {
                // Negative zero prints as "-0": written as 0.
                snprintf(lNumber, sizeof lNumber, " %g", lValues[i] + 0.0);
                lLine += lNumber;
            }
            lLine += '\n';
            lResult = Print(0, "%s", lLine.c_str());
        }
        // Pushed last to first, so the lines come out in child order. The matrix is passed on even
        // when this bone had none, as lA now holds the bone's own scaling.
        for (size_t i = lBone->mChildren.size(); i-- > 0;) lStack.push_back(Item{lBone->mChildren[i], true, lA});
    }
    return lResult;
}

}  // namespace vynsdk_400
