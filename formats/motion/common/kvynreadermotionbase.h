// KVynReaderMotionBase: the reader shared by the marker-trajectory formats.
// It drives the subclass's file object (header, names, one set of points per
// frame, footer) and turns every point column into an animated optical
// marker node under one root node, in a new take named after the file.
//
// Keys are set while the frames stream in: only the previous frame is held
// (for the last-valid-position option), never the whole take. A read that
// fails leaves the scene as it was: the nodes built for it are destroyed and
// no take is added.
#pragma once

#include "formats/motion/common/ivynfilemotionbase.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"
#include "nativeio/kvynreader.h"

namespace vynsdk_400 {

class KVynNode;
class KVynScene;

class KVynReaderMotionBase : public KVynReader {
public:
    // Point columns beyond the named markers get "*Unnamed_<n>" nodes, at
    // most this many; points further right are dropped with a warning.
    static constexpr int kMaxSurplusColumns = 1024;
    // More markers than any capture system records: a header claiming more
    // is refused as corrupt rather than built.
    static constexpr int kMaxMarkerCount = 65536;

    explicit KVynReaderMotionBase(KVynSdkManager& pManager);
    // Closes an open file first.
    ~KVynReaderMotionBase() override;

    // Closes an open file, then opens pName through CreateFileObject; error
    // 3 when that gives null.
    bool FileOpen(char const* pName) override;
    // Error 3 when no file is open.
    bool FileClose() override;
    bool IsFileOpen() override;
    // Options filled from the file's header (start, frame count, rate) and
    // the subclass's defaults; the caller owns them. Null with error 3 (no
    // file) or 0 (header unreadable).
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    // Appends pCount new empty strings; the caller deletes them.
    void CreateNameArray(KArrayTemplate<KString*>& pNames, int pCount);
    // One optical marker node per name, then pExtra nodes "*Unnamed_<n>"
    // numbered on from names.count + 1. The nodes are not in any scene.
    void CreateNodeArray(KArrayTemplate<KVynNode*>& pNodes, KArrayTemplate<KString*>& pNames, int pExtra);
    // Keys every node from frames held whole: frame f at pStart + f *
    // pPeriod, point i of frame f scaled in place by pScale, a missing point
    // keyed at 0 and occluded. pFrames holds pFrameCount arrays.
    void CreateAnimation(KStreamOptionsMotion* pOptions, KArrayTemplate<KVynNode*>& pNodes, KString& pTakeName,
                         KArrayTemplate<KVynVector4>** pFrames, double pScale, KTime pStart, KTime pPeriod,
                         int pFrameCount);
    // Puts the nodes under a new root "<format>:optical" (option 4) or
    // "<format>:reference" and the root under the scene's root, unless two
    // nodes share a name: then the error message goes to the options' second
    // message callback, the root is destroyed (the nodes stay, detached) and
    // the result is false.
    bool InsertNodeArrayInScene(KStreamOptionsMotion* pOptions, KVynScene& pScene, KArrayTemplate<KVynNode*>& pNodes);
    // An occluded point (w exactly 1) takes x, y, z of the same point of the
    // previous frame when that frame has it.
    void UpdateOccludedAnimationData(KArrayTemplate<KVynVector4>& pCurrent, KArrayTemplate<KVynVector4>& pPrevious);
    // Deletes the first pCount arrays (null entries skipped), then pFrames.
    void DestroySamples(KArrayTemplate<KVynVector4>** pFrames, int pCount);

    // ---- For the subclass
    // The opened file object, or null when the file cannot be opened.
    virtual IVynFileMotionBase* CreateFileObject(char* pPath) = 0;
    // Writes the format's defaults into fresh options.
    virtual void SetReadOptions(KStreamOptionsMotion* pOptions) = 0;

    KString const& GetFileName() const { return mFileName; }
    KString const& GetDescription() const { return mDescription; }
    KString const& GetFormatName() const { return mFormatName; }

protected:
    IVynFileMotionBase* mFileObject;  // owned
    KString mFileName;
    KString mDescription;  // "... File Importer", set by the subclass
    KString mFormatName;   // "TRC", "C3D", ...: prefix of the root's name

private:
    struct KStreamState;
    bool ReadFrames(KStreamOptionsMotion& pOptions, KStreamState& pState, int pMarkerCount, int pFrameCount,
                    KTime pStart, KTime pPeriod, double pScale);
    void DestroyNodes(KArrayTemplate<KVynNode*>& pNodes);
    static void DeleteNames(KArrayTemplate<KString*>& pNames);
};

}  // namespace vynsdk_400
