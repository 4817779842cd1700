// KVynReaderVicon: the reader of Vicon C3D marker files (import format 8).
// The marker motion base does the reading through a KVynFileVicon; this
// class chooses the file object and the option defaults, adds the file's
// time code to the start, and reports what the file object had to mend.
#pragma once

#include "formats/motion/common/kvynreadermotionbase.h"

namespace vynsdk_400 {

class KVynFileVicon;

class KVynReaderVicon : public KVynReaderMotionBase {
public:
    explicit KVynReaderVicon(KVynSdkManager& pManager);
    ~KVynReaderVicon() override;

    // As the base; a read that had to leave parameter values or points out
    // says so through the options' second message callback ("Warning").
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    // A KVynFileVicon opened with "rb", or null.
    IVynFileMotionBase* CreateFileObject(char* pPath) override;
    // Options 3, 4, 6 and 7 on, and the start moved by the file's
    // TIMECODES parameter.
    void SetReadOptions(KStreamOptionsMotion* pOptions) override;

private:
    KVynFileVicon* GetFile() const;
};

}  // namespace vynsdk_400
