// KStreamOptionsVyn: what passes between a front and a native reader or
// writer besides the scene: which kinds of content to read or write, the
// file's takes and the take to load, the file's scene information, content
// counts, the password and the template flag.
//
// The take infos are owned and copied with the options. The scene info is
// not: it belongs to whoever pointed the options at it (the SDK manager for a
// reader's options), and copies share it; options never destroy one.
// The password is held for the reader's check and the writer's file only:
// nothing here prints or logs it.
#pragma once

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "object/kstreamoptions.h"

namespace vynsdk_400 {

class KVynSceneInfo;
class KVynTakeInfo;

class KStreamOptionsVyn : public KStreamOptions {
    KCLASSID_DECLARE(KStreamOptionsVyn)

public:
    enum EOption : int {
        kAttributes = 0,
        kMaterials = 1,
        kTextures = 2,
        kLinks = 3,
        kShapes = 4,
        kGobos = 5,
        kAnimation = 6,
        kCharacters = 7,
        kGlobalSettings = 8,
        kPivots = 9,
        kNodeAnimation = 10,
        kEmbedMedia = 11,
        kOptionCount = 12
    };
    enum EContentCount : int {
        kModelCount = 0,
        kDeviceCount = 1,
        kCharacterCount = 2,
        kActorCount = 3,
        kConstraintCount = 4,
        kMediaCount = 5,
        kContentCountCount = 6
    };

    KStreamOptionsVyn();
    ~KStreamOptionsVyn() override;

    // True for this class, KStreamOptions, KObject and KPlug.
    bool Is(int pClassId) const override;
    // Callbacks back to the empty defaults; no takes, no scene info, no
    // password; counts 0; every option on but node animation and embedded
    // media.
    void Reset() override;
    // Callbacks, copies of the take infos, the shared scene info, the take
    // name, password, flags, counts and options.
    KStreamOptionsVyn& operator=(KStreamOptionsVyn const& pOther);

    // Indexes outside the table are ignored (and read false or 0).
    void SetOption(EOption pOption, bool pValue);
    bool GetOption(EOption pOption) const;
    void SetContentCount(EContentCount pCount, int pValue);
    int GetContentCount(EContentCount pCount) const;

    // Read and set directly by the fronts, readers and writers.
    KArrayTemplate<KVynTakeInfo*> mTakeInfo;  // owned, in file order
    KString mCurrentTakeName;
    KVynSceneInfo* mSceneInfo;  // not owned, shared by copies
    bool mPasswordEnable;
    KString mPassword;
    bool mTemplate;

private:
    KStreamOptionsVyn(KStreamOptionsVyn const&) = delete;
    void ClearTakeInfo();
    void ClearPassword();

    bool mOptions[kOptionCount];
    int32_t mContentCounts[kContentCountCount];
};

// A new object; the caller releases it with Destroy.
KStreamOptionsVyn* KStreamOptionsVynCreate();

}  // namespace vynsdk_400
