// The plug-in binary itself, loaded by the stand-in host from
// VESK_PLUG_IN_PATH: what it exports, what it registers, the export and
// import roads through its translator, and what unloading leaves behind.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/vynveskhostinterface.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/hostimport/hostimporttest.h"
#include "tests/hostimport/plugincommands.h"
#include "tests/support/testsupport.h"
#include "vesk/mfnplugin.h"
#include "vesk/mglobal.h"
#include "vesk/mpxfiletranslator.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

auto const& kCommands = vyntest::kPluginCommands;

void* OtherTranslator() { return new MPxFileTranslator; }

#if defined(__SANITIZE_ADDRESS__)
#define VYN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYN_LEAK_CHECKED 1
#endif
#endif
#ifdef VYN_LEAK_CHECKED
bool const kUnmappedAtUnload = false;
#else
bool const kUnmappedAtUnload = true;
#endif

// Under the leak checker the library stays mapped after unloading: the
// toolkit's process-wide singletons (class registry, handle manager, global
// progress) are made at load and never freed, and would read as leaks once
// their pointers are unmapped. Its static destructors then run at exit.
void PinWhenLeakChecked() {
    if (kUnmappedAtUnload) return;
    static void* sPinned = dlopen(VYN_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(sPinned, nullptr) << dlerror();
}

class LoadedPlugin : public vesktest::VeskTest {
protected:
    void SetUp() override {
        // The plug-in's directory is the session's: the link carries the name
        // the entry point looks for.
        ASSERT_EQ(symlink(VYN_PLUGIN_FILE, (mSession.PluginDir() + "/vynvesk.so").c_str()), 0);
        PinWhenLeakChecked();
    }
    void TearDown() override {
        if (!vesk::LoadedPlugins().empty()) vesk::UnloadPlugin("vynvesk");
        vesk::ReleaseInProcessPlugin("other");
    }
    std::string File(std::string const& pName) const { return mSession.PluginDir() + "/" + pName; }
    static std::string Lit(std::string const& pText) { return QuoteForCommand(pText.c_str()).ToChars(); }
    static std::string LastError() { return vesk::Errors().empty() ? std::string() : vesk::Errors().back(); }
};

TEST_F(LoadedPlugin, ExportsOnlyTheEntryPoints) {
    void* lHandle = dlopen(VYN_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lHandle, nullptr) << dlerror();
    EXPECT_NE(dlsym(lHandle, "_Z16initializePlugin7MObject"), nullptr);
    EXPECT_NE(dlsym(lHandle, "_Z18uninitializePlugin7MObject"), nullptr);
    char const* const kHidden[] = {"_ZN10vynsdk_40017VynVeskTranslator7creatorEv", "_Z24KLib_GetMasterDirectoryv",
                                   "_ZN10vynsdk_40017VynVeskUserParams8InstanceEv", "_ZN7KStringC1EPKc"};
    for (char const* lName : kHidden) EXPECT_EQ(dlsym(lHandle, lName), nullptr) << lName;
    dlclose(lHandle);
}

TEST_F(LoadedPlugin, LoadsRegistersAndUnloadsCleanly) {
    ASSERT_TRUE(vesk::LoadPlugin("vynvesk")) << LastError();
    EXPECT_TRUE(vesk::TranslatorExists("Vyn"));
    for (char const* lName : kCommands) EXPECT_TRUE(vesk::CommandExists(lName)) << lName;
    EXPECT_EQ(vesktest::Cmd("VYNImportShowUI -v false"), "Success");
    size_t const lErrors = vesk::Errors().size();
    ASSERT_TRUE(vesk::UnloadPlugin("vynvesk"));
    // Nothing left registered (the host would have noted it), and the
    // settings saved beside the plug-in at unload.
    EXPECT_EQ(vesk::Errors().size(), lErrors) << LastError();
    for (char const* lName : kCommands) EXPECT_FALSE(vesk::CommandExists(lName)) << lName;
    if (kUnmappedAtUnload) {
        std::string const lSettings = vyntest::ReadText(File("vynplugins6.0registry.txt"));
        EXPECT_NE(lSettings.find("kImportShowUI = 0"), std::string::npos) << lSettings;
    }
    // Loaded again, the plug-in reads them back.
    ASSERT_TRUE(vesk::LoadPlugin("vynvesk"));
    std::string const lPath = File("again.vyn");
    ASSERT_EQ(vesktest::Cmd("VYNExportShowUI -v false"), "Success");
    ASSERT_TRUE(vesk::RunTranslatorWriter("Vyn", lPath)) << LastError();
    EXPECT_FALSE(vesk::ControlExists("VYNIMPORTWINDOW"));
    ASSERT_TRUE(vesk::RunTranslatorReader("Vyn", lPath)) << LastError();
    EXPECT_FALSE(vesk::ControlExists("VYNIMPORTWINDOW"));
}

TEST_F(LoadedPlugin, RefusedTranslatorMeansNoCommand) {
    MObject lOther = vesk::InProcessPlugin("other");
    MFnPlugin lFn(lOther);
    ASSERT_TRUE(lFn.registerFileTranslator("Vyn", "", OtherTranslator));
    EXPECT_FALSE(vesk::LoadPlugin("vynvesk"));
    for (char const* lName : kCommands) EXPECT_FALSE(vesk::CommandExists(lName)) << lName;
    EXPECT_EQ(vesk::LoadedPlugins(), (std::vector<std::string>{"other"}));
    lFn.deregisterFileTranslator("Vyn");
}

// The roads end to end: a host scene exported through the translator comes
// back through it into a new scene; a window left open at unload goes with
// its open file.
TEST_F(LoadedPlugin, RoadsThroughTheTranslator) {
    ASSERT_TRUE(vesk::LoadPlugin("vynvesk"));
    vesktest::Cmd("VYNExportShowUI -v false");
    vesktest::Cmd("createNode transform -n arm");
    vesktest::Cmd("createNode transform -n hand -p arm");
    std::string const lPath = File("scene \"one\";.vyn");
    ASSERT_EQ(vesktest::Cmd("file -exportAll -type \"Vyn\" " + Lit(lPath)), lPath) << LastError();
    {
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        ASSERT_TRUE(lImporter.Initialize(lPath.c_str()));
        KVynScene* lScene = lManager.CreateKVynScene();
        ASSERT_TRUE(lImporter.Import(*lScene, nullptr));
        ASSERT_GE(lScene->GetRootNode()->GetChildCount(), 1);
    }
    vesktest::Cmd("VYNImportShowUI -v false");
    vesktest::Cmd("VYNImportMode -v add");
    ASSERT_EQ(vesktest::Cmd("file -f -new"), "");
    ASSERT_EQ(vesktest::Cmd("file -i -type \"Vyn\" " + Lit(lPath)), lPath) << LastError();
    EXPECT_EQ(vesktest::CmdArray("ls arm"), (std::vector<std::string>{"arm"}));
    // A missing file fails the host's command.
    EXPECT_TRUE(vesktest::CmdFails("file -i -type \"Vyn\" " + Lit(File("missing.vyn"))));

    // The merge modes through the scripted window pair the nodes with the
    // ones the scene holds: nothing is made twice.
    for (char const* lMode : {"$rb3_Merge", "$rb1_ExclusiveMerge"}) {
        SCOPED_TRACE(lMode);
        vesktest::Cmd("VYNImportShowUI -v true");
        ASSERT_EQ(vesktest::Cmd("VYNImport -f " + Lit(lPath)), "");
        ASSERT_TRUE(vesk::WindowShown("VYNIMPORTWINDOW"));
        vesktest::Cmd(std::string("radioCollection -e -select ") + lMode + " $collection1");
        EXPECT_TRUE(vesk::PressButton("VYNVESKBUTTON")) << LastError();
        EXPECT_EQ(vesktest::CmdArray("ls arm"), (std::vector<std::string>{"arm"}));
        EXPECT_TRUE(vesktest::CmdArray("ls arm1").empty());
        EXPECT_FALSE(vesk::ControlExists("VYNIMPORTWINDOW"));
    }
    // In batch, a file with one take, named.
    vesktest::Cmd("VYNImportShowUI -v false");
    vesktest::Cmd("VYNImportMode -v add");
    vesk::SetBatchMode(true);
    std::string const lOneTake = File("one take.vyn");
    ASSERT_TRUE(HostImportTest::WriteTakeFile(lOneTake, 1, "arm"));
    EXPECT_EQ(vesktest::Cmd("VYNImport -f " + Lit(lOneTake) + " -t 0 -discardChanges"), "Success") << LastError();
    EXPECT_EQ(vesktest::CmdArray("ls arm"), (std::vector<std::string>{"arm"}));
    vesk::SetBatchMode(false);

    vesktest::Cmd("VYNImportShowUI -v true");
    ASSERT_EQ(vesktest::Cmd("VYNImport -f " + Lit(lPath)), "");
    EXPECT_TRUE(vesk::WindowShown("VYNIMPORTWINDOW"));
    ASSERT_TRUE(vesk::UnloadPlugin("vynvesk"));
    // Both roads ran, yet nothing they left keeps the library loaded: a
    // library that stayed would never save its settings nor start afresh.
    if (kUnmappedAtUnload) {
        void* lStill = dlopen(VYN_PLUGIN_FILE, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(lStill, nullptr);
        if (lStill) dlclose(lStill);
    }
}

}  // namespace
}  // namespace vynsdk_400
