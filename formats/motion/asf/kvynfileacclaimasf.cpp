/*
 * Reads and writes an Acclaim ASF skeleton file, turning its ":" sections into a tree of
 * KVynAsfNode bones in a KVynAsfScene and back. Read dispatches on the keyword of the current
 * line, and each section handler consumes lines until the next keyword line is current or the file
 * ends. Bones are first hung under the root in file order and registered by name; the hierarchy
 * section then moves them under their parents, and the root's child list is cleaned in one pass
 * afterwards. The sections therefore depend on order: units before bone data, the root before the
 * bones, the bones before the hierarchy. Writing walks the finished tree and prints the sections
 * in that same order, using the same token tables.
 */
#include "formats/motion/asf/kvynfileacclaimasf.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "formats/motion/asf/kvynasfnode.h"
#include "formats/motion/asf/kvynasfscene.h"

namespace vynsdk_400 {

// Row order matters in this and the following tables: Handle's result is compared with the
// enumerators, and writing prints rows picked by the same enumerators. A new keyword needs its row
// and its enumerator at the same position.
KToken KVynFileAcclaimAsf::mMain[10] = {{":version", 0},       {":name", 0},      {":units", 0},
                                        {":documentation", 0}, {":root", 0},      {":bonedata", 0},
                                        {":hierarchy", 0},     {":skin", 0},      {":", 0},
                                        {"", 0}};
KToken KVynFileAcclaimAsf::mUnits[4] = {{"mass", 0}, {"length", 0}, {"angle", 0}, {"", 0}};
KToken KVynFileAcclaimAsf::mRoot[5] = {{"axis", 0}, {"order", 0}, {"position", 0}, {"orientation", 0}, {"", 0}};
KToken KVynFileAcclaimAsf::mGroup[3] = {{"begin", 0}, {"end", 0}, {"", 0}};
KToken KVynFileAcclaimAsf::mBoneData[10] = {{"id", 0},   {"name", 0},   {"direction", 0}, {"length", 0},
                                            {"axis", 0}, {"dof", 0},    {"limits", 0},    {"bodymass", 0},
                                            {"cofmass", 0}, {"", 0}};
KToken KVynFileAcclaimAsf::mAngle[3] = {{"deg", 0}, {"rad", 0}, {"", 0}};
KToken KVynFileAcclaimAsf::mAxis[7] = {{"zyx", 0}, {"xzy", 0}, {"yxz", 0}, {"yzx", 0},
                                       {"zxy", 0}, {"xyz", 0}, {"", 0}};
// The first six rows must stay in step with mDof: both tables supply the codes given to AddDof,
// and WriteRoot prints through this one while WriteBone prints through mDof.
KToken KVynFileAcclaimAsf::mOrder[7] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0},
                                        {"ry", 0}, {"rx", 0}, {"", 0}};
// The extra "l" row is recognised only so that ReadBoneLines can warn and go on with the list; its
// code is never stored by the reader.
KToken KVynFileAcclaimAsf::mDof[8] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0},
                                      {"ry", 0}, {"rx", 0}, {"l", 0},  {"", 0}};

// Parallel to mAxis, turning a row into the value kept in mAxisOrder: "zyx" is row 0 and gives 10,
// "xyz" is row 5 and gives 0. Reordering one table without the other would silently change
// rotations.
int const KVynFileAcclaimAsf::kAxisOrder[6] = {10, 6, 2, 8, 4, 0};

namespace {

char const* const kDelimiters = " \t,()\r\n";
char const* const kComments = "#";
char const* const kRootName = "root";

// Stricter than std::isfinite: the value must also lie within the range of a float, so 1e39 is
// refused although a double can hold it. NaN and both infinities fail the first test.
bool Finite(double pValue) { return std::isfinite(pValue) && std::fabs(pValue) <= FLT_MAX; }

// Negative zero prints as "-0": written as 0.
double Printed(double pValue) { return pValue + 0.0; }

}  // namespace

