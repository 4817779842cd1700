// The export tests' fixture: a private master directory, default user
// parameters with the export window off, both put back afterwards.
#pragma once

#include <string>

#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "tests/support/testsupport.h"
#include "vesktest.h"

namespace vynsdk_400 {

class ExportTest : public vesktest::VeskTest {
protected:
    void SetUp() override {
        mOldMaster = KLib_GetMasterDirectory() ? KLib_GetMasterDirectory() : "";
        KLib_SetMasterDirectory((mDir.Path() + "/").c_str());
        VynVeskUserParams::Instance().Reset();
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, false);
    }
    void TearDown() override {
        VynVeskUserParams::Instance().Reset();
        KLib_SetMasterDirectory(mOldMaster.c_str());
    }

    // The plug-in's log of the exports so far ("" before the first).
    std::string LogText() const { return vyntest::ReadText(mDir.File("vynvesklog.txt")); }

    vyntest::TempDir mDir;
    std::string mOldMaster;
};

}  // namespace vynsdk_400
