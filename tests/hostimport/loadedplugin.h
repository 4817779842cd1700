// The plug-in tests' fixture: the built plug-in binary linked into the
// session's plug-in folder and loaded as the host loads it, both windows
// off, with the export through the translator; and a curve's keys as numbers.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/vynveskhostinterface.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

#if defined(__SANITIZE_ADDRESS__)
#define VYN_LOADED_PLUGIN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYN_LOADED_PLUGIN_LEAK_CHECKED 1
#endif
#endif

namespace loadedplugin {

// Under the leak checker the plug-in stays mapped after unloading, so that
// its process-wide singletons are not taken for leaks.
inline void PinWhenLeakChecked() {
#ifdef VYN_LOADED_PLUGIN_LEAK_CHECKED
    static void* sPinned = dlopen(VYN_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(sPinned, nullptr) << dlerror();
#endif
}

// A curve's keys as numbers: seconds and value of each key, and the slope
// out of each but the last.
inline std::vector<double> KeysOfCurve(MFnAnimCurve& pCurve) {
    std::vector<double> v;
    for (unsigned i = 0; i < pCurve.numKeys(); ++i) {
        v.push_back(pCurve.time(i).as(MTime::kSeconds));
        v.push_back(pCurve.value(i));
        double x = 0, y = 0;
        if (i + 1 < pCurve.numKeys()) {
            pCurve.getTangent(i, x, y, false);
            v.push_back(y / x);
        }
    }
    return v;
}

class PluginTest : public vesktest::VeskTest {
protected:
    void SetUp() override {
        ASSERT_EQ(symlink(VYN_PLUGIN_FILE, (mSession.PluginDir() + "/vynvesk.so").c_str()), 0);
        PinWhenLeakChecked();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(vesk::LoadPlugin("vynvesk")) << LastError();
        vesktest::Cmd("VYNImportShowUI -v false");
        vesktest::Cmd("VYNExportShowUI -v false");
    }
    void TearDown() override {
        if (!vesk::LoadedPlugins().empty()) vesk::UnloadPlugin("vynvesk");
    }
    std::string File(std::string const& pName) const { return mSession.PluginDir() + "/" + pName; }
    static std::string Lit(std::string const& pText) { return vynsdk_400::QuoteForCommand(pText.c_str()).ToChars(); }
    static std::string LastError() { return vesk::Errors().empty() ? std::string() : vesk::Errors().back(); }
    // The scene exported through the translator to pName in the plug-in
    // folder; the file's path.
    std::string Export(std::string const& pName) {
        std::string const lPath = File(pName);
        EXPECT_EQ(vesktest::Cmd("file -exportAll -type \"Vyn\" " + Lit(lPath)), lPath) << LastError();
        return lPath;
    }
};

}  // namespace loadedplugin