KVynFileAcclaimAsf::KVynFileAcclaimAsf(bool pMessages)
    : KVynMotionTextFile("ASF", kDelimiters, kComments), mScene(nullptr), mRootStale(false) {
    mReport = pMessages;
}

KVynFileAcclaimAsf::~KVynFileAcclaimAsf() { Close(); }

// ---- Reading helpers --------------------------------------------------------------

bool KVynFileAcclaimAsf::IsKeywordLine() {
    // Looks at the line's first character after stripping and leaves the cursor alone, so handlers
    // can test a line and still parse it from where they were.
    char const* lAt = Strip(mLine);
    return lAt && *lAt == ':';
}

// Needed before a line is parsed again from its start, for example when Read dispatches on a
// keyword line that a section handler has already looked at.
void KVynFileAcclaimAsf::RewindCursor() { mCursor = Strip(mLine); }

// Moves on at least one line before testing, so the keyword line that is current on entry is never
// found again. False means that the file ended first.
bool KVynFileAcclaimAsf::SkipToKeyword() {
    while (NextLine()) {
        if (IsKeywordLine()) return true;
    }
    return false;
}

// The buffer must hold kMaxNameLength + 1 characters. False means no word was left, which is how
// the child loop in ReadHierarchy ends.
bool KVynFileAcclaimAsf::ReadWord(char* pBuffer) {
    char* const lStart = mCursor;
    if (!GetString(pBuffer, kMaxNameLength)) return false;
    size_t const lLength = std::strlen(pBuffer);
    // A word of exactly the limit also comes here, harmlessly: the scan stops at once on the
    // delimiter behind it. The position is counted from the cursor as it was before GetString, so
    // the word has to start there.
    if (lLength == static_cast<size_t>(kMaxNameLength)) {
        // A longer word is cut at the limit; its rest is no word of its own.
        char* lAt = lStart + lLength;
        while (*lAt && !Find(mStringDelimiters, *lAt)) ++lAt;
        mCursor = Strip(lAt);
    }
    return lLength > 0;
}

// Returns the row in mGroup of the word that opens the line, or -1, and moves the cursor only on a
// match.
int KVynFileAcclaimAsf::GroupOfLine() {
    char* const lAt = Strip(mLine);
    for (int g = 0; g < 2; ++g) {
        char* lEnd = CmpTok(lAt, mGroup[g]);
        // The word must end here, at a delimiter or the end of the line; otherwise a bone line
        // opening with "ending" would be taken for "end".
        if (lEnd && (*lEnd == '\0' || Find(mDelimiters, *lEnd))) {
            ++mGroup[g].mCount;
            mCursor = Strip(lEnd);
            return g;
        }
    }
    return -1;
}

void KVynFileAcclaimAsf::Note(char const* pFormat, ...) {
    char lText[kMessageSize];
    va_list lArgs;
    va_start(lArgs, pFormat);
    vsnprintf(lText, sizeof lText, pFormat, lArgs);
    va_end(lArgs);
    // Passed as an argument rather than as the format, because the finished text can contain bone
    // names from the file and a percent sign in one would be interpreted again.
    Warning("%s", lText);
    mNotes += lText;
}

// Keeps mBones, mUp and mIndex in step, one entry per bone under the same index. The root is
// registered first and so has index 0.
void KVynFileAcclaimAsf::Register(KVynAsfNode* pBone) {
    int const lIndex = static_cast<int>(mBones.size());
    mBones.push_back(pBone);
    mUp.push_back(-1);
    // A name already present keeps its first index, so of two bones with one name only the first
    // can be reached from the hierarchy section; the second stays under the root.
    mIndex.emplace(pBone->mName.ToChars(), lIndex);
}

int KVynFileAcclaimAsf::IndexOf(char const* pName) const {
    auto lFound = mIndex.find(pName);
    return lFound == mIndex.end() ? -1 : lFound->second;
}

