// KVynCameraSwitcher: the attribute of the scene's "Camera Switcher" node.
// It lists the cameras it switches between; the channel "Camera Index" of
// every take picks the active one.
#pragma once

#include <cstdint>

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "scene/kvynnodeattribute.h"

namespace vynsdk_400 {

class KVynCameraSwitcher : public KVynNodeAttribute {
public:
    explicit KVynCameraSwitcher(KVynSdkManager& pManager);
    ~KVynCameraSwitcher() override;

    EAttributeType GetAttributeType() const override { return eCameraSwitcher; }
    bool AddChannels(KVynTakeNode* pTakeNode) override;
    bool RemoveChannels(KVynTakeNode* pTakeNode) override;

    // The default value of "Camera Index" in the node's default take,
    // truncated toward zero. Detached: nothing set, 0 read.
    void SetDefaultCameraIndex(int pIndex);
    int GetDefaultCameraIndex() const;

    void AddCameraName(char const* pName);
    int GetCameraNameCount() const { return mCameraNames.GetCount(); }
    // Null when out of range.
    char const* GetCameraName(int pIndex) const;
    void ClearCameraNames();

    // Copies nothing: names and channel stay.
    KVynCameraSwitcher& operator=(KVynCameraSwitcher&) { return *this; }

private:
    KVynCameraSwitcher(KVynCameraSwitcher const&) = delete;

    KArrayTemplate<KString*> mCameraNames;
};

}  // namespace vynsdk_400
