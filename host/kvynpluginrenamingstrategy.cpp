/*
 * Makes names unique towards the file with markers that can be undone, and on the way back strips
 * the markers and restores the letter case. Rename picks the road from the mode. RenameToVYN looks
 * a name up in a table that ignores letter case, builds a marker on the spelling it clashes with
 * and records the result, so what a name becomes depends on the names given before it.
 * RenameFromVYN uses no table and works from the name's text alone, so it can run in another
 * object or session.
 */
#include "host/kvynpluginrenamingstrategy.h"

#include <cstdio>
#include <cstring>

namespace vynsdk_400 {

namespace {

// Both roads share these texts. ReadMask searches from the start of the case marker, so that
// marker must contain neither "ul" nor "lu".
char const kDuplicateMarker[] = "_ncl1_";
char const kCaseMarker[] = "_ncl2_";
// The width of the uint64_t masks; a shift by this much or more is undefined, so both roads check
// against it first.
int const kMaskBits = 64;

// Letter case by ASCII only, as the file's readers fold it.
bool IsUpper(char pChar) { return pChar >= 'A' && pChar <= 'Z'; }
bool IsLower(char pChar) { return pChar >= 'a' && pChar <= 'z'; }
char ToLower(char pChar) { return IsUpper(pChar) ? static_cast<char>(pChar - 'A' + 'a') : pChar; }
char ToUpper(char pChar) { return IsLower(pChar) ? static_cast<char>(pChar - 'a' + 'A') : pChar; }
bool IsDigit(char pChar) { return pChar >= '0' && pChar <= '9'; }
bool IsAlphaNum(char pChar) { return IsUpper(pChar) || IsLower(pChar) || IsDigit(pChar); }

// Where mask positions start: after the class prefix ("Model::"), if any.
unsigned int MaskOrigin(KString const& pText) {
    // "Model::arm" gives 5 + 2 = 7, which makes the "a" bit 0.
    int const lPrefix = pText.Find("::");
    return lPrefix < 0 ? 0u : static_cast<unsigned int>(lPrefix) + 2;
}

KString Decimal(uint64_t pValue) {
    // Room for the 20 digits of the largest 64-bit value and the terminator.
    char lDigits[24];
    snprintf(lDigits, sizeof lDigits, "%llu", static_cast<unsigned long long>(pValue));
    return KString(lDigits);
}

// The case-clash name of pText against the earlier pFirst (equal but for
// letter case); false when a difference lies past what the masks hold.
bool CaseClashName(KString const& pFirst, KString const& pText, KString& pName) {
    // Example: "Model::arM" against the earlier "Model::Arm" differs at bit 0 (upper-case in the
    // first) and bit 2 (lower-case in the first), so the name becomes "Model::Arm_ncl2_ul1lu4".
    unsigned int const lOrigin = MaskOrigin(pFirst);
    unsigned int const lLength = pFirst.GetLen() < pText.GetLen() ? pFirst.GetLen() : pText.GetLen();
    char const* lFirst = pFirst.ToChars();
    char const* lText = pText.ToChars();
    uint64_t lUpper = 0;
    uint64_t lLower = 0;
    for (unsigned int k = lOrigin; k < lLength; ++k) {
        if (lFirst[k] == lText[k]) continue;
        unsigned int const lBit = k - lOrigin;
        if (lBit >= static_cast<unsigned int>(kMaskBits)) return false;
        // The texts differ in letter case alone, so an upper-case letter here means a lower-case
        // one in pText, and the other way round.
        if (IsUpper(lFirst[k])) lUpper |= uint64_t(1) << lBit;
        else lLower |= uint64_t(1) << lBit;
    }
    pName = pFirst + kCaseMarker;
    if (lUpper) pName += KString("ul") + Decimal(lUpper);
    if (lLower) pName += KString("lu") + Decimal(lLower);
    return true;
}

// The number after the first pKey in pTail, read from its leading digits;
// 0 without the key or digits, and for a number past 64 bits (no marker
// this strategy writes holds one).
uint64_t ReadMask(std::string const& pTail, char const* pKey) {
    size_t lAt = pTail.find(pKey);
    if (lAt == std::string::npos) return 0;
    uint64_t lValue = 0;
    for (size_t i = lAt + strlen(pKey); i < pTail.size() && IsDigit(pTail[i]); ++i) {
        uint64_t const lDigit = static_cast<uint64_t>(pTail[i] - '0');
        // Tests before multiplying, so the value cannot wrap: 18446744073709551615 is still read,
        // while the same digits ending in 6 give 0.
        if (lValue > (UINT64_MAX - lDigit) / 10) return 0;
        lValue = lValue * 10 + lDigit;
    }
    return lValue;
}

}  // namespace

KVynPluginRenamingStrategy::KVynPluginRenamingStrategy(EMode pMode, bool pParenthesis)
    : mMode(pMode), mClashType(kBothClashes), mParenthesis(pParenthesis), mSpellingCount(0) {}

KVynPluginRenamingStrategy::~KVynPluginRenamingStrategy() {}

// What the groups hold and which spelling decides depend on the type, so names recorded under one
// type cannot serve another. The use counts go with them, and numbering starts again at 1.
void KVynPluginRenamingStrategy::SetClashSoverType(EClashType pType) {
    if (pType != mClashType) {
        mGroups.clear();
        mSpellingCount = 0;
    }
    mClashType = pType;
}

void KVynPluginRenamingStrategy::Clear() {}

bool KVynPluginRenamingStrategy::Rename(KName& pName) {
    return mMode != kToVyn ? RenameFromVYN(pName) : RenameToVYN(pName);
}

// Nothing here keeps the new object, so it is the caller's to delete.
KRenamingStrategy* KVynPluginRenamingStrategy::Clone() {
    return CloneSettingsInto(new KVynPluginRenamingStrategy(mMode, mParenthesis));
}

// Lets a derived class build its own type and share this step. The mode and the flag come through
// the constructor, so the clash type is the one setting left to copy.
KVynPluginRenamingStrategy* KVynPluginRenamingStrategy::CloneSettingsInto(KVynPluginRenamingStrategy* pClone) const {
    pClone->mClashType = mClashType;
    return pClone;
}

// Must fold letters exactly as FoldedEqual does; otherwise names that compare equal could hash
// apart and a clash would be missed.
size_t KVynPluginRenamingStrategy::FoldedHash::operator()(KString const& pText) const {
    // FNV-1a over the lower-cased bytes.
    uint64_t lHash = 14695981039346656037ull;
    char const* lText = pText.ToChars();
    for (unsigned int i = 0; i < pText.GetLen(); ++i) {
        lHash ^= static_cast<unsigned char>(ToLower(lText[i]));
        lHash *= 1099511628211ull;
    }
    // Mixes the upper half in, so it still counts where size_t has 32 bits.
    return static_cast<size_t>(lHash ^ (lHash >> 32));
}

bool KVynPluginRenamingStrategy::FoldedEqual::operator()(KString const& pA, KString const& pB) const {
    if (pA.GetLen() != pB.GetLen()) return false;
    char const* lA = pA.ToChars();
    char const* lB = pB.ToChars();
    for (unsigned int i = 0; i < pA.GetLen(); ++i) {
        if (ToLower(lA[i]) != ToLower(lB[i])) return false;
    }
    return true;
}

size_t KVynPluginRenamingStrategy::ExactHash::operator()(KString const& pText) const {
    uint64_t lHash = 14695981039346656037ull;
    char const* lText = pText.ToChars();
    for (unsigned int i = 0; i < pText.GetLen(); ++i) {
        lHash ^= static_cast<unsigned char>(lText[i]);
        lHash *= 1099511628211ull;
    }
    return static_cast<size_t>(lHash ^ (lHash >> 32));
}

// Entries of an unordered_map keep their address when it grows, so the pointer holds until
// SetClashSoverType clears the table.
KVynPluginRenamingStrategy::Groups::value_type* KVynPluginRenamingStrategy::FindGroup(KString const& pText) {
    auto lGroup = mGroups.find(pText);
    return lGroup == mGroups.end() ? nullptr : &*lGroup;
}

KVynPluginRenamingStrategy::Match KVynPluginRenamingStrategy::FindSpelling(Groups::value_type& pGroup,
                                                                           KString const& pText) {
    // Looks in the order in which Remember fills the places. The count returned points into the
    // group, so raising it lasts beyond the call; both pointers stay null when the spelling is
    // unknown.
    Match lMatch;
    Group& lGroup = pGroup.second;
    if (pGroup.first == pText) {
        lMatch.mText = &pGroup.first;
        lMatch.mUseCount = &lGroup.mFirstUseCount;
    } else if (lGroup.mOther && lGroup.mOther->mText == pText) {
        lMatch.mText = &lGroup.mOther->mText;
        lMatch.mUseCount = &lGroup.mOther->mUseCount;
    } else if (lGroup.mMore) {
        auto lMore = lGroup.mMore->find(pText);
        if (lMore != lGroup.mMore->end()) {
            lMatch.mText = &lMore->first;
            lMatch.mUseCount = &lMore->second;
        }
    }
    return lMatch;
}

bool KVynPluginRenamingStrategy::IsTaken(KString const& pText) {
    Groups::value_type* lGroup = FindGroup(pText);
    if (lGroup == nullptr) return false;
    // Duplicates only: names differing in case may stand side by side.
    return mClashType != kDuplicateClashes || FindSpelling(*lGroup, pText).mText != nullptr;
}

// Under the duplicates-only type, "arm", "Arm" and "ARM" land in the key, mOther and mMore in
// turn. A spelling already held returns early and is not counted again.
void KVynPluginRenamingStrategy::Remember(KString const& pText) {
    auto lInserted = mGroups.emplace(pText, Group());
    if (!lInserted.second) {
        Groups::value_type& lEntry = *lInserted.first;
        Group& lGroup = lEntry.second;
        if (FindSpelling(lEntry, pText).mText != nullptr) return;
        if (!lGroup.mOther) {
            lGroup.mOther.reset(new Spelling);
            lGroup.mOther->mText = pText;
        } else {
            if (!lGroup.mMore) lGroup.mMore.reset(new Spellings);
            lGroup.mMore->emplace(pText, 0);
        }
    }
    ++mSpellingCount;
}

// The counter lives in the table, so the next repeat goes on from where this one stopped. With
// "arm" and "arm_ncl1_1" both seen, another "arm" finds 1 taken and becomes "arm_ncl1_2". The name
// is not recorded here; the caller must do so before asking for another.
KString KVynPluginRenamingStrategy::NextDuplicateName(KString const& pBase, int64_t& pUseCount) {
    // Each count is tried once per counter: the skips are bounded by the
    // names seen, so a pass stays linear.
    for (;;) {
        ++pUseCount;
        KString lName = pBase + kDuplicateMarker + Decimal(static_cast<uint64_t>(pUseCount));
        if (!IsTaken(lName)) return lName;
    }
}

bool KVynPluginRenamingStrategy::RenameToVYN(KName& pName) {
    KString const lText(pName.GetCurrentName());
    Match lMatch;
    bool lCaseClash = false;
    if (Groups::value_type* lEntry = FindGroup(lText)) {
        // Of the names equal without regard to case, in the order seen, the
        // first one the type solves against decides.
        Group& lGroup = lEntry->second;
        switch (mClashType) {
            case kDuplicateClashes: lMatch = FindSpelling(*lEntry, lText); break;
            // An exact repeat of the first spelling finds no match here and passes unchanged.
            case kCaseClashes:
                if (lEntry->first != lText) {
                    lMatch.mText = &lEntry->first;
                    lMatch.mUseCount = &lGroup.mFirstUseCount;
                } else if (lGroup.mOther) {
                    lMatch.mText = &lGroup.mOther->mText;
                    lMatch.mUseCount = &lGroup.mOther->mUseCount;
                }
                lCaseClash = lMatch.mText != nullptr;
                break;
            default:
                // Both kinds of clash are marked against the group's first spelling; whether the
                // text equals it exactly decides which marker is used.
                lMatch.mText = &lEntry->first;
                lMatch.mUseCount = &lGroup.mFirstUseCount;
                lCaseClash = lEntry->first != lText;
                break;
        }
    }
    if (lMatch.mText == nullptr) {
        Remember(lText);
        return false;
    }
    KString lName;
    // The order of the tests matters: lName is filled by CaseClashName before the second branch
    // looks it up. Given "Arm", "arm", "arm", the second becomes "Arm_ncl2_ul1"; the third builds
    // the same name, finds it taken and becomes "Arm_ncl2_ul1_ncl1_1", which still leads back to
    // "arm".
    if (!lCaseClash || !CaseClashName(*lMatch.mText, lText, lName)) {
        lName = NextDuplicateName(*lMatch.mText, *lMatch.mUseCount);
    } else if (Groups::value_type* lTaken = FindGroup(lName)) {
        lName = NextDuplicateName(lName, lTaken->second.mFirstUseCount);
    }
    pName.SetCurrentName(lName);
    // The marked name is recorded as well, so a later name that reads the same is found in the
    // table.
    Remember(lName);
    return true;
}

bool KVynPluginRenamingStrategy::RenameFromVYN(KName& pName) {
    std::string lText = pName.GetCurrentName();
    bool lResult = false;

    size_t lClose = std::string::npos;
    // Starts true because the marker road makes no digit check: whatever follows "_ncl1_" is cut
    // with it.
    bool lDigits = true;
    size_t lCut = lText.find(kDuplicateMarker);
    if (lCut == std::string::npos) {
        lCut = lText.rfind('(');
        lClose = lText.rfind(')');
        if (lCut != std::string::npos && lClose != std::string::npos && lCut < lClose) {
            for (size_t i = lCut + 1; i < lClose; ++i) {
                if (!IsDigit(lText[i])) lDigits = false;
            }
        }
    }
    if (lDigits && lCut != std::string::npos && lCut > 0) {
        // The short name is only parked in the initial name; without a case marker the exchange
        // below makes it current. "arm_ncl1_2" ends with "arm" as current and the full text as
        // initial.
        pName.SetInitialName(lText.substr(0, lCut).c_str());
        if (mParenthesis) {
            // With the flag set, "arm(2)" leaves "arm_2_" as the initial name and "arm" as the
            // current one. A duplicate marker already begins with "_", so this changes nothing
            // there.
            lText[lCut] = '_';
            if (lClose != std::string::npos && lClose > lCut && lClose < lText.size()) lText[lClose] = '_';
        }
        pName.SetCurrentName(lText.c_str());
        lResult = true;
    }

    // Like a duplicate marker, a case marker needs a name before it: a
    // name made only of the marker is kept as it is.
    size_t const lCase = lText.find(kCaseMarker);
    if (lCase == std::string::npos || lCase == 0) {
        KString const lInitial(pName.GetInitialName());
        KString const lCurrent(pName.GetCurrentName());
        pName.SetInitialName(lCurrent);
        pName.SetCurrentName(lInitial);
    } else {
        std::string const lTail = lText.substr(lCase);
        uint64_t const lUpper = ReadMask(lTail, "ul");
        uint64_t const lLower = ReadMask(lTail, "lu");
        // Replaces the short name parked above, so the initial name again holds the text with its
        // markers.
        pName.SetInitialName(lText.c_str());
        // Bits past the name are ignored.
        size_t const lBits = lCase < static_cast<size_t>(kMaskBits) ? lCase : static_cast<size_t>(kMaskBits);
        for (size_t k = 0; k < lBits; ++k) {
            if (lUpper & (uint64_t(1) << k)) lText[k] = ToLower(lText[k]);
        }
        // Masks written by CaseClashName never share a bit; if a file's masks do, this second loop
        // wins and the letter ends in upper case.
        for (size_t k = 0; k < lBits; ++k) {
            if (lLower & (uint64_t(1) << k)) lText[k] = ToUpper(lText[k]);
        }
        // The cut also drops a duplicate marker that stands behind the case marker.
        pName.SetCurrentName(lText.substr(0, lCase).c_str());
        lResult = true;
    }

    // Comes last because it would turn "(" and ")" into "_" before the number in them could be
    // recognised.
    KString lCurrent(pName.GetCurrentName());
    ReplaceNonAlphaNum(lCurrent, "_");
    pName.SetCurrentName(lCurrent);
    return lResult;
}

// Works in place, byte for byte: the length stays the same, and a two-byte UTF-8 letter becomes
// two replacement characters.
KString& KVynPluginRenamingStrategy::ReplaceNonAlphaNum(KString& pText, char const* pReplacement) {
    char const lReplacement = (pReplacement && *pReplacement) ? *pReplacement : '_';
    char* lText = pText.Buffer();
    unsigned int const lLength = pText.GetLen();
    // The error string's buffer is shared and must stay untouched.
    if (!pText.IsOK()) return pText;
    for (unsigned int i = 0; i < lLength; ++i) {
        if (!IsAlphaNum(lText[i])) lText[i] = lReplacement;
    }
    return pText;
}

// Cuts once, so "Model::a::b" gives "a::b"; null gives an empty name.
KString KVynPluginRenamingStrategy::NoPrefixName(char const* pName) {
    if (pName == nullptr) return KString("");
    char const* lPrefix = strstr(pName, "::");
    return KString(lPrefix ? lPrefix + 2 : pName);
}

KString KVynPluginRenamingStrategy::NoPrefixName(KString const& pName) { return NoPrefixName(pName.ToChars()); }

}  // namespace vynsdk_400
