// The host's renaming rule on top of the file's: a name coming from the
// file keeps its namespace, the text before its first ":", apart from the
// name itself.
#pragma once

#include "host/kvynpluginrenamingstrategy.h"

namespace vynsdk_400 {

class VynVeskRenamingStrategy : public KVynPluginRenamingStrategy {
public:
    VynVeskRenamingStrategy(EMode pMode, bool pParenthesis);
    ~VynVeskRenamingStrategy() override;

    KRenamingStrategy* Clone() override;

    // Splits the text at its first ":": what lies before becomes the
    // namespace (with the same replacement), what follows is the text.
    // Without a ":" the namespace becomes empty.
    KString& ReplaceNonAlphaNum(KString& pText, char const* pReplacement) override;

    // The namespace of the last name RenameFromVYN converted.
    KString const& GetNamespace() const { return mNamespace; }

private:
    KString mNamespace;
};

}  // namespace vynsdk_400
