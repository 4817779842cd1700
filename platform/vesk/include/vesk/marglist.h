// Arguments of a plug-in command, in the order written. Flags arrive as the
// text "-v"; string literals without their quotes; numbers keep the text
// they were written with.
#pragma once

#include <string>
#include <vector>

#include "vesk/mstring.h"

class MArgList {
public:
    enum ArgKind : unsigned char { kText = 0, kNumber = 1 };

    MArgList() = default;
    unsigned length(MStatus* pStatus = nullptr) const { if (pStatus) *pStatus = MStatus::kSuccess; return static_cast<unsigned>(mArgs.size()); }
    MString asString(unsigned pIndex, MStatus* pStatus = nullptr) const;
    // Numbers written as integers only.
    int asInt(unsigned pIndex, MStatus* pStatus = nullptr) const;
    unsigned asUnsigned(unsigned pIndex, MStatus* pStatus = nullptr) const;
    double asDouble(unsigned pIndex, MStatus* pStatus = nullptr) const;
    // "true", "on", "yes" and any number but 0 are true; "false", "off", "no"
    // and 0 are false; anything else fails with kInvalidParameter (false).
    bool asBool(unsigned pIndex, MStatus* pStatus = nullptr) const;
    MStatus addArg(const MString& pText, ArgKind pKind = kText);

private:
    struct Arg {
        std::string text;
        ArgKind kind;
    };
    std::vector<Arg> mArgs;
};
