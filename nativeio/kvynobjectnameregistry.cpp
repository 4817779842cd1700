#include "nativeio/kvynobjectnameregistry.h"

#include <algorithm>

namespace vynsdk_400 {

template <class T>
size_t KVynObjectNameRegistry::List<T>::RemoveAll(T pItem) {
    size_t lRemoved = 0;
    size_t const lBefore = mRest.size();
    mRest.erase(std::remove(mRest.begin(), mRest.end(), pItem), mRest.end());
    lRemoved += lBefore - mRest.size();
    while (mFirst && mFirst == pItem) {
        PopFront();
        ++lRemoved;
    }
    return lRemoved;
}

template <class T>
void KVynObjectNameRegistry::List<T>::RemoveOne(T pItem) {
    if (mFirst == pItem) {
        PopFront();
        return;
    }
    auto lFound = std::find(mRest.begin(), mRest.end(), pItem);
    if (lFound != mRest.end()) mRest.erase(lFound);
}

void KVynObjectNameRegistry::Add(char const* pName, IKObject* pObject) {
    if (!pName) return;
    // Null objects are not kept: a look-up could not tell them from absence.
    if (!pObject) return;
    auto lNode = mByName.try_emplace(pName).first;
    lNode->second.Add(pObject);
    mByObject[pObject].Add(&lNode->first);
    ++mCount;
}

IKObject* KVynObjectNameRegistry::Get(char const* pName) const {
    if (!pName) return nullptr;
    // Looked up through a kept key: a name longer than a short string's
    // room would cost an allocation at every look-up.
    mKey.assign(pName);
    auto lFound = mByName.find(mKey);
    return lFound == mByName.end() ? nullptr : lFound->second.Front();
}

bool KVynObjectNameRegistry::Remove(char const* pName) {
    if (!pName) return false;
    auto lFound = mByName.find(pName);
    if (lFound == mByName.end()) return false;
    IKObject* lObject = lFound->second.Front();
    lFound->second.PopFront();
    if (List<std::string const*>* lNames = mByObject.Find(lObject)) {
        lNames->RemoveOne(&lFound->first);
        if (lNames->Empty()) mByObject.Erase(lObject);
    }
    if (lFound->second.Empty()) mByName.erase(lFound);
    --mCount;
    return true;
}

int KVynObjectNameRegistry::RemoveObject(IKObject* pObject) {
    std::vector<std::string const*> const lKeys = TakeNamesOf(pObject);
    size_t lRemoved = 0;
    for (std::string const* lKey : lKeys) {
        auto lFound = mByName.find(*lKey);
        if (lFound == mByName.end()) continue;
        lRemoved += lFound->second.RemoveAll(pObject);
        if (lFound->second.Empty()) mByName.erase(lFound);
    }
    mCount -= lRemoved;
    return static_cast<int>(lRemoved);
}

int KVynObjectNameRegistry::ReplaceObject(IKObject* pOld, IKObject* pNew) {
    if (!pOld || !pNew || pOld == pNew) return 0;
    std::vector<std::string const*> const lKeys = TakeNamesOf(pOld);
    if (lKeys.empty()) return 0;
    List<std::string const*>& lNewNames = mByObject[pNew];
    size_t lReplaced = 0;
    for (std::string const* lKey : lKeys) {
        auto lFound = mByName.find(*lKey);
        if (lFound == mByName.end()) continue;
        List<IKObject*>& lObjects = lFound->second;
        auto lReplace = [&](IKObject*& pEntry) {
            if (pEntry != pOld) return;
            pEntry = pNew;
            lNewNames.Add(&lFound->first);
            ++lReplaced;
        };
        lReplace(lObjects.mFirst);
        for (IKObject*& lEntry : lObjects.mRest) lReplace(lEntry);
    }
    if (lNewNames.Empty()) mByObject.Erase(pNew);
    return static_cast<int>(lReplaced);
}

std::vector<std::string const*> KVynObjectNameRegistry::TakeNamesOf(IKObject* pObject) {
    std::vector<std::string const*> lKeys;
    List<std::string const*> const* lNames = mByObject.Find(pObject);
    if (!lNames) return lKeys;
    lKeys.push_back(lNames->mFirst);
    lKeys.insert(lKeys.end(), lNames->mRest.begin(), lNames->mRest.end());
    mByObject.Erase(pObject);
    // An object registered twice under one name has that key twice.
    std::sort(lKeys.begin(), lKeys.end());
    lKeys.erase(std::unique(lKeys.begin(), lKeys.end()), lKeys.end());
    return lKeys;
}

void KVynObjectNameRegistry::Clear() {
    mByObject.Clear();
    mByName.clear();
    mCount = 0;
}

}  // namespace vynsdk_400