// Climbs mUp to the top-level bone above pIndex, where -1 marks a bone directly under the root, or
// the root itself. The climb ends only because ReadHierarchy refuses any move that would close a
// loop.
int KVynFileAcclaimAsf::TopOf(int pIndex) {
    int lTop = pIndex;
    while (mUp[static_cast<size_t>(lTop)] >= 0) lTop = mUp[static_cast<size_t>(lTop)];
    // Path compression: later look-ups from anywhere on the way are short.
    while (mUp[static_cast<size_t>(pIndex)] >= 0) {
        // The old link is taken before it is overwritten, as the walk still has to follow it. With
        // links 4 to 3 and 3 to 2, a look-up from 4 returns 2 and leaves both 4 and 3 pointing at
        // 2. Afterwards mUp names some ancestor, not necessarily the parent; the real parent is in
        // mParent.
        int const lNext = mUp[static_cast<size_t>(pIndex)];
        if (lNext != lTop) mUp[static_cast<size_t>(pIndex)] = lTop;
        pIndex = lNext;
    }
    return lTop;
}

// Drops from the root's list the bones that ReadHierarchy has given another parent, keeping the
// order of the rest. Until it runs, a moved bone is listed under both the root and its new parent,
// so nothing may walk the tree while mRootStale is set.
void KVynFileAcclaimAsf::CompactRoot() {
    KVynAsfNode* lRoot = mScene ? mScene->GetRoot() : nullptr;
    if (!lRoot || !mRootStale) return;
    std::vector<KVynAsfNode*>& lChildren = lRoot->mChildren;
    size_t lKept = 0;
    for (KVynAsfNode* lChild : lChildren)
        if (lChild->mParent == lRoot) lChildren[lKept++] = lChild;
    lChildren.resize(lKept);
    mRootStale = false;
}

// ---- Reading ------------------------------------------------------------------------

bool KVynFileAcclaimAsf::Read(KVynAsfScene* pScene, bool pRemoveDummies) {
    if (!pScene) return false;
    mScene = pScene;
    mNotes.Empty();
    mBones.clear();
    mIndex.clear();
    mUp.clear();
    mRootStale = false;
    // The old skeleton goes before parsing starts, since ReadRoot takes an existing root as a sign
    // of a second root section.
    pScene->SetRoot(nullptr);

    bool lOk = FirstLine();
    InitTokens(mMain);
    // Each pass must leave a later line current or reach the end, or the loop would not finish. A
    // file that ends inside the name, units, documentation, root or bone data section makes its
    // handler return false and fails the read; one that ends in the version, hierarchy, skin or an
    // unknown section does not.
    while (lOk && !IsEof()) {
        RewindCursor();
        switch (Handle(mMain)) {
            case eVersion: lOk = ReadVersion(); break;
            case eName: lOk = ReadName(); break;
            case eUnits: lOk = ReadUnits(); break;
            case eDocumentation: lOk = ReadDocumentation(); break;
            case eRoot: lOk = ReadRoot(); break;
            case eBoneData: lOk = ReadBoneData(); break;
            case eHierarchy: lOk = ReadHierarchy(); break;
            case eSkin: lOk = ReadSkin(); break;
            default:
                Warning("Ignoring unknown keyword (:%s)\n", mCursor ? mCursor : "");
                SkipToKeyword();
                break;
        }
    }
    // Runs on failure too, so that even a partly read tree lists each moved bone just once. It has
    // to come before SetupPosition and RemoveDummy, which work on the finished tree.
    CompactRoot();
    KVynAsfNode* const lRoot = pScene->GetRoot();
    bool const lRead = lOk && lRoot;
    if (lRead) {
        lRoot->SetupPosition();
        if (pRemoveDummies) lRoot->RemoveDummy();
    }
    // These tables hold plain pointers into the scene's tree and are of use only while sections
    // are being read.
    mBones.clear();
    mIndex.clear();
    mUp.clear();
    mScene = nullptr;
    return lRead;
}

