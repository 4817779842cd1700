// KVynFileAcclaimAmc: an Acclaim AMC motion file: a few ":" header lines,
// then one block per frame, a frame number line and one line per bone with
// the values of its degrees of freedom in the order of the skeleton's list.
// The file has no skeleton of its own: reading samples the values into the
// bones of a KVynAsfScene, writing evaluates the curves the scene's bones
// are bound to.
//
// Frame n stands for start + period · trunc(n − 1) of the motion options.
// Hostile input: a frame number whose time cannot be represented is an
// error; a frame not after the last sampled one, and a bone named twice in
// a frame, are skipped with a warning (keys stay in time order); values that
// cannot be keyed are an error. Such warnings are gathered in GetNotes.
#pragma once

#include <string>
#include <unordered_map>

#include "formats/motion/common/kvynmotiontextfile.h"
#include "kernel/math/kgemath.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KStreamOptionsMotion;
class KVynAsfScene;
struct KVynAsfNode;

class KVynFileAcclaimAmc : public KVynMotionTextFile {
public:
    enum EMain {
        eFormat = 0,
        eFullySpecified,
        eDegrees,
        eAsfFile,
        eAsfPath,
        eSamplesPerSecond,
        eFrameRange,
        eKeyframeList,
        eSmpte,
        eOtherKeyword
    };
    static constexpr int kMaxNameLength = 50;
    static constexpr int kSlotCount = 6;

    // Messages reach the text file's callbacks only with pMessages.
    explicit KVynFileAcclaimAmc(bool pMessages = false);
    ~KVynFileAcclaimAmc() override;

    // Scans the whole file: the rate, the frame range and the number of
    // frame blocks set the options' time mode, start and frame count. False
    // when the file cannot be used.
    bool ReadOptions(KStreamOptionsMotion* pOptions);
    // Samples the frames into pScene's bones (the options' start, period and
    // frame count, 0 meaning all). Sampling is closed whatever the result.
    bool Read(KVynAsfScene* pScene, KStreamOptionsMotion* pOptions);
    // The bone lines of one frame at pTime (called with the frame's number
    // line current, leaves the next number line current).
    bool ReadFrame(KVynAsfScene* pScene, KTime& pTime);
    // Passes over a frame's bone lines; how many there were.
    int SkipFrame();

    void WriteHeader(KVynAsfScene* pScene, bool pWriteRate, double pRate, bool pWriteRange, int pFirst, int pLast);
    // The frame's number line and every bone's line at pTime; pMatrix, when
    // given, transforms the root (rows 0 to 3, columns 0 to 2 used).
    int WriteFrame(KVynAsfScene* pScene, KTime& pTime, int pNumber, KgeAMatrix* pMatrix);
    int WriteBone(KVynAsfScene* pScene, KVynAsfNode* pBone, KTime& pTime, KgeAMatrix* pMatrix);

    KString const& GetNotes() const { return mNotes; }

    static KToken mMain[11];

private:
    void RewindCursor();
    bool IsKeywordLine();
    // The cursor stands on a number (a digit, or a sign or point before one):
    // names such as "infant" are no frame numbers.
    bool AtNumber();
    bool ReadWord(char* pBuffer);
    // The word after ":FORMAT": false (with the error) when it is missing or
    // names the unsupported indexed layout.
    bool CheckFormat();
    bool ReadFrames(KVynAsfScene* pScene, KTime pStart, KTime pPeriod, int pFrameCount,
                    KStreamOptionsMotion* pOptions);
    void Note(char const* pFormat, ...) __attribute__((format(printf, 2, 3)));

    KString mNotes;
    std::unordered_map<std::string, KVynAsfNode*> mBones;  // for the length of Read
};

}  // namespace vynsdk_400
