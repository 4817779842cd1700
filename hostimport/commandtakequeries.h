// "VYNRead" and the take queries ("VYNGetTakeCount", "VYNGetTakeIndex",
// "VYNGetTakeName", "VYNGetTakeComment", "VYNGetTakeLocalTimeSpan",
// "VYNGetTakeReferenceTimeSpan"). Registered so that scripts find them;
// until they are built each fails with "<command>: not available yet.".
#pragma once

#include "hostimport/commandimportbase.h"

namespace vynsdk_400 {

// Shows "<name>: not available yet." and fails.
class CommandTakeQueryPending : public CommandImportBase {
public:
    ~CommandTakeQueryPending() override;
    MStatus doIt(MArgList const& pArgs) override;

protected:
    explicit CommandTakeQueryPending(char const* pName);

private:
    char const* mName;
};

class CommandRead : public CommandTakeQueryPending {
public:
    CommandRead();
    static void* creator();
};

class CommandGetTakeCount : public CommandTakeQueryPending {
public:
    CommandGetTakeCount();
    static void* creator();
};

class CommandGetTakeIndex : public CommandTakeQueryPending {
public:
    CommandGetTakeIndex();
    static void* creator();
};

class CommandGetTakeName : public CommandTakeQueryPending {
public:
    CommandGetTakeName();
    static void* creator();
};

class CommandGetTakeComment : public CommandTakeQueryPending {
public:
    CommandGetTakeComment();
    static void* creator();
};

class CommandGetTakeLocalTimeSpan : public CommandTakeQueryPending {
public:
    CommandGetTakeLocalTimeSpan();
    static void* creator();
};

class CommandGetTakeReferenceTimeSpan : public CommandTakeQueryPending {
public:
    CommandGetTakeReferenceTimeSpan();
    static void* creator();
};

}  // namespace vynsdk_400