bool KVynFileAcclaimAsf::ReadVersion() {
    double lVersion = 0.0;
    // Kept because GetDouble may move the cursor, and the warning should show the text that could
    // not be read.
    char* const lAt = mCursor;
    if (!GetDouble(lVersion, 1.0)) {
        Warning("Can't read file format version (%s), trying version 1.10\n", lAt ? lAt : "");
    } else if (!(std::trunc(lVersion * 100.0) == 110.0)) {
        Warning("Bad File format version (%f), trying 1.10\n", lVersion);
    }
    SkipToKeyword();
    return true;
}

bool KVynFileAcclaimAsf::ReadName() {
    char lName[kMaxNameLength + 1];
    if (ReadWord(lName)) {
        mScene->SetName(lName);
    } else {
        mScene->SetName("Untitled");
        Warning("Can't read skeleton name, using \"%s\"\n", mScene->GetName());
    }
    // Lines after the name are parsed as unit lines, so mass, length and angle are accepted here
    // as well as under the units keyword.
    return ReadUnitLines();
}

bool KVynFileAcclaimAsf::ReadUnits() { return ReadUnitLines(); }

// Shared by the name and units sections. A value that cannot be read leaves the scene's present
// unit in force, and false is returned only when the file ends before another keyword.
bool KVynFileAcclaimAsf::ReadUnitLines() {
    while (NextLine()) {
        if (IsKeywordLine()) return true;
        double lValue = 0.0;
        switch (Handle(mUnits)) {
            case eMass:
                if (GetDouble(lValue, 1.0) && Finite(lValue))
                    mScene->mMassUnit = lValue;
                else
                    Warning("Can't read mass unit, using %f\n", mScene->mMassUnit);
                break;
            case eLength:
                if (!GetDouble(lValue, 1.0) || !Finite(lValue)) {
                    Warning("Can't read length unit, using %f\n", mScene->mLengthUnit);
                } else if (!(lValue > 0.0)) {
                    // Lengths are divided by it: a unit of 0 or less would
                    // make every bone infinite or turn it round.
                    Note("Length unit %g is not above 0, using 1.0\n", lValue);
                    mScene->mLengthUnit = 1.0;
                } else {
                    // Takes effect only for bones read from here on, because ReadBoneLines
                    // converts each length as it meets it.
                    mScene->mLengthUnit = lValue;
                }
                break;
            case eAngle:
                switch (Handle(mAngle)) {
                    case eDegrees: mScene->mAngleFactor = 1.0; break;
                    case eRadians: mScene->mAngleFactor = KVynAsfScene::kRadiansToDegrees; break;
                    default: Warning("Unknown angle unit, using default (deg)\n"); break;
                }
                break;
            default: Warning("Unknown unit token\n"); break;
        }
    }
    return false;
}

bool KVynFileAcclaimAsf::ReadDocumentation() { return SkipToKeyword(); }

bool KVynFileAcclaimAsf::ReadRoot() {
    // A second root would replace the one that the registered bones hang under, so it ends the
    // read with an error.
    if (mScene->GetRoot()) {
        Error("Second %s section\n", mMain[eRoot].mText);
        SkipToKeyword();
        return false;
    }
    KVynAsfNode* lRoot = new KVynAsfNode;
    lRoot->mName = kRootName;
    while (NextLine()) {
        if (IsKeywordLine()) {
            // Left until the section is complete, because the axis and orientation lines may come
            // in either order and both are needed. Up to SetRoot the node belongs to this method,
            // hence the delete on each early way out.
            lRoot->SetAxisFromAngles();
            mScene->SetRoot(lRoot);
            Register(lRoot);
            return true;
        }
        double lValues[3];
        switch (Handle(mRoot)) {
            case eRootAxis: {
                int const lAxis = Handle(mAxis);
                if (lAxis < 0) {
                    Error("Unknown rotation order\n");
                    delete lRoot;
                    return false;
                }
                lRoot->mAxisOrder = kAxisOrder[lAxis];
                break;
            }
            case eRootOrder: {
                // A repeated order line replaces the earlier list instead of adding to it. The
                // list ends at the first word that is not in mOrder.
                lRoot->mDofCount = 0;
                int lCode;
                while ((lCode = Handle(mOrder)) >= 0) {
                    if (!lRoot->AddDof(lCode)) {
                        Error("Too many degrees of freedom\n");
                        delete lRoot;
                        return false;
                    }
                }
                break;
            }
            case eRootPosition:
                if (GetKeyVector(lValues))
                    lRoot->mBoneVector.Set(lValues[0], lValues[1], lValues[2], 1.0);
                else
                    Warning("Can't read position, using 0.0 0.0 0.0\n");
                break;
            case eRootOrientation:
                if (GetKeyVector(lValues))
                    for (int i = 0; i < 3; ++i) lRoot->mAxisAngles[i] = lValues[i];
                else
                    Warning("Can't read orientation, using 0.0 0.0 0.0\n");
                break;
            default: Warning("Unknown %s token (%s)\n", mMain[eRoot].mText, mCursor ? mCursor : ""); break;
        }
    }
    delete lRoot;
    return false;
}

