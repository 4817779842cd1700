#include "formats/geometry/3ds/krenamingstrategy3ds.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "kernel/strings/kname.h"

namespace vynsdk_400 {

KRenamingStrategy3DS::KRenamingStrategy3DS() {}

KRenamingStrategy3DS::~KRenamingStrategy3DS() { mSeen.clear(); }

void KRenamingStrategy3DS::Clear() { mSeen.clear(); }

bool KRenamingStrategy3DS::Rename(KName& pName) { return Rename(pName, kObjectNameLimit); }

KRenamingStrategy* KRenamingStrategy3DS::Clone() { return new KRenamingStrategy3DS(); }

bool KRenamingStrategy3DS::IsSeen(char const* pText) const { return mSeen.count(pText ? pText : "") != 0; }

bool KRenamingStrategy3DS::RemovePWPrefix(char*& pText) {
    if (!pText) return true;
    char const* lCut = std::strstr(pText, "::");
    if (lCut) std::memmove(pText, lCut + 2, std::strlen(lCut + 2) + 1);
    return true;
}

bool KRenamingStrategy3DS::ReduceName(char*& pText, int pLength) {
    if (!pText || pLength < 0) return true;
    if (std::strlen(pText) > static_cast<size_t>(pLength)) pText[pLength] = '\0';
    return true;
}

bool KRenamingStrategy3DS::Rename(KName& pName, int pLimit) {
    char const* lCurrent = pName.GetCurrentName();
    std::vector<char> lBuffer(lCurrent, lCurrent + std::strlen(lCurrent) + 1);
    char* lText = lBuffer.data();
    RemovePWPrefix(lText);
    // A name that fits is kept whole, a longer one keeps what the limit
    // holds. A limit below 3 leaves no room for a counter: such names are
    // neither cut nor bounded.
    bool const lBounded = pLimit >= 3;
    if (lBounded) ReduceName(lText, pLimit);
    std::string const lStem(lText);

    auto lFound = mSeen.find(lStem);
    if (lFound == mSeen.end()) {
        mSeen.emplace(lStem, 0);
        if (lStem != pName.GetCurrentName()) pName.SetCurrentName(lStem.c_str());
        return false;
    }

    // The counter of the stem runs on until stem and counter name nothing
    // handed out before; each try passes a recorded name, so the search
    // ends and costs no more than the names recorded.
    std::string lCandidate;
    for (;;) {
        int64_t const lCounter = ++lFound->second;
        char lDigits[24];
        int const lDigitCount = std::snprintf(lDigits, sizeof(lDigits), "%lld", static_cast<long long>(lCounter));
        size_t lKeep = lStem.size();
        if (lBounded) {
            size_t const lRoom =
                static_cast<size_t>(pLimit) > static_cast<size_t>(lDigitCount) ? pLimit - lDigitCount : 0;
            if (lKeep > lRoom) lKeep = lRoom;
        }
        lCandidate.assign(lStem, 0, lKeep);
        lCandidate.append(lDigits, static_cast<size_t>(lDigitCount));
        if (!mSeen.count(lCandidate)) break;
    }
    mSeen.emplace(lCandidate, 0);
    pName.SetCurrentName(lCandidate.c_str());
    return true;
}

}  // namespace vynsdk_400
