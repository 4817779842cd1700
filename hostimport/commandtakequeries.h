// "VYNRead" and the take queries ("VYNGetTakeCount", "VYNGetTakeIndex",
// "VYNGetTakeName", "VYNGetTakeComment", "VYNGetTakeLocalTimeSpan",
// "VYNGetTakeReferenceTimeSpan"). "VYNRead" opens a file into the import
// command's shared driver; the queries read that driver's takes and never
// open, close or rename anything. A following "VYNImport" of the same file
// uses the open driver.
#pragma once

#include "hostimport/commandimportbase.h"

namespace vynsdk_400 {

class KVynTakeInfo;

class CommandRead : public CommandImportBase {
public:
    CommandRead();
    ~CommandRead() override;
    static void* creator();
    MStatus doIt(MArgList const& pArgs) override;
};

// The steps every query shares: the argument count, then the open file.
class CommandTakeQuery : public CommandImportBase {
public:
    ~CommandTakeQuery() override;
    MStatus doIt(MArgList const& pArgs) override;

protected:
    // pArgumentCount: 0 or 1; pUsage shown on a wrong count.
    CommandTakeQuery(int pArgumentCount, char const* pUsage);
    // Runs with the argument count checked and a file open.
    virtual MStatus Query(MArgList const& pArgs) = 0;
    // The take named by the index argument; null (after "No such take."
    // or the usage text) when there is none.
    KVynTakeInfo* TakeOfIndexArgument(MArgList const& pArgs);
    static int TakeCount();

private:
    int mArgumentCount;
    char const* mUsage;
};

class CommandGetTakeCount : public CommandTakeQuery {
public:
    CommandGetTakeCount();
    static void* creator();

protected:
    MStatus Query(MArgList const& pArgs) override;
};

class CommandGetTakeIndex : public CommandTakeQuery {
public:
    CommandGetTakeIndex();
    static void* creator();

protected:
    MStatus Query(MArgList const& pArgs) override;
};

class CommandGetTakeName : public CommandTakeQuery {
public:
    CommandGetTakeName();
    static void* creator();

protected:
    MStatus Query(MArgList const& pArgs) override;
};

class CommandGetTakeComment : public CommandTakeQuery {
public:
    CommandGetTakeComment();
    static void* creator();

protected:
    MStatus Query(MArgList const& pArgs) override;
};

class CommandGetTakeLocalTimeSpan : public CommandTakeQuery {
public:
    CommandGetTakeLocalTimeSpan();
    static void* creator();

protected:
    MStatus Query(MArgList const& pArgs) override;
};

class CommandGetTakeReferenceTimeSpan : public CommandTakeQuery {
public:
    CommandGetTakeReferenceTimeSpan();
    static void* creator();

protected:
    MStatus Query(MArgList const& pArgs) override;
};

}  // namespace vynsdk_400