// Expects blocks of begin and end lines and returns true once a keyword line is current. Stray
// lines between blocks are passed over with a warning, but a bone that fails ends the whole read.
bool KVynFileAcclaimAsf::ReadBoneData() {
    if (!NextLine()) return false;
    for (;;) {
        if (IsKeywordLine()) return true;
        int const lGroup = GroupOfLine();
        if (lGroup == eBegin) {
            if (!ReadBone()) return false;
            continue;  // the closing line is looked at again
        }
        if (lGroup != eEnd) Warning("Begin/End keyword expected\n");
        if (!NextLine()) return false;
    }
}

// The new bone belongs to this method until AddChild hands it to the root; on every other path it
// is deleted here. Name, direction and length are required, and lSeen records which of them the
// block supplied.
bool KVynFileAcclaimAsf::ReadBone() {
    KVynAsfNode* lBone = new KVynAsfNode;
    unsigned lSeen = 0;
    if (ReadBoneLines(*lBone, lSeen)) {
        KVynAsfNode* const lRoot = mScene->GetRoot();
        if (!(lSeen & kSeenName)) {
            Error("Bone has no name\n");
        } else if (!(lSeen & kSeenDirection)) {
            Error("Bone has no direction\n");
        } else if (!(lSeen & kSeenLength)) {
            Error("Bone has no length\n");
        } else if (!lRoot) {
            // Bones hang under the root as they are read.
            Error("Bone data before %s section\n", mMain[eRoot].mText);
        } else {
            lBone->SetAxisFromAngles();
            lRoot->AddChild(lBone);
            Register(lBone);
            return true;
        }
    }
    delete lBone;
    return false;
}

