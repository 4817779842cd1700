/*
 * Makes repeated names distinct by looking up each current name in a map of those seen and
 * appending that name's counter.
 */
#include "kernel/strings/krenamingstrategy.h"

#include <cstdio>

KNumberRenamingStrategy::KNumberRenamingStrategy() {}

KNumberRenamingStrategy::~KNumberRenamingStrategy() {
    Clear();
}

void KNumberRenamingStrategy::Clear() {
    mNamesSeen.clear();
}

bool KNumberRenamingStrategy::Rename(KName& pName) {
    KString lCurrent(pName.GetCurrentName());
    std::string lKey(lCurrent.ToChars(), lCurrent.GetLen());
    // emplace inserts just when the key is absent: the first "Box" enters with 0 and is kept, the
    // second raises it to 1.
    auto lInsert = mNamesSeen.emplace(lKey, 0u);
    if (lInsert.second) return false;
    uint32_t& lCounter = lInsert.first->second;
    ++lCounter;
    char lDigits[16];
    std::snprintf(lDigits, sizeof(lDigits), "%u", static_cast<unsigned int>(lCounter));
    pName.SetCurrentName((lKey + lDigits).c_str());
    return true;
}

KRenamingStrategy* KNumberRenamingStrategy::Clone() {
    return new KNumberRenamingStrategy();
}
