// KVynMotionMarkerTextFile: the text marker files the marker motion reader
// and writer drive (TRC, AOA). It answers the interface queries, opens and
// closes the text file, and remembers whether anything written so far
// failed; the format supplies its header, names and frames.
#pragma once

#include <cstdint>

#include "formats/motion/common/ivynfilemotionbase.h"
#include "formats/motion/common/kvynmotiontextfile.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynMotionMarkerTextFile : public KVynMotionTextFile, public IVynFileMotionBase {
public:
    // Header counts past these are refused whatever the file holds.
    static constexpr int32_t kMaxMarkers = 1000000;
    static constexpr int32_t kMaxFrames = 100000000;
    // A rate above this gives frames shorter than the time's resolution
    // allows; a take (from its start to its last frame) longer than this
    // many seconds runs past the time range.
    static constexpr double kMaxFrameRate = 1e9;
    static constexpr double kMaxTakeSeconds = 1e8;
    // Coordinates past this (in the file's unit) cannot be keyed, even in
    // metres; such a sample reads as one that does not parse.
    static constexpr double kMaxCoordinate = 1e30;

    ~KVynMotionMarkerTextFile() override;

    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    void Destroy(int pLocal) override;
    // Starts with no write failed.
    int Open(char const* pPath, char const* pMode) override;
    void Close() override;

protected:
    // pType and pDelimiters are kept, not copied.
    KVynMotionMarkerTextFile(char const* pType, char const* pDelimiters);

    // The next word of the current line, whole (up to a delimiter); false at
    // the end of the line.
    bool TakeWord(KString& pWord);
    // The next word, equal to pKeyword in any case.
    bool TakeKeyword(char const* pKeyword);
    // Takes a print's result: false once anything written so far failed.
    bool Printed(int pResult);

    bool mWriteFailed;
};

}  // namespace vynsdk_400