bool KVynFileAcclaimAsf::ReadBoneLines(KVynAsfNode& pBone, unsigned& pSeen) {
    for (;;) {
        // The end of the file inside a block: the bone is dropped silently.
        if (!NextLine()) return false;
        // Either group word closes the block. When "end" is missing, the next "begin" stops this
        // bone, and ReadBoneData looks at that same line again and opens the following bone with
        // it.
        if (GroupOfLine() >= 0) return true;
        RewindCursor();
        double lValues[3];
        double lValue = 0.0;
        switch (Handle(mBoneData)) {
            case eId: {
                int lId = 0;
                // The id is parsed but not kept: bones are found by name, and WriteBone numbers
                // them afresh.
                if (!GetInteger(lId)) Warning("Can't read bone id value\n");
                break;
            }
            case eBoneName: {
                char lName[kMaxNameLength + 1];
                if (!ReadWord(lName)) {
                    Error("Can't read bone name\n");
                    return false;
                }
                // The name is reserved for the node made by ReadRoot. A bone sharing it could not
                // be told apart in the hierarchy section, where a line starting with "root" is
                // skipped.
                if (std::strcmp(lName, kRootName) == 0) {
                    Error("Forbidden bone name\n");
                    return false;
                }
                pBone.mName = lName;
                pSeen |= kSeenName;
                break;
            }
            case eDirection: {
                if (!GetKeyVector(lValues)) {
                    Error("Can't read bone direction\n");
                    return false;
                }
                KVynVector4 lDirection(lValues[0], lValues[1], lValues[2], 1.0);
                // Scaled to its largest component first: the squares of
                // large components would overflow.
                double lLargest = 0.0;
                for (int i = 0; i < 3; ++i) lLargest = std::fmax(lLargest, std::fabs(lValues[i]));
                // A direction of 0 0 0 is left as it is, avoiding a division by zero, and still
                // counts as given. Otherwise the first step brings the largest component to 1 in
                // size: 0 30 40 becomes 0 0.75 1 before Length is taken.
                if (lLargest > 0.0) {
                    for (int i = 0; i < 3; ++i) lDirection[i] /= lLargest;
                    double const lLength = lDirection.Length();
                    for (int i = 0; i < 3; ++i) lDirection[i] /= lLength;
                }
                pBone.mDirection = lDirection;
                pSeen |= kSeenDirection;
                break;
            }
            case eBoneLength: {
                double const lUnit = mScene->mLengthUnit;
                if (!GetKeyValue(lValue)) {
                    Error("Can't read bone length\n");
                    return false;
                }
                // The file's length is divided by the unit and converted from inches to
                // centimetres: 3 with a unit of 0.5 becomes 6 inches' worth. The range is checked
                // on the result, since a tiny unit can push an acceptable length past what a float
                // holds.
                double const lLength = lUnit > 0.0 ? lValue * KVynAsfScene::kCentimetresPerInch / lUnit : lValue;
                if (!Finite(lLength)) {
                    Error("Can't read bone length\n");
                    return false;
                }
                pBone.mLength = lLength;
                pSeen |= kSeenLength;
                break;
            }
            case eAxis: {
                if (!GetKeyVector(lValues)) {
                    Error("Can't read bone local coordinate system\n");
                    return false;
                }
                int const lAxis = Handle(mAxis);
                if (lAxis < 0) {
                    Error("Unknown rotation order\n");
                    return false;
                }
                for (int i = 0; i < 3; ++i) pBone.mAxisAngles[i] = lValues[i];
                pBone.mAxisOrder = kAxisOrder[lAxis];
                break;
            }
            case eDof: {
                // A later dof line replaces an earlier one. The count reached here also tells the
                // limits line how many pairs to expect.
                pBone.mDofCount = 0;
                int lCode;
                while ((lCode = Handle(mDof)) >= 0) {
                    if (lCode == kLengthDof) {
                        Warning("Unknown degree of freedom (%s)\n", mCursor ? mCursor : "");
                        continue;
                    }
                    // Six slots: a longer list is refused, never overrun.
                    if (!pBone.AddDof(lCode)) {
                    Error("Too many degrees of freedom\n");
                    return false;
                }
                }
                break;
            }
            case eLimits: {
                // One pair per DOF, on this line or the next ones.
                for (int i = 0; i < pBone.mDofCount; ++i) {
                    char lNext;
                    // Goes to another line only when nothing is left on this one, so pairs may
                    // share a line or stand one to a line. The end of the file here drops the bone
                    // without an error.
                    if (!PeakChar(lNext) && !NextLine()) return false;
                    double lPair[2];
                    if (!GetPair(lPair, 1.0)) {
                    Error("Can't read dof limits\n");
                    return false;
                }
                }
                break;
            }
            case eBodyMass:
                if (!GetDouble(lValue, 1.0)) Warning("Can't read bodymass value\n");
                break;
            case eCofMass:
                if (!GetDouble(lValue, 1.0)) Warning("Can't read cofmass value\n");
                break;
            default: Warning("Unknown bonedata token\n"); break;
        }
    }
}

