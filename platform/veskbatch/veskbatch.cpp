// veskbatch: the stand-in host in batch mode. It loads a plug-in the way the
// host does (by name from VESK_PLUG_IN_PATH), runs the host commands given
// with -c and the lines of the scripts given with -s one after another,
// prints each command, the host's and the plug-in's messages and the
// command's result, and stops at the first command that fails.
//
// Exit status: 0 when every command ran, 1 when one failed, 2 for a usage
// error, an unreadable script or a plug-in that does not load.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "vesk/mstatus.h"
#include "vesk/mstring.h"
#include "vesk/veskhost.h"

#ifndef VESKBATCH_INSTALLED_PLUGIN_DIR
#define VESKBATCH_INSTALLED_PLUGIN_DIR "../lib/vesk/plug-ins"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VESKBATCH_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESKBATCH_LEAK_CHECKED 1
#endif
#endif

namespace {

char const kUsage[] =
    "usage: veskbatch [-p plug-in] [-c command | -s script]...\n"
    "\n"
    "Starts the stand-in host in batch mode, loads the plug-in and runs the\n"
    "host commands in the order given; stops at the first that fails.\n"
    "\n"
    "  -c command   run one host command (repeatable)\n"
    "  -s script    run each line of a script file as a command; blank lines\n"
    "               and lines starting with // are skipped (repeatable)\n"
    "  -p plug-in   the plug-in to load: a name looked for in the directories\n"
    "               of VESK_PLUG_IN_PATH, or a path (default vynvesk)\n"
    "  -h, --help   print this text\n"
    "\n"
    "Without VESK_PLUG_IN_PATH, the plug-in directory of the build or of the\n"
    "installation the program belongs to is used.\n"
    "Exit status: 0 all commands ran, 1 a command failed, 2 usage error,\n"
    "unreadable script or a plug-in that does not load.\n";

struct Command {
    std::string text;
    std::string origin;  // "-c" or "script:line"
};

void Out(std::FILE* pStream, std::string const& pText) {
    std::fputs(pText.c_str(), pStream);
    std::fputc('\n', pStream);
    // Both streams in the order things happened, also through one pipe.
    std::fflush(pStream);
}

int UsageError(std::string const& pText) {
    Out(stderr, "veskbatch: " + pText);
    std::fputs(kUsage, stderr);
    return 2;
}

// The script's commands, one a line; false with the reason when it cannot
// be read whole.
bool ReadScript(std::string const& pPath, std::vector<Command>& pCommands, std::string& pError) {
    std::ifstream lFile(pPath, std::ios::binary);
    if (!lFile) {
        pError = "cannot read script " + pPath + ": " + std::strerror(errno);
        return false;
    }
    std::string lLine;
    int lNumber = 0;
    while (std::getline(lFile, lLine)) {
        ++lNumber;
        if (!lLine.empty() && lLine.back() == '\r') lLine.pop_back();
        size_t const lFirst = lLine.find_first_not_of(" \t");
        if (lFirst == std::string::npos || lLine.compare(lFirst, 2, "//") == 0) continue;
        pCommands.push_back(Command{lLine.substr(lFirst), pPath + ":" + std::to_string(lNumber)});
    }
    if (lFile.bad()) {
        pError = "cannot read script " + pPath;
        return false;
    }
    return true;
}

bool IsFile(std::string const& pPath) { return access(pPath.c_str(), R_OK) == 0; }

// Without VESK_PLUG_IN_PATH: the plug-in directory beside the program, in
// the build tree (<build>/bin and <build>/plugin) or the installation.
void DefaultPluginPath(std::string const& pPlugin) {
    char const* lSet = std::getenv("VESK_PLUG_IN_PATH");
    if ((lSet && *lSet) || pPlugin.find('/') != std::string::npos) return;
    char lSelf[PATH_MAX];
    ssize_t const lLength = readlink("/proc/self/exe", lSelf, sizeof lSelf - 1);
    if (lLength <= 0) return;
    std::string lDir(lSelf, static_cast<size_t>(lLength));
    lDir.resize(lDir.rfind('/') + 1);
    std::string const lFile = pPlugin.size() > 3 && pPlugin.compare(pPlugin.size() - 3, 3, ".so") == 0 ? pPlugin : pPlugin + ".so";
    for (std::string const& lCandidate : {lDir + "../plugin", lDir + VESKBATCH_INSTALLED_PLUGIN_DIR}) {
        if (IsFile(lCandidate + "/" + lFile)) {
            setenv("VESK_PLUG_IN_PATH", lCandidate.c_str(), 1);
            return;
        }
    }
}

// Under the leak checker the plug-in stays mapped after unloading: the
// toolkit's process-wide singletons it makes at load would otherwise read
// as leaks once their pointers are unmapped.
void PinWhenLeakChecked(std::string const& pPlugin) {
#ifdef VESKBATCH_LEAK_CHECKED
    std::string lFile = pPlugin.size() > 3 && pPlugin.compare(pPlugin.size() - 3, 3, ".so") == 0 ? pPlugin : pPlugin + ".so";
    if (pPlugin.find('/') != std::string::npos) {
        dlopen(pPlugin.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        return;
    }
    char const* lPath = std::getenv("VESK_PLUG_IN_PATH");
    std::string const lList = lPath ? lPath : "";
    size_t lStart = 0;
    while (lStart <= lList.size()) {
        size_t lEnd = lList.find(';', lStart);
        if (lEnd == std::string::npos) lEnd = lList.size();
        std::string const lDir = lList.substr(lStart, lEnd - lStart);
        if (!lDir.empty() && IsFile(lDir + "/" + lFile)) {
            dlopen((lDir + "/" + lFile).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            return;
        }
        lStart = lEnd + 1;
    }
#else
    (void)pPlugin;
#endif
}

// A message without the blank lines and spaces it may end with.
std::string Trimmed(std::string pText) {
    while (!pText.empty() && (pText.back() == '\n' || pText.back() == ' ' || pText.back() == '\t' || pText.back() == '\r'))
        pText.pop_back();
    return pText;
}

// Prints the messages recorded since the last call: output and information
// on stdout, warnings and errors on stderr. True when an error was among them.
bool PrintMessages() {
    bool lError = false;
    for (vesk::RecordEntry const& lEntry : vesk::Record()) {
        switch (lEntry.kind) {
        case vesk::RecordEntry::kOutput:
        case vesk::RecordEntry::kInfo: Out(stdout, Trimmed(lEntry.text)); break;
        case vesk::RecordEntry::kWarning: Out(stderr, "warning: " + Trimmed(lEntry.text)); break;
        case vesk::RecordEntry::kError:
        case vesk::RecordEntry::kCanary:
            Out(stderr, "error: " + Trimmed(lEntry.text));
            lError = true;
            break;
        default: break;
        }
    }
    vesk::ClearRecord();
    return lError;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Command> lCommands;
    std::string lPlugin = "vynvesk";
    for (int i = 1; i < argc; ++i) {
        std::string const lArg = argv[i];
        if (lArg == "-h" || lArg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (lArg != "-c" && lArg != "-s" && lArg != "-p") return UsageError("unknown option " + lArg);
        if (i + 1 >= argc) return UsageError(lArg + " needs a value");
        std::string const lValue = argv[++i];
        if (lArg == "-c") {
            lCommands.push_back(Command{lValue, "-c"});
        } else if (lArg == "-p") {
            if (lValue.empty()) return UsageError("-p needs a plug-in name");
            lPlugin = lValue;
        } else {
            std::string lError;
            // Every script is read before anything runs.
            if (!ReadScript(lValue, lCommands, lError)) {
                Out(stderr, "veskbatch: " + lError);
                return 2;
            }
        }
    }
    if (lCommands.empty()) return UsageError("no command given");

    vesk::SetBatchMode(true);
    // Messages are kept; the record of every call is not needed here.
    vesk::SetRecording(false);
    DefaultPluginPath(lPlugin);
    PinWhenLeakChecked(lPlugin);
    MStatus const lLoad = vesk::LoadPlugin(lPlugin);
    PrintMessages();
    if (!lLoad) {
        Out(stderr, "veskbatch: cannot load the plug-in " + lPlugin + ": " + lLoad.errorString().asChar());
        return 2;
    }

    std::vector<std::string> const lLoaded = vesk::LoadedPlugins();
    std::string const lLoadedName = lLoaded.empty() ? lPlugin : lLoaded.back();

    int lStatus = 0;
    std::vector<std::string> lLines;
    for (Command const& lCommand : lCommands) {
        Out(stdout, "> " + lCommand.text);
        MStatus const lRun = vesk::RunText(lCommand.text, lLines);
        bool const lReported = PrintMessages();
        if (!lRun) {
            // A failure the command did not explain still gets a text.
            if (!lReported) Out(stderr, std::string("error: ") + lRun.errorString().asChar());
            Out(stderr, "veskbatch: stopped: " + lCommand.origin + ": " + lCommand.text);
            lStatus = 1;
            break;
        }
        for (std::string const& lLine : lLines) Out(stdout, lLine);
    }

    MStatus const lUnload = vesk::UnloadPlugin(lLoadedName);
    PrintMessages();
    if (!lUnload && lStatus == 0) {
        Out(stderr, "veskbatch: the plug-in " + lPlugin + " did not unload");
        lStatus = 1;
    }
    // Output that could not be written is no success either.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && lStatus == 0) lStatus = 1;
    return lStatus;
}
