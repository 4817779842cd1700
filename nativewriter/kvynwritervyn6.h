// KVynWriterVyn6: the writer of the native file's version-6 layout (file
// version 6000), in text, binary or enciphered binary form. The export
// front creates one per file and sets its export mode.
//
// The sections are not written yet: FileCreate refuses with "File not
// created" before anything reaches the disk, so a native export fails
// cleanly and any file it would replace stays as it was.
#pragma once

#include <cstdint>

#include "kernel/containers/kset.h"
#include "nativeio/kvynwriter.h"

namespace vynsdk_400 {

class IVynObject;
class KStreamOptionsVyn;
class KVynExporter;

class KVynWriterVyn6 : public KVynWriter {
public:
    enum EExportMode : int { kAscii = 0, kBinary = 1, kEncrypted = 2 };

    // Binary by default.
    KVynWriterVyn6(KVynSdkManager& pManager, KVynExporter& pExporter);
    // Closes an open file first.
    ~KVynWriterVyn6() override;

    bool FileCreate(char const* pName) override;
    // False with "File not opened" when no file is open.
    bool FileClose() override;
    bool IsFileOpen() override;
    KStreamOptions* GetWriteOptions() override;
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;
    // New default native options; the object layer is not looked at.
    virtual KStreamOptions* GetWriteOptions(IVynObject* pObject);
    // With pObject, into that already open object layer instead of the
    // writer's own file.
    virtual bool Write(KVynScene& pScene, KStreamOptions* pOptions, IVynObject* pObject);

    // Read only by FileCreate.
    void SetExportMode(EExportMode pMode) { mExportMode = pMode; }
    EExportMode GetExportMode() const { return mExportMode; }
    KVynExporter* GetExporter() const { return mExporter; }

private:
    IVynObject* mObject;  // owned; the open file, null when none
    KVynExporter* mExporter;
    KStreamOptionsVyn* mCurrentOptions;  // set for the length of one Write
    EExportMode mExportMode;
    int32_t mWrittenModelCount;
    int32_t mModelTotal;
    KSet mTextureChannels;   // texture -> its animated-channel record
    KSet mMaterialChannels;  // material -> its animated-channel record
};

}  // namespace vynsdk_400
