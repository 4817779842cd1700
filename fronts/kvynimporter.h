// KVynImporter: the import front. It opens a file through the reader of the
// selected import format, reports the file's version, takes and scene
// information, lets the reader fill a scene and translates the reader's
// errors into the front's table. The manager creates, lists and destroys
// it.
//
// The take queries and Import fetch the options from the open file at most
// once; later calls work from the importer's own copies, so states changed
// between two imports take effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "nativeio/kvynimportwarnings.h"
#include "nativeio/kvynreaderfront.h"
#include "nativeio/reader/kvynreadrepairs.h"

class KStreamOptions;

namespace vynsdk_400 {

class IVynObject;
class KStreamOptionsVyn;
class KVynReader;
class KVynReaderVyn;
class KVynScene;
class KVynSceneInfo;
class KVynTakeInfo;

class KVynImporter : public KVynReaderFront {
public:
    // Import formats; the native ones come first (0-2).
    // A fixed type: callers may pass any int; indexes outside the table fail.
    enum EFileFormat : int {
        kVynAscii = 0,
        kVynBinary = 1,
        kVynEncrypted = 2,
        kBiovisionBvh = 3,
        kMotionAnalysisHtr = 4,
        kMotionAnalysisTrc = 5,
        kAcclaimAsf = 6,
        kAcclaimAmc = 7,
        kViconC3d = 8,
        kAdaptiveOpticsAoa = 9,
        kSuperfluoMcd = 10,
        kPuppeteerVpm = 11,
        kDravelonMov = 12,
        kAscensionBrd = 13,
        kAutocadDxf = 14,
        k3dStudio3ds = 15,
        kQuarnObj = 16,
        kFileFormatCount = 17
    };
    // What is read; state i is native stream option i.
    enum EImportState : int {
        kImportAttributes = 0,
        kImportMaterials = 1,
        kImportTextures = 2,
        kImportLinks = 3,
        kImportShapes = 4,
        kImportGobos = 5,
        kImportAnimation = 6,
        kImportCharacters = 7,
        kImportGlobalSettings = 8,
        kImportPivots = 9,
        kImportNodeAnimation = 10,
        kImportStateCount = 11
    };
    // 0: the reader may parse the main section of a file that keeps no
    // summary; 1: only a kept summary will do.
    enum EStreamOptionsGeneration : int { kParseFile = 0, kSummaryOnly = 1 };

    explicit KVynImporter(KVynSdkManager& pManager);
    ~KVynImporter() override;

    // Closes the file; drops the take infos, scene info and render
    // resolution; every state on; version 0.0.0; empty message.
    void Reset();
    // Reset and the name; a name whose extension holds "vyn" (any case) is
    // opened at once.
    bool Initialize(char const* pFileName) override;

    // Errors: 6 no name, 8 a format index outside the table, the reader's
    // 0-3, else 7.
    bool FileOpen();
    void FileClose();
    bool IsFileOpen() const { return mReader != nullptr; }

    // The caller owns the options (see ReleaseImportOptions).
    KStreamOptions* GetImportOptions(EStreamOptionsGeneration pGeneration);
    KStreamOptions* GetImportOptions(IVynObject* pObject);
    void ReleaseImportOptions(KStreamOptions* pOptions);
    // The file's summary from native options; false when no native file is
    // open or nothing was written.
    bool UpdateImportOptions(KStreamOptions* pOptions);

    // Null options: the file's, or the importer's copies once fetched.
    // Errors: 9 wrong password, 10 null options for a non-native format,
    // else 7. A failed import leaves the scene cleared.
    bool Import(KVynScene& pScene, KStreamOptions* pOptions);
    // A scene nested in a file another reader has open.
    bool Import(KVynScene& pScene, KStreamOptions* pOptions, IVynObject* pObject);
    bool ImportNested(KVynScene& pScene, IVynObject& pObject, KStreamOptionsVyn::EOption const* pOff,
                      int pOffCount) override;

