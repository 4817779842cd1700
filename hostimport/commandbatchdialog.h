// "VYNBatchDialog": shows the batch settings window (replacing an earlier
// one); its button runs "VYNSetUserParams", which stores what it shows.
#pragma once

#include "vesk/marglist.h"
#include "vesk/mpxcommand.h"

namespace vynsdk_400 {

class CommandBatchDialog : public MPxCommand {
public:
    CommandBatchDialog();
    ~CommandBatchDialog() override;
    static void* creator();
    // Arguments are not looked at; always success.
    MStatus doIt(MArgList const& pArgs) override;
};

}  // namespace vynsdk_400
