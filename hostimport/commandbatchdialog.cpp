/*
 * Builds the window's script texts from the shared user parameters and runs them, after turning
 * command echo off.
 */
#include "hostimport/commandbatchdialog.h"

#include "host/vynveskuserparams.h"
#include "hostimport/vynveskwindows.h"
#include "kernel/strings/kstringlist.h"
#include "vesk/mglobal.h"

namespace vynsdk_400 {

CommandBatchDialog::CommandBatchDialog() {}

CommandBatchDialog::~CommandBatchDialog() {}

void* CommandBatchDialog::creator() { return new CommandBatchDialog; }

MStatus CommandBatchDialog::doIt(MArgList const&) {
    MGlobal::executeCommand("commandEcho -st false", true, false);
    // Has to come before RunTexts, or it could remove the window just opened.
    VynVeskWindows::DeleteWindows(true);
    KStringList lTexts;
    VynVeskWindows::BatchWindowTexts(lTexts, VynVeskUserParams::Instance());
    VynVeskWindows::RunTexts(lTexts, true);
    return MStatus::kSuccess;
}

}  // namespace vynsdk_400