    // What the last Import mended or left out of the file (polygons
    // dropped, connections refused, animation left unmerged, damaged blocks
    // skipped), successful or not: one "Warning" entry per kind, its count
    // as the only detail. Empty after a clean read and after Initialize.
    KVynImportWarnings const& GetImportWarnings() const { return *mWarnings; }
    // The counts behind those warnings.
    KVynReadRepairs const& GetImportRepairs() const { return mRepairs; }
    // The resampled keys an import may spend on merging layers and time
    // warps whatever the file carries (KVynReadRepairs::kBudgetFloor unless
    // set); each key the file carries adds KVynReadRepairs::kBudgetPerKey.
    void SetResampleBudgetFloor(int64_t pKeys) { mRepairs.SetBudgetFloor(pKeys); }
    int64_t GetResampleBudgetFloor() const { return mRepairs.GetBudgetFloor(); }
    // An application's accumulator that receives the same entries, presented
    // as they arrive, at the end of each Import; null for none. Not owned:
    // it must outlive the importer or be taken back first.
    void SetUserNotification(KVynUserNotification* pNotification) { mUserNotification = pNotification; }
    KVynUserNotification* GetUserNotification() const { return mUserNotification; }

    // Copies between the importer and native options: take infos, current
    // take, password, states 0-10.
    void SetImportOptionsInfo(KStreamOptionsVyn* pOptions);
    void GetImportOptionsInfo(KStreamOptionsVyn* pOptions);

    // Used for enciphered or protected files; never printed or logged.
    void SetPassword(char const* pPassword);

    // States 0-10; others are ignored and read false.
    void SetState(EImportState pState, bool pValue);
    bool GetState(EImportState pState) const;
    void ResetConfiguration();

    // Versions 1 to 4 read as 5.0.0 (the version-5 layout reads them all).
    void GetFileVersion(int& pMajor, int& pMinor, int& pRevision) const;
    // False, the outputs untouched, when the file gave none.
    bool GetDefaultRenderResolution(KString& pCameraName, KString& pMode, double& pWidth, double& pHeight) const;

    // Nothing for a non-native format.
    int GetTakeCount();
    KVynTakeInfo* GetTakeInfo(int pIndex);
    char const* GetCurrentTakeName();
    KVynSceneInfo* GetSceneInfo();

    EFileFormat GetFileFormat() const { return mFileFormat; }
    // The reader is created by the next FileOpen.
    void SetFileFormat(EFileFormat pFormat) { mFileFormat = pFormat; }
    // "" for an index outside the table.
    static char const* GetFileFormatExtension(EFileFormat pFormat);
    static char const* GetFileFormatDescription(EFileFormat pFormat);
    static bool IsNativeFormat(int pFormat) { return pFormat >= kVynAscii && pFormat <= kVynEncrypted; }

    static char const* const sDescriptionTable[kFileFormatCount];
    static char const* const sExtensionTable[kFileFormatCount];

protected:
    // The reader of a format index; null outside the table. Tests put
    // their own readers here.
    virtual KVynReader* CreateReader(int pFormat);
    KVynReader* GetReader() const { return mReader; }

    // The manager that made an importer deletes it (DestroyKVynImporter, or its
    // own end); a caller's delete, a smart pointer's included, would free it
    // under the manager, so it does not compile. One made on the stack is
    // the caller's.
    static void* operator new(std::size_t pSize) { return ::operator new(pSize); }
    static void operator delete(void* pMemory) { ::operator delete(pMemory); }
    friend class KVynSdkManager;

private:
    // The native reader counts its repairs and spends its budget here, so
    // that nested reads of the same import share both.
    KVynReadRepairs& GetReadRepairs() override { return mRepairs; }
    void ClearWarnings();

    // The open reader as the native one, or null.
    KVynReaderVyn* GetNativeReader() const;
    bool FetchOptionsOnce();
    void ClearTakeInfo();
    void DestroySceneInfo();

    EFileFormat mFileFormat;
    KVynReader* mReader;  // owned; null while no file is open
    bool mOptionsFetched;
    KString mPassword;
    KArrayTemplate<KVynTakeInfo*> mTakeInfo;  // owned copies, in file order
    KVynSceneInfo* mSceneInfo;                 // owned, through the manager
    KString mCurrentTakeName;
    bool mStates[kImportStateCount];
    int32_t mMajorVersion;
    int32_t mMinorVersion;
    int32_t mRevisionVersion;
    bool mRenderResolutionPresent;
    KString mRenderCameraName;
    KString mRenderResolutionMode;
    double mRenderWidth;
    double mRenderHeight;
    KVynReadRepairs mRepairs;
    std::unique_ptr<KVynImportWarnings> mWarnings;  // never null
    KVynUserNotification* mUserNotification;       // not owned
};

}  // namespace vynsdk_400
