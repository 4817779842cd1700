/*
 * Splits a name at its first colon, passes both parts through the base class's replacement and
 * remembers the first as the namespace until the next call.
 */
#include "host/vynveskrenamingstrategy.h"

namespace vynsdk_400 {

VynVeskRenamingStrategy::VynVeskRenamingStrategy(EMode pMode, bool pParenthesis)
    : KVynPluginRenamingStrategy(pMode, pParenthesis) {}

VynVeskRenamingStrategy::~VynVeskRenamingStrategy() {}

KRenamingStrategy* VynVeskRenamingStrategy::Clone() {
    return CloneSettingsInto(new VynVeskRenamingStrategy(GetMode(), IsParenthesisKept()));
}

KString& VynVeskRenamingStrategy::ReplaceNonAlphaNum(KString& pText, char const* pReplacement) {
    // For "a:b:c" the namespace is "a" and "b:c" goes on as the text.
    int const lColon = pText.Find(':');
    if (lColon >= 0) {
        mNamespace = pText.Left(static_cast<unsigned int>(lColon));
        KVynPluginRenamingStrategy::ReplaceNonAlphaNum(mNamespace, pReplacement);
        pText = pText.Mid(static_cast<unsigned int>(lColon) + 1);
    } else {
        // Keeps an earlier name's namespace from sticking to this one.
        mNamespace = "";
    }
    return KVynPluginRenamingStrategy::ReplaceNonAlphaNum(pText, pReplacement);
}

}  // namespace vynsdk_400