// Each line in the block names a parent and then its children. Bones must already be registered,
// as an unknown name on either side ends the read with an error. The end of the file is accepted
// here, so this may be the last section.
bool KVynFileAcclaimAsf::ReadHierarchy() {
    KVynAsfNode* const lRoot = mScene->GetRoot();
    bool lInBlock = false;
    while (NextLine()) {
        if (IsKeywordLine()) {
            CompactRoot();
            return true;
        }
        int const lGroup = GroupOfLine();
        if (lGroup >= 0) {
            lInBlock = lGroup == eBegin;
            continue;
        }
        if (!lInBlock) {
            Warning("Begin/End keyword expected\n");
            continue;
        }
        RewindCursor();
        char lParentName[kMaxNameLength + 1];
        if (!ReadWord(lParentName)) {
            Warning("Can't read parent bone name\n");
            continue;
        }
        // Every bone already hangs under the root.
        if (std::strcmp(lParentName, kRootName) == 0) continue;
        int const lParent = IndexOf(lParentName);
        if (lParent < 0) {
            Error("Unknown parent bone name (%s)\n", lParentName);
            CompactRoot();
            return false;
        }
        KVynAsfNode* const lParentBone = mBones[static_cast<size_t>(lParent)];
        char lChildName[kMaxNameLength + 1];
        while (ReadWord(lChildName)) {
            int const lChild = IndexOf(lChildName);
            if (lChild < 0) {
                Error("Unknown child bone name (%s)\n", lChildName);
                CompactRoot();
                return false;
            }
            KVynAsfNode* const lChildBone = mBones[static_cast<size_t>(lChild)];
            // Only a bone still directly under the root is moved, so the first line to claim a
            // child wins and later claims are ignored. This also guarantees that its mUp entry is
            // still -1, which the loop test below relies on.
            if (!lRoot || lChildBone->mParent != lRoot) continue;
            // The child is a top-level bone: the move closes a loop exactly
            // when the parent already hangs below it (or is it).
            if (lParentBone != lRoot && TopOf(lParent) == lChild) {
                Note("Bone %s not moved under %s: it would be its own ancestor\n", lChildName, lParentName);
                continue;
            }
            // Taken off the root in one pass later: removing one at a time
            // would cost the root's child count per move.
            lChildBone->mParent = lParentBone;
            lParentBone->mChildren.push_back(lChildBone);
            // Must change together with mParent: without this link TopOf would still take the
            // child for a top-level bone and a later loop would go unnoticed.
            mUp[static_cast<size_t>(lChild)] = lParent;
            mRootStale = true;
        }
    }
    CompactRoot();
    return true;
}

bool KVynFileAcclaimAsf::ReadSkin() {
    // The section's content is ignored, and running into the end of the file is no error since
    // nothing after it is required.
    SkipToKeyword();
    return true;
}

// ---- Writing --------------------------------------------------------------------------

int KVynFileAcclaimAsf::Write(KVynAsfScene* pScene) {
    // The scene is held in mScene just for the length of the call, because the section writers
    // take it from there. The result is that of the last Print, or -1 without a scene.
    if (!pScene) return -1;
    mScene = pScene;
    Print(0, "%s 1.10\n", mMain[eVersion].mText);
    Print(0, "%s %s\n", mMain[eName].mText, pScene->GetName());
    Print(0, "%s\n", mMain[eUnits].mText);
    Print(1, "%s %g\n", mUnits[eMass].mText, 1.0);
    Print(1, "%s %g\n", mUnits[eLength].mText, pScene->mLengthUnit);
    Print(1, "%s %s\n", mUnits[eAngle].mText, mAngle[eDegrees].mText);
    Print(0, "%s\n", mMain[eDocumentation].mText);
    Print(1, "ASF file generated by Tolvane\n");
    WriteRoot();
    WriteBoneData();
    int const lResult = WriteHierarchy();
    mScene = nullptr;
    return lResult;
}

int KVynFileAcclaimAsf::WriteRoot() {
    KVynAsfNode* const lRoot = mScene->GetRoot();
    Print(0, "%s\n", mMain[eRoot].mText);
    Print(1, "%s %s\n", mRoot[eRootAxis].mText, mAxis[5].mText);
    Print(1, "%s ", mRoot[eRootOrder].mText);
    // A scene without a root still gets a complete root section, with an empty order list.
    for (int i = 0; lRoot && i < lRoot->mDofCount; ++i) Print(0, " %s", mOrder[lRoot->mDofCodes[i]].mText);
    Print(0, "\n");
    Print(1, "%s %g %g %g\n", mRoot[eRootPosition].mText, 0.0, 0.0, 0.0);
    return Print(1, "%s %g %g %g\n", mRoot[eRootOrientation].mText, 0.0, 0.0, 0.0);
}

