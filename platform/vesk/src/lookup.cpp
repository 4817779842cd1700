// Plug names: "node.attribute", "|a|b.translateX", "pose.members[3]",
// "node.parent[0].child[2]".
#include <cctype>
#include <cstdlib>

#include "host.h"

namespace vesk {
namespace detail {

namespace {

// "name" or "name[12]"; false for anything else ("[a:b]" ranges included).
bool SplitSegment(const std::string& pSegment, std::string& pName, int32_t& pIndex) {
    // -1 means "no index given", and it is also what is left here when the segment is refused.
    pIndex = -1;
    size_t lOpen = pSegment.find('[');
    if (lOpen == std::string::npos) {
        pName = pSegment;
        return !pName.empty();
    }
    // An opening bracket at position 0 would leave no name, so "[3]" is refused. For "members[3]"
    // the bracket is at 7 and the length is 10, which leaves one digit.
    if (pSegment.back() != ']' || lOpen == 0) return false;
    pName = pSegment.substr(0, lOpen);
    std::string lDigits = pSegment.substr(lOpen + 1, pSegment.size() - lOpen - 2);
    // Nine digits make at most 999999999, which fits in int32_t, so the conversion below can't
    // overflow.
    if (lDigits.empty() || lDigits.size() > 9) return false;
    for (char c : lDigits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    pIndex = static_cast<int32_t>(std::strtol(lDigits.c_str(), nullptr, 10));
    return true;
}

}  // namespace

MStatus Host::ResolvePlug(const std::string& pText, Plug& pPlug, std::string* pError) {
    // The first dot ends the node part; later dots separate attribute segments. There must be text
    // on both sides of it.
    size_t lDot = pText.find('.');
    if (lDot == std::string::npos || lDot == 0 || lDot + 1 >= pText.size()) {
        if (pError) *pError = "Not a plug name: " + pText;
        return MStatus::kInvalidParameter;
    }
    uint32_t lNodeId = 0;
    MStatus lStatus = ResolveNode(pText.substr(0, lDot), lNodeId, nullptr, pError);
    if (!lStatus) return lStatus;
    Node* lNode = GetNode(lNodeId);
    std::vector<std::string> lSegments;
    size_t lStart = lDot + 1;
    // With <= a trailing dot still yields an empty last segment, which SplitSegment then refuses;
    // with < "node.a." would pass as "node.a".
    while (lStart <= pText.size()) {
        size_t lNext = pText.find('.', lStart);
        if (lNext == std::string::npos) lNext = pText.size();
        lSegments.push_back(pText.substr(lStart, lNext - lStart));
        lStart = lNext + 1;
    }
    // The result is built in a local plug, so pPlug is unchanged when resolving fails.
    Plug lPlug;
    lPlug.node = lNodeId;
    std::unordered_map<const AttrDef*, int32_t> lGiven;
    for (size_t k = 0; k < lSegments.size(); ++k) {
        std::string lName;
        int32_t lIndex;
        if (!SplitSegment(lSegments[k], lName, lIndex)) {
            if (pError) *pError = "Malformed plug name: " + pText;
            return MStatus::kInvalidParameter;
        }
        AttrPtr lAttr;
        uint32_t lId = 0;
        bool lFound = false;
        // The first segment is looked up among the node's attributes by name. Each later one must
        // be a direct child of the attribute before it, by long or short name.
        if (k == 0) {
            lFound = FindAttr(lNode, lName, lAttr, lId);
        } else {
            for (const AttrPtr& lChild : lPlug.attr->children)
                if (lChild->longName == lName || lChild->shortName == lName) {
                    lAttr = lChild;
                    lFound = AttrId(lNode, lChild.get(), lId);
                    break;
                }
        }
        if (!lFound) {
            if (pError) *pError = "No attribute '" + lName + "' on " + lNode->name;
            return MStatus::kNotFound;
        }
        lPlug.attr = lAttr;
        lPlug.attrId = lId;
        if (lIndex >= 0) {
            if (!lAttr->array) {
                if (pError) *pError = "Not an array attribute: " + lName;
                return MStatus::kInvalidParameter;
            }
            // Indices are kept by attribute for now, because the array levels are known only once
            // the last segment has been resolved.
            lGiven[lAttr.get()] = lIndex;
        }
    }
    // Array levels passed over, or named without an index, stay open.
    std::vector<const AttrDef*> lLevels = ArrayLevels(lPlug.attr.get());
    // A plug has just two index slots, i0 and i1.
    if (lLevels.size() > 2) {
        if (pError) *pError = "Too many array levels: " + pText;
        return MStatus::kInvalidParameter;
    }
    for (size_t k = 0; k < lLevels.size(); ++k) {
        auto lIt = lGiven.find(lLevels[k]);
        // "pose.members[3]" has one level and gets i0 = 3; "pose.members" gets i0 = -1.
        int32_t lIndex = lIt == lGiven.end() ? -1 : lIt->second;
        (k == 0 ? lPlug.i0 : lPlug.i1) = lIndex;
    }
    pPlug = lPlug;
    return MStatus::kSuccess;
}

}  // namespace detail
}  // namespace vesk
