// KVynGobo: the image a light projects, with where the projection shows.
// A plain, unanimated scene object.
#pragma once

#include "kernel/strings/kstring.h"
#include "scene/kvynobject.h"

namespace vynsdk_400 {

class KVynGobo : public KVynObject {
public:
    // The name is stored unchanged.
    KVynGobo(KVynSdkManager& pManager, char const* pName);
    ~KVynGobo() override;

    ENameSpace GetNameSpace() const override { return kNameSpaceVideo; }

    bool SetFileName(char const* pName);
    char const* GetFileName() const { return mFileName.ToChars(); }
    void SetGroundProjection(bool pOn) { mGroundProjection = pOn; }
    bool GetGroundProjection() const { return mGroundProjection; }
    void SetVolumetricProjection(bool pOn) { mVolumetricProjection = pOn; }
    bool GetVolumetricProjection() const { return mVolumetricProjection; }
    void SetFrontVolumetricProjection(bool pOn) { mFrontVolumetricProjection = pOn; }
    bool GetFrontVolumetricProjection() const { return mFrontVolumetricProjection; }

    // File and flags; names take no part.
    bool operator==(KVynGobo const& pOther) const;

private:
    KVynGobo(KVynGobo const&) = delete;
    KVynGobo& operator=(KVynGobo const&) = delete;

    KString mFileName;
    bool mGroundProjection;
    bool mVolumetricProjection;
    bool mFrontVolumetricProjection;
};

}  // namespace vynsdk_400