int KVynFileAcclaimAsf::WriteBoneData() {
    int lResult = Print(0, "%s\n", mMain[eBoneData].mText);
    KVynAsfNode* const lRoot = mScene->GetRoot();
    if (!lRoot) return lResult;
    // One counter runs through all of the root's subtrees: if the first child and its descendants
    // take ids 1 to 3, the second child starts at 4.
    int lId = 1;
    for (KVynAsfNode* lChild : lRoot->mChildren) lResult = WriteBone(lChild, lId);
    return lResult;
}

// Writes the bone and everything below it as separate blocks. pId is passed by reference so the
// caller's next subtree carries on from the last number used.
int KVynFileAcclaimAsf::WriteBone(KVynAsfNode* pBone, int& pId) {
    int lResult = 0;
    // Depth first, a bone before its children: ids count in that order.
    pBone->ForEach([&](KVynAsfNode* pEach) {
        Print(1, "%s\n", mGroup[eBegin].mText);
        Print(2, "%s %d\n", mBoneData[eId].mText, pId);
        Print(2, "%s %s\n", mBoneData[eBoneName].mText, pEach->mName.ToChars());
        Print(2, "%s %g %g %g\n", mBoneData[eDirection].mText, Printed(pEach->mDirection[0]),
              Printed(pEach->mDirection[1]), Printed(pEach->mDirection[2]));
        Print(2, "%s %g\n", mBoneData[eBoneLength].mText, Printed(pEach->mLength));
        Print(2, "%s %g %g %g %s\n", mBoneData[eAxis].mText, Printed(pEach->mAxisAngles[0]),
              Printed(pEach->mAxisAngles[1]), Printed(pEach->mAxisAngles[2]), mAxis[5].mText);
        // A bone without degrees of freedom gets no dof line at all, rather than an empty one.
        if (pEach->mDofCount > 0) {
            Print(2, "%s", mBoneData[eDof].mText);
            for (int i = 0; i < pEach->mDofCount; ++i) Print(0, " %s", mDof[pEach->mDofCodes[i]].mText);
            Print(0, "\n");
        }
        lResult = Print(1, "%s\n", mGroup[eEnd].mText);
        ++pId;
    });
    return lResult;
}

int KVynFileAcclaimAsf::WriteHierarchy() {
    Print(0, "%s\n", mMain[eHierarchy].mText);
    Print(1, "%s\n", mGroup[eBegin].mText);
    if (KVynAsfNode* lRoot = mScene->GetRoot()) WriteHierarchyRecursive(lRoot);
    return Print(1, "%s\n", mGroup[eEnd].mText);
}

// Visits the bone and all its descendants but prints only those with children. For a root with hip
// under it and leg under hip, the lines are "root hip" and "hip leg"; leg has no line of its own.
int KVynFileAcclaimAsf::WriteHierarchyRecursive(KVynAsfNode* pBone) {
    int lResult = 0;
    pBone->ForEach([&](KVynAsfNode* pEach) {
        if (!pEach->mChildren.empty()) lResult = WriteFamily(pEach);
    });
    return lResult;
}

// Prints the parent's name followed by its children's on one line, the layout that ReadHierarchy
// parses. Names go out unquoted, so one containing a delimiter would be read back as several
// words.
int KVynFileAcclaimAsf::WriteFamily(KVynAsfNode* pBone) {
    Print(2, "%s", pBone->mName.ToChars());
    for (KVynAsfNode* lChild : pBone->mChildren) Print(0, " %s", lChild->mName.ToChars());
    return Print(0, "\n");
}

}  // namespace vynsdk_400
