// KVynExporter: the export front. It creates the writer of the selected
// export format, fills native options from its states and password, lets
// the writer create the file and write the scene, closes the file and
// translates the writer's errors into the front's table. The manager
// creates, lists and destroys it.
//
// A file is written under a temporary name beside its target and renamed
// over the target only once it is complete and closed, so a failed export
// never destroys the file it would have replaced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/strings/kstring.h"
#include "nativeio/kvynwriterfront.h"

class KStreamOptions;

namespace vynsdk_400 {

class IVynObject;
class KStreamOptionsVyn;
class KVynScene;
class KVynWriter;

class KVynExporter : public KVynWriterFront {
public:
    // Export formats; the native ones come first (0-4).
    // A fixed type: callers may pass any int; indexes outside the table fail.
    enum EFileFormat : int {
        kVynBinary = 0,
        kVynAscii = 1,
        kVynEncrypted = 2,
        kVyn5Binary = 3,
        kVyn5Ascii = 4,
        kBiovisionBvh = 5,
        kMotionAnalysisHtr = 6,
        kMotionAnalysisTrc = 7,
        kAcclaimAsf = 8,
        kAcclaimAmc = 9,
        kViconC3d = 10,
        kAdaptiveOpticsAoa = 11,
        kSuperfluoMcd = 12,
        kPuppeteerVpm = 13,
        kDravelonMov = 14,
        kAscensionBrd = 15,
        kAutocadDxf = 16,
        k3dStudio3ds = 17,
        kQuarnObj = 18,
        kFileFormatCount = 19
    };
    // What is written; each state sets one native option (see
    // SetExportOptionsInfo).
    enum EExportState : int {
        kExportAttributes = 0,
        kExportMaterials = 1,
        kExportTextures = 2,
        kExportEmbedMedia = 3,
        kExportLinks = 4,
        kExportShapes = 5,
        kExportGobos = 6,
        kExportAnimation = 7,
        kExportCharacters = 8,
        kExportGlobalSettings = 9,
        kExportPivots = 10,
        kExportStateCount = 11
    };

    explicit KVynExporter(KVynSdkManager& pManager);
    ~KVynExporter() override;

    // Closes any file; every state on but media embedding; empty message.
    void Reset();
    // Reset, then the name; nothing is created on disk.
    bool Initialize(char const* pFileName) override;

    // A new writer for the format index (a native one in its export mode);
    // false for an index outside the table.
    bool FileCreatePart1();
    // Creates the file through the writer (its temporary name until the
    // export completes). Errors: 6 no name, 0/4/7 from the writer.
    bool FileCreatePart2();
    // Deletes the writer; a file not completed by Export is discarded.
    void FileClose();

    // The writer's options (caller owns them; see ReleaseExportOptions).
    // The writer stays for the next Export.
    KStreamOptions* GetExportOptions();
    KStreamOptions* GetExportOptions(IVynObject* pObject);
    void ReleaseExportOptions(KStreamOptions* pOptions);

    // Null options: the exporter's states (native formats only, else 10).
    // Errors: 4 the file could not be created, 5 the write failed.
    bool Export(KVynScene& pScene, KStreamOptions* pOptions);
    // Into an object layer a native writer has open: the version-5 writer,
    // or the version-6 one with pLayout6 (a scene nested in such a file).
    bool Export(KVynScene& pScene, KStreamOptions* pOptions, IVynObject* pObject, bool pLayout6 = false);
    bool ExportNested(KVynScene& pScene, KStreamOptions* pOptions, IVynObject& pObject, bool pLayout6,
                      KString& pMessage) override;

    // Reset the options, then the password and the states.
    void SetExportOptionsInfo(KStreamOptionsVyn* pOptions);

    // Handed to native options; never printed or logged.
    void SetPassword(char const* pPassword);

    // Format 0 (version-6 binary) for true, 1 (version-6 text) for false.
    void SetFileModeBinary(bool pBinary);
    // True for formats 0 and 3.
    bool IsFileModeBinary() const;

    // States 0-10; others are ignored and read false.
    void SetState(EExportState pState, bool pValue);
    bool GetState(EExportState pState) const;
    void ResetConfiguration();

    // The writer is created later, by FileCreatePart1.
    void SetFileFormat(EFileFormat pFormat) { mFileFormat = pFormat; }
    EFileFormat GetFileFormat() const { return mFileFormat; }
    // "" for an index outside the table.
    static char const* GetFileFormatDescription(EFileFormat pFormat);
    static char const* GetFileFormatExtension(EFileFormat pFormat);
    static bool IsNativeFormat(int pFormat) { return pFormat >= kVynBinary && pFormat <= kVyn5Ascii; }

    static char const* const sDescriptionTable[kFileFormatCount];
    static char const* const sExtensionTable[kFileFormatCount];

protected:
    // The writer of a format index, its export mode set; null outside the
    // table. Tests put their own writers here.
    virtual KVynWriter* CreateWriter(int pFormat);
    KVynWriter* GetWriter() const { return mWriter; }

    // The manager that made an exporter deletes it (DestroyKVynExporter, or its
    // own end); a caller's delete, a smart pointer's included, would free it
    // under the manager, so it does not compile. One made on the stack is
    // the caller's.
    static void* operator new(std::size_t pSize) { return ::operator new(pSize); }
    static void operator delete(void* pMemory) { ::operator delete(pMemory); }
    friend class KVynSdkManager;

private:
    // The temporary file beside the target becomes the target.
    bool CommitFile();
    void DiscardFile();

    EFileFormat mFileFormat;
    KVynWriter* mWriter;  // owned
    KString mPassword;
    bool mStates[kExportStateCount];
    // Set between a successful FileCreatePart2 and the end of the export.
    KString mTargetFileName;
    KString mTempFileName;
};

}  // namespace vynsdk_400
