#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KString KVynSdkManager::PrefixName(char const* pPrefix, char const* pName) {
    KString lName(pName ? pName : "");
    int const lCut = lName.Find("::");
    if (lCut >= 0) lName = lName.Mid(static_cast<unsigned int>(lCut) + 2);
    if (lName.IsEmpty()) lName = "Name";
    if (!pPrefix || !*pPrefix) return lName;
    KString lResult(pPrefix);
    lResult += lName;
    return lResult;
}

}  // namespace vynsdk_400
