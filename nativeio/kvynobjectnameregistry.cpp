#include "nativeio/kvynobjectnameregistry.h"

#include <algorithm>

namespace vynsdk_400 {

void KVynObjectNameRegistry::Add(char const* pName, IKObject* pObject) {
    if (!pName) return;
    std::string lName(pName);
    mByName[lName].push_back(pObject);
    mByObject[pObject].push_back(std::move(lName));
    ++mCount;
}

IKObject* KVynObjectNameRegistry::Get(char const* pName) const {
    if (!pName) return nullptr;
    auto lFound = mByName.find(pName);
    return lFound == mByName.end() || lFound->second.empty() ? nullptr : lFound->second.front();
}

bool KVynObjectNameRegistry::Remove(char const* pName) {
    if (!pName) return false;
    auto lFound = mByName.find(pName);
    if (lFound == mByName.end() || lFound->second.empty()) return false;
    IKObject* lObject = lFound->second.front();
    lFound->second.erase(lFound->second.begin());
    if (lFound->second.empty()) mByName.erase(lFound);
    auto lNames = mByObject.find(lObject);
    if (lNames != mByObject.end()) {
        auto lName = std::find(lNames->second.begin(), lNames->second.end(), std::string(pName));
        if (lName != lNames->second.end()) lNames->second.erase(lName);
        if (lNames->second.empty()) mByObject.erase(lNames);
    }
    --mCount;
    return true;
}

int KVynObjectNameRegistry::RemoveObject(IKObject* pObject) {
    auto lNames = mByObject.find(pObject);
    if (lNames == mByObject.end()) return 0;
    int lRemoved = 0;
    for (std::string const& lName : lNames->second) {
        auto lFound = mByName.find(lName);
        if (lFound == mByName.end()) continue;
        std::vector<IKObject*>& lObjects = lFound->second;
        size_t lBefore = lObjects.size();
        lObjects.erase(std::remove(lObjects.begin(), lObjects.end(), pObject), lObjects.end());
        lRemoved += static_cast<int>(lBefore - lObjects.size());
        if (lObjects.empty()) mByName.erase(lFound);
    }
    mByObject.erase(lNames);
    mCount -= static_cast<size_t>(lRemoved);
    return lRemoved;
}

void KVynObjectNameRegistry::Clear() {
    mByName.clear();
    mByObject.clear();
    mCount = 0;
}

}  // namespace vynsdk_400
