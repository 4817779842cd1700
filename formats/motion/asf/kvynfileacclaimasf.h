// KVynFileAcclaimAsf: an Acclaim ASF skeleton file, sections opened by
// ":" keywords: ":version", ":name", ":units", ":documentation", ":root",
// ":bonedata" (one "begin" ... "end" block per bone), ":hierarchy" and
// ":skin". Reading fills a KVynAsfScene; writing prints one.
//
// Blank, tab, comma and parentheses delimit words; "#" starts a comment
// line. Keywords are matched as case-insensitive prefixes, "begin" and "end"
// as whole words. Names are at most 50 characters (the rest of a longer
// word is passed over).
//
// Hostile input: a degree-of-freedom list holds six codes at most (more is
// an error), a bone needs a root read before it, a second ":root" is an
// error, a hierarchy line that would make a bone its own ancestor leaves it
// where it was (with a warning), and a length unit not above 0 counts as 1.
// Warnings of that kind are also gathered in GetNotes for the caller.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "formats/motion/common/kvynmotiontextfile.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynAsfScene;
struct KVynAsfNode;

class KVynFileAcclaimAsf : public KVynMotionTextFile {
public:
    enum EMain { eVersion = 0, eName, eUnits, eDocumentation, eRoot, eBoneData, eHierarchy, eSkin, eOtherKeyword };
    enum EUnits { eMass = 0, eLength, eAngle };
    enum ERoot { eRootAxis = 0, eRootOrder, eRootPosition, eRootOrientation };
    enum EGroup { eBegin = 0, eEnd };
    enum EBoneData { eId = 0, eBoneName, eDirection, eBoneLength, eAxis, eDof, eLimits, eBodyMass, eCofMass };
    enum EAngle { eDegrees = 0, eRadians };
    // Index of "l" in mDof: known, never stored.
    static constexpr int kLengthDof = 6;
    static constexpr int kMaxNameLength = 50;

    // Messages reach the text file's callbacks only with pMessages.
    explicit KVynFileAcclaimAsf(bool pMessages = false);
    ~KVynFileAcclaimAsf() override;

    // Parses the whole open file into pScene (its root replaced). True when
    // a root was read and no error met; the bones are then placed and, with
    // pRemoveDummies, the bones without DOFs dissolved.
    bool Read(KVynAsfScene* pScene, bool pRemoveDummies);
    // Prints pScene; the result of the last print (negative on failure).
    int Write(KVynAsfScene* pScene);

    // Section readers: called with the keyword line current, each leaves the
    // next keyword line current. False on an error, and at the end of the
    // file in a section that cannot end the file.
    bool ReadVersion();
    bool ReadName();
    bool ReadUnits();
    bool ReadDocumentation();
    bool ReadRoot();
    bool ReadBoneData();
    // One "begin" block, the closing line left current.
    bool ReadBone();
    bool ReadHierarchy();
    bool ReadSkin();

    int WriteRoot();
    int WriteBoneData();
    int WriteBone(KVynAsfNode* pBone, int& pId);
    int WriteHierarchy();
    // The hierarchy lines of the subtree, the bone's own first.
    int WriteHierarchyRecursive(KVynAsfNode* pBone);
    // One bone's line: its name and its children's.
    int WriteFamily(KVynAsfNode* pBone);

    // The warnings of the last Read that tell of input mended or refused,
    // one per line.
    KString const& GetNotes() const { return mNotes; }

    // The order code of each mAxis entry.
    static int const kAxisOrder[6];

    static KToken mMain[10];
    static KToken mUnits[4];
    static KToken mRoot[5];
    static KToken mGroup[3];
    static KToken mBoneData[10];
    static KToken mAngle[3];
    static KToken mAxis[7];
    static KToken mOrder[7];
    static KToken mDof[8];

private:
    bool IsKeywordLine();
    void RewindCursor();
    // Lines up to the next keyword line; false at the end of the file.
    bool SkipToKeyword();
    // A word of at most kMaxNameLength characters.
    bool ReadWord(char* pBuffer);
    // "begin" or "end" as the line's whole first word; -1 otherwise.
    int GroupOfLine();
    // The ":units" lines after the current one.
    bool ReadUnitLines();
    // The lines of a bone block up to its closing line; pSeen gathers the
    // kSeen bits of the lines met. False on an error or the file's end.
    bool ReadBoneLines(KVynAsfNode& pBone, unsigned& pSeen);
    static constexpr unsigned kSeenName = 1, kSeenDirection = 2, kSeenLength = 4;
    void Note(char const* pFormat, ...) __attribute__((format(printf, 2, 3)));
    void Register(KVynAsfNode* pBone);
    int IndexOf(char const* pName) const;
    // The top-level bone (child of the root) above bone pIndex.
    int TopOf(int pIndex);
    // Root children moved away in the hierarchy dropped, in one pass.
    void CompactRoot();

    KVynAsfScene* mScene;  // for the length of Read or Write
    KString mNotes;
    // Bones read so far: by index, the first of each name, and the
    // top-level bone each hangs under (a union-find over moves under
    // other bones, so the ancestor check of a move costs near nothing).
    std::vector<KVynAsfNode*> mBones;
    std::unordered_map<std::string, int> mIndex;
    std::vector<int> mUp;
    bool mRootStale;
};

}  // namespace vynsdk_400
