// KRenamingStrategy3DS: short unique names for 3DS files, whose object names
// hold 10 characters and material names 15. A name loses its namespace
// prefix (up to the first "::"); one that fits and was not seen is written
// unchanged, a longer one is cut to the limit, and a name seen before gives
// up the characters its counter needs.
//
// Every name handed out is recorded, so a later name equal to one made with
// a counter is a clash too; the counter runs until the name is unseen, and
// the stem gives up characters so that stem and counter stay within the
// limit ("Box", "Box", "Box1" give "Box", "Box1", "Box11").
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "kernel/strings/krenamingstrategy.h"

namespace vynsdk_400 {

class KRenamingStrategy3DS : public KNumberRenamingStrategy {
public:
    // The limit of an object name.
    static constexpr int kObjectNameLimit = 10;
    // The limit of a material name.
    static constexpr int kMaterialNameLimit = 15;

    KRenamingStrategy3DS();
    ~KRenamingStrategy3DS() override;

    // Forgets every name seen.
    void Clear() override;
    // Rename(pName, 10).
    bool Rename(KName& pName) override;
    // A new strategy with nothing seen; the caller owns it.
    KRenamingStrategy* Clone() override;

    // Shortens the current name for a name of at most pLimit characters
    // (a limit below 3 cuts nothing and bounds nothing). True when it
    // clashed with a name seen before and received a counter.
    bool Rename(KName& pName, int pLimit);

    // Whether a name was handed out (or recorded) before.
    bool IsSeen(char const* pText) const;

    // The text after the first "::", moved to the start of the same buffer;
    // a text without one stays. Always true.
    bool RemovePWPrefix(char*& pText);
    // Cuts pText to pLength characters in place. Always true.
    bool ReduceName(char*& pText, int pLength);

private:
    KRenamingStrategy3DS(KRenamingStrategy3DS const&) = delete;
    KRenamingStrategy3DS& operator=(KRenamingStrategy3DS const&) = delete;

    // Each name handed out, with the counter of the later names that came
    // to the same text.
    std::unordered_map<std::string, int64_t> mSeen;
};

}  // namespace vynsdk_400
