// KVynReaderMotionAnalysisTrc: the reader of Motion Analysis TRC marker
// files (import format 5), on the marker motion base. The take's start may
// come from a companion time-code file: the TRC file's path with the
// extension ".tc", three lines (the time code "h:m:s:f", its kind "SMPTE",
// "EBU" or "System Clock", and the frame rate).
#pragma once

#include <cstdio>

#include "formats/motion/common/kvynreadermotionbase.h"

namespace vynsdk_400 {

class KVynReaderMotionAnalysisTrc : public KVynReaderMotionBase {
public:
    // Whether the time-code file is looked for at all (true at load), and
    // whether it is loaded without asking (false at load). Process-wide.
    static bool smLoadTCFile;
    static bool smDoNotAskForTCFile;

    explicit KVynReaderMotionAnalysisTrc(KVynSdkManager& pManager);
    ~KVynReaderMotionAnalysisTrc() override;

    // A KVynFileMotionAnalysisTrc opened for reading, or null.
    IVynFileMotionBase* CreateFileObject(char* pPath) override;
    // Options 3, 4 (optical root) and 6 (occluded samples keep the last
    // valid position) on, then the start from the time-code file.
    void SetReadOptions(KStreamOptionsMotion* pOptions) override;

    // Looks for the time-code file beside the open file and, when found
    // (and the first message callback agrees), takes the options' start
    // from it. Problems go to the first message callback; they never fail
    // the import.
    void GetTimeOffset(KStreamOptionsMotion* pOptions);
    // The time a time-code file gives; false when it lacks a line, its kind
    // is unknown or its frame number does not fit the kind.
    static bool GetTCFileTimecode(FILE* pFile, KTime& pTime);
};

}  // namespace vynsdk_400
