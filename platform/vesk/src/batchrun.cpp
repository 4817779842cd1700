// Texts run as the host's batch mode runs them, with their results as lines.
#include "host.h"
#include "vesk/veskhost.h"

using namespace vesk::detail;

namespace vesk {

MStatus RunText(const std::string& pText, std::vector<std::string>& pLines) {
    pLines.clear();
    Value lResult;
    MStatus lStatus = H().Execute(pText, lResult, false);
    if (!lStatus) return lStatus;
    switch (lResult.type) {
    case Value::kNone: break;
    case Value::kStringArray: pLines = lResult.sa; break;
    case Value::kIntArray:
    case Value::kDoubleArray:
        if (!lResult.ia.empty() || !lResult.da.empty()) pLines.push_back(lResult.Text());
        break;
    default: pLines.push_back(lResult.Text()); break;
    }
    return lStatus;
}

}  // namespace vesk
