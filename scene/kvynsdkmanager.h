// The factory and owner of every toolkit object of the scene model. For now
// it holds the name rule every scene object's name passes through.
#pragma once

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynSdkManager {
public:
    KVynSdkManager() {}
    virtual ~KVynSdkManager() {}

    // The name with everything up to and including its first "::" dropped,
    // "Name" when nothing is left, and a non-empty prefix put in front: a
    // name keeps at most the prefix it is given. Null texts count as empty.
    static KString PrefixName(char const* pPrefix, char const* pName);

private:
    KVynSdkManager(KVynSdkManager const&) = delete;
    KVynSdkManager& operator=(KVynSdkManager const&) = delete;
};

}  // namespace vynsdk_400
