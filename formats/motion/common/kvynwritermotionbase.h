// KVynWriterMotionBase: the writer shared by the marker-trajectory formats.
// It takes the selected nodes below the export root (optical reference
// roots left out), samples their global positions frame by frame from the
// options' start and rate and hands them to the subclass's file object.
#pragma once

#include "formats/motion/common/ivynfilemotionbase.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"
#include "nativeio/kvynwriter.h"

namespace vynsdk_400 {

class KVynNode;
class KVynScene;

class KVynWriterMotionBase : public KVynWriter {
public:
    explicit KVynWriterMotionBase(KVynSdkManager& pManager);
    // Closes an open file first.
    ~KVynWriterMotionBase() override;

    // Closes a file object already held, then creates pName through
    // CreateFileObject; error 1 "Cannot open file "<name>" for writing."
    // when that gives null.
    bool FileCreate(char const* pName) override;
    // Error 1 when no file is open.
    bool FileClose() override;
    bool IsFileOpen() override;
    // Fresh options with the subclass's defaults; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // Error 3 when the file object reports a failed write.
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    // Depth first, parent before children: every selected node without an
    // optical reference attribute.
    void FillNodeArray(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pNode);
    // A new string per node: its ExportName. The caller deletes the strings.
    void FillNameArray(KArrayTemplate<KString*>& pNames, KArrayTemplate<KVynNode*>& pNodes);
    // The name a node is written under: by default after the last ':'.
    virtual KString ExportName(KVynNode* pNode);
    // Appends each node's global translation for state id 1 (w = 0).
    void FillTranslationArray(KArrayTemplate<KVynVector4>& pPoints, KArrayTemplate<KVynNode*>& pNodes);
    // Sets point i to node i's global translation for state id 1; w is 1
    // where the occlusion curve reads above 0.5 at pTime, unless
    // pGapsAsValid.
    void UpdateTranslationArray(KArrayTemplate<KVynVector4>& pPoints, KArrayTemplate<KVynNode*>& pNodes, KTime& pTime,
                                bool pGapsAsValid);

    // ---- For the subclass
    // The created file object, or null when the file cannot be created.
    virtual IVynFileMotionBase* CreateFileObject(char* pPath) = 0;
    // Writes the format's defaults into fresh options.
    virtual void SetWriteOptions(KStreamOptionsMotion* pOptions) = 0;

    KString const& GetDescription() const { return mDescription; }

protected:
    IVynFileMotionBase* mFileObject;  // owned
    KString mDescription;             // "... File Exporter", set by the subclass
};

}  // namespace vynsdk_400
