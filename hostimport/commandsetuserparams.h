// "VYNSetUserParams -caller <name>": with the caller "VYNVeskTranslator" or
// "VYNCommandBatchDialog", stores what the batch window shows (show-UI
// settings, import mode, constant key reducer, resampling rate), hides the
// window and saves the settings. Any other call stores nothing and
// succeeds; a window that cannot be read, or a refused rate, stores nothing
// and fails.
#pragma once

#include "vesk/marglist.h"
#include "vesk/mpxcommand.h"

namespace vynsdk_400 {

class CommandSetUserParams : public MPxCommand {
public:
    CommandSetUserParams();
    ~CommandSetUserParams() override;
    static void* creator();
    MStatus doIt(MArgList const& pArgs) override;
};

}  // namespace vynsdk_400
