// Name conversion between the host and the native file, both ways.
//
// Towards the file (mode kToVyn) every name is made unique, exactly and
// without regard to letter case, by a marker that records how to undo it:
//   "<first name>_ncl1_<n>"        an exact duplicate (the n-th repeat);
//   "<first name>_ncl2_ul<U>lu<L>" a case clash: bit k of U marks a position
//                                  where the first name has an upper-case
//                                  letter and this one a lower-case one, L
//                                  the opposite (either part left out when
//                                  its mask is 0).
// Names given towards the file carry their class prefix ("Model::hip");
// names coming from the file do not. Mask positions count from the first
// character after the prefix on both roads, so letter case survives a round
// trip. Masks are 64 bits wide: a clash at a position past 63 is marked as a
// duplicate instead. A marker never equals (in any letter case) a name seen
// before it: the count goes on until it is free.
//
// From the file (any other mode) the markers and a trailing "(<digits>)" are
// taken off the current name, the recorded letter case restored, and every
// character but ASCII letters and digits becomes "_"; the initial name keeps
// the file's text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "kernel/strings/kname.h"
#include "kernel/strings/krenamingstrategy.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynPluginRenamingStrategy : public KRenamingStrategy {
public:
    enum EMode { kToVyn = 0, kFromVyn = 1 };
    enum EClashType { kBothClashes = 0, kDuplicateClashes = 1, kCaseClashes = 2 };

    KVynPluginRenamingStrategy(EMode pMode, bool pParenthesis);
    ~KVynPluginRenamingStrategy() override;

    // A new type forgets every name seen; the same type keeps them.
    void SetClashSoverType(EClashType pType);
    EClashType GetClashSoverType() const { return mClashType; }
    EMode GetMode() const { return mMode; }
    bool IsParenthesisKept() const { return mParenthesis; }

    // Does nothing: the names seen last as long as the clash-solver type.
    void Clear() override;
    // RenameFromVYN when the mode is not kToVyn, else RenameToVYN.
    bool Rename(KName& pName) override;
    // A strategy with the same mode, flag and type and nothing seen.
    KRenamingStrategy* Clone() override;

    // True when the current name was changed. Only the current name changes.
    virtual bool RenameToVYN(KName& pName);
    // True when a marker or a parenthesised number was taken off.
    virtual bool RenameFromVYN(KName& pName);
    // Every byte but an ASCII letter or digit becomes the replacement's first
    // character ("_" for a null or empty replacement).
    virtual KString& ReplaceNonAlphaNum(KString& pText, char const* pReplacement);

    // The text after the first "::", or the whole name without one.
    static KString NoPrefixName(char const* pName);
    static KString NoPrefixName(KString const& pName);

    // Distinct names recorded by RenameToVYN since the last type change.
    int GetNamesSeenCount() const { return mSpellingCount; }

protected:
    KVynPluginRenamingStrategy* CloneSettingsInto(KVynPluginRenamingStrategy* pClone) const;

private:
    KVynPluginRenamingStrategy(KVynPluginRenamingStrategy const&) = delete;
    KVynPluginRenamingStrategy& operator=(KVynPluginRenamingStrategy const&) = delete;

    // The names seen, grouped by their text without regard to case (the
    // key is the group's first spelling). Only the first name of each
    // spelling ever decides, so later equal names add nothing: per group
    // the first spelling, the first other one, and (only the
    // duplicates-only type keeps more) the rest by exact text.
    struct Spelling {
        KString mText;
        int64_t mUseCount = 0;
    };
    struct ExactHash {
        size_t operator()(KString const& pText) const;
    };
    struct FoldedHash {
        size_t operator()(KString const& pText) const;
    };
    struct FoldedEqual {
        bool operator()(KString const& pA, KString const& pB) const;
    };
    using Spellings = std::unordered_map<KString, int64_t, ExactHash>;
    struct Group {
        int64_t mFirstUseCount = 0;
        std::unique_ptr<Spelling> mOther;
        std::unique_ptr<Spellings> mMore;
    };
    // Keys hold their text inline, so a name seen costs one allocation.
    using Groups = std::unordered_map<KString, Group, FoldedHash, FoldedEqual>;
    // A spelling found: its text and the use count its markers take.
    struct Match {
        KString const* mText = nullptr;
        int64_t* mUseCount = nullptr;
    };

    // The group of the text, or null.
    Groups::value_type* FindGroup(KString const& pText);
    static Match FindSpelling(Groups::value_type& pGroup, KString const& pText);
    bool IsTaken(KString const& pText);
    void Remember(KString const& pText);
    // pBase + "_ncl1_" + the counter's next value that gives a free name.
    KString NextDuplicateName(KString const& pBase, int64_t& pUseCount);

    EMode mMode;
    EClashType mClashType;
    bool mParenthesis;
    Groups mGroups;
    int mSpellingCount;
};

}  // namespace vynsdk_400
