// Plug-in registration, the loader, and running translators.
#include <dlfcn.h>
#include <sys/stat.h>

#include <memory>

#include "host.h"
#include "vesk/mfnplugin.h"
#include "vesk/mpxfiletranslator.h"

using namespace vesk::detail;

namespace {

// Entry points as the plug-in defines them: C++ names at global scope.
const char* const kInitializeSymbol = "_Z16initializePlugin7MObject";
// The mangled name spells out the signature: 18 is the length of uninitializePlugin and 7MObject
// its one by-value parameter. An entry point declared extern "C", or taking the MObject by
// reference, exports another symbol and LoadPlugin turns the library away.
const char* const kUninitializeSymbol = "_Z18uninitializePlugin7MObject";
typedef MStatus (*EntryPoint)(MObject);

// The pointer goes into the host's vector of records, so it holds until a plug-in is added or
// removed. Keep the id, not the pointer, across calls that may do either.
PluginRecord* FindPlugin(uint32_t pId) {
    for (PluginRecord& p : H().plugins)
        if (p.id == pId) return &p;
    return nullptr;
}

PluginRecord* FindPlugin(const std::string& pName) {
    for (PluginRecord& p : H().plugins)
        if (p.name == pName) return &p;
    return nullptr;
}

MObject PluginObject(uint32_t pId) {
    std::shared_ptr<ObjectBody> lBody = std::make_shared<ObjectBody>();
    lBody->kind = ObjectBody::kPlugin;
    lBody->plugin = pId;
    return Access::FromBody(lBody);
}

// Gives 0 for a null object, an object of another kind, or a plug-in no longer listed. Callers
// test for that 0, so no record may have the id 0.
uint32_t PluginOf(const MObject& pObject) {
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(pObject);
    if (!lBody || lBody->kind != ObjectBody::kPlugin || !FindPlugin(lBody->plugin)) return 0;
    return lBody->plugin;
}

// Accepts "my_cmd2" but not "2cmd", "my-cmd" or an empty name. The casts matter because isdigit
// and isalnum are undefined for negative char values.
bool ValidCommandName(const std::string& p) {
    if (p.empty() || std::isdigit(static_cast<unsigned char>(p[0]))) return false;
    for (char c : p)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// What a plug-in left registered goes with it, noted as an error.
void DropRegistrations(uint32_t pPlugin, const std::string& pName) {
    // Must run before dlclose, as LoadPlugin and UnloadPlugin do: entries left behind would hold
    // creator pointers into unmapped code.
    Host& lHost = H();
    for (auto lIt = lHost.commands.begin(); lIt != lHost.commands.end();) {
        // The kind is tested too, so commands that no plug-in made stay, whatever their plugin
        // field holds.
        if (lIt->second.kind == CommandEntry::kPlugin && lIt->second.plugin == pPlugin) {
            lHost.Error("plug-in " + pName + " left the command " + lIt->first + " registered");
            lIt = lHost.commands.erase(lIt);
        } else {
            ++lIt;
        }
    }
    for (auto lIt = lHost.translators.begin(); lIt != lHost.translators.end();) {
        if (lIt->second.plugin == pPlugin) {
            lHost.Error("plug-in " + pName + " left the translator " + lIt->first + " registered");
            lIt = lHost.translators.erase(lIt);
        } else {
            ++lIt;
        }
    }
}

void ForgetPlugin(uint32_t pId) {
    std::vector<PluginRecord>& lPlugins = H().plugins;
    for (size_t i = 0; i < lPlugins.size(); ++i)
        if (lPlugins[i].id == pId) {
            lPlugins.erase(lPlugins.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool IsFile(const std::string& pPath) {
    struct stat lInfo;
    return ::stat(pPath.c_str(), &lInfo) == 0 && S_ISREG(lInfo.st_mode);
}

std::string FindPluginFile(const std::string& pName) {
    // A name with a slash is a path as it stands: no ".so" is added and the search list is not
    // used.
    if (pName.find('/') != std::string::npos) return IsFile(pName) ? pName : std::string();
    std::string lFile = pName;
    // The size test comes first because size() - 3 would wrap around for shorter names. Both "foo"
    // and "foo.so" end as "foo.so".
    if (lFile.size() < 3 || lFile.compare(lFile.size() - 3, 3, ".so") != 0) lFile += ".so";
    const char* lPath = std::getenv("VESK_PLUG_IN_PATH");
    std::string lList = lPath ? lPath : "";
    size_t lStart = 0;
    // Splits the list at semicolons; the first match wins. With "/a;;/b/" and "foo" it tries
    // /a/foo.so, skips the empty entry, then tries /b/foo.so without doubling the slash. An unset
    // variable acts as an empty list.
    while (lStart <= lList.size()) {
        size_t lEnd = lList.find(';', lStart);
        if (lEnd == std::string::npos) lEnd = lList.size();
        std::string lDir = lList.substr(lStart, lEnd - lStart);
        if (!lDir.empty()) {
            std::string lCandidate = lDir + (lDir.back() == '/' ? "" : "/") + lFile;
            if (IsFile(lCandidate)) return lCandidate;
        }
        lStart = lEnd + 1;
    }
    return std::string();
}

std::string PluginName(const std::string& pPath) {
    // "/opt/p/foo.so" gives "foo". Plug-ins are listed under this name, so equally named files in
    // two directories count as the same plug-in.
    size_t lSlash = pPath.rfind('/');
    std::string lName = lSlash == std::string::npos ? pPath : pPath.substr(lSlash + 1);
    if (lName.size() > 3 && lName.compare(lName.size() - 3, 3, ".so") == 0) lName.resize(lName.size() - 3);
    return lName;
}

}  // namespace

namespace vesk {

MStatus LoadPlugin(const std::string& pName) {
    Host& lHost = H();
    std::string lPath = FindPluginFile(pName);
    if (lPath.empty()) {
        lHost.Error("plug-in not found: " + pName);
        return MStatus(MStatus::kNotFound, "plug-in not found: " + pName);
    }
    std::string lName = PluginName(lPath);
    if (FindPlugin(lName)) return MStatus(MStatus::kFailure, "plug-in already loaded: " + lName);
    // RTLD_NOW binds the undefined functions here, so a missing one fails the load and not some
    // later call. RTLD_LOCAL keeps the plug-in's symbols from resolving those of libraries loaded
    // later, which matters as plug-ins share their entry point names.
    void* lHandle = ::dlopen(lPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lHandle) {
        // dlerror hands out its text once and then clears it, so it is read before another dl
        // call; it may be null.
        const char* lWhy = ::dlerror();
        std::string lText = "cannot load " + lPath + ": " + (lWhy ? lWhy : "unknown reason");
        lHost.Error(lText);
        return MStatus(MStatus::kFailure, lText);
    }
    EntryPoint lInit = reinterpret_cast<EntryPoint>(::dlsym(lHandle, kInitializeSymbol));
    EntryPoint lUninit = reinterpret_cast<EntryPoint>(::dlsym(lHandle, kUninitializeSymbol));
    if (!lInit || !lUninit) {
        ::dlclose(lHandle);
        lHost.Error("not a plug-in (no initializePlugin and uninitializePlugin): " + lPath);
        return MStatus(MStatus::kFailure, "not a plug-in: " + lPath);
    }
    PluginRecord lRecord;
    lRecord.id = lHost.nextPlugin++;
    lRecord.name = lName;
    lRecord.path = lPath;
    lRecord.handle = lHandle;
    lRecord.loaded = true;
    // The record must be listed before lInit runs: an MFnPlugin built in there checks its object
    // through PluginOf, which looks the id up in this vector.
    lHost.plugins.push_back(lRecord);
    MStatus lStatus = lInit(PluginObject(lRecord.id));
    if (!lStatus) {
        lHost.Error("initializePlugin of " + lName + " failed: " + lStatus.errorString().asChar());
        // What the plug-in registered before it failed goes first, then its record, and last the
        // library that holds the code.
        DropRegistrations(lRecord.id, lName);
        ForgetPlugin(lRecord.id);
        ::dlclose(lHandle);
        return lStatus;
    }
    return MStatus::kSuccess;
}

MStatus UnloadPlugin(const std::string& pName) {
    Host& lHost = H();
    // Takes "foo", "foo.so" or a whole path, since PluginName reduces them to the same key. A
    // record without a handle is in-process and is left to ReleaseInProcessPlugin.
    PluginRecord* lRecord = FindPlugin(PluginName(pName));
    if (!lRecord || !lRecord->handle) return MStatus(MStatus::kNotFound, "plug-in not loaded: " + pName);
    EntryPoint lUninit = reinterpret_cast<EntryPoint>(::dlsym(lRecord->handle, kUninitializeSymbol));
    // These are copied out because lRecord points into the vector, which may change while the
    // plug-in's own code runs in lUninit.
    uint32_t lId = lRecord->id;
    std::string lName = lRecord->name;
    void* lHandle = lRecord->handle;
    MStatus lStatus = lUninit ? lUninit(PluginObject(lId)) : MStatus(MStatus::kFailure, "no uninitializePlugin");
    if (!lStatus) {
        lHost.Error("uninitializePlugin of " + lName + " failed: the plug-in stays loaded");
        return lStatus;
    }
    DropRegistrations(lId, lName);
    ForgetPlugin(lId);
    ::dlclose(lHandle);
    return MStatus::kSuccess;
}

std::vector<std::string> LoadedPlugins() {
    std::vector<std::string> lOut;
    for (const PluginRecord& p : H().plugins) lOut.push_back(p.name);
    return lOut;
}

MObject InProcessPlugin(const std::string& pName) {
    Host& lHost = H();
    // Asking again for a known name gives an object with the same id, so registrations made
    // through either belong to one plug-in.
    PluginRecord* lKnown = FindPlugin(pName);
    if (lKnown) return PluginObject(lKnown->id);
    // The handle is not set, and that is how UnloadPlugin and ReleaseInProcessPlugin tell this
    // record from one opened with dlopen.
    PluginRecord lRecord;
    lRecord.id = lHost.nextPlugin++;
    lRecord.name = pName;
    lHost.plugins.push_back(lRecord);
    return PluginObject(lRecord.id);
}

void ReleaseInProcessPlugin(const std::string& pName) {
    PluginRecord* lRecord = FindPlugin(pName);
    // Plug-ins loaded from a file are passed over: they must go through UnloadPlugin so that
    // uninitializePlugin gets to run.
    if (!lRecord || lRecord->handle) return;
    uint32_t lId = lRecord->id;
    DropRegistrations(lId, pName);
    ForgetPlugin(lId);
}

bool CommandExists(const std::string& pWord) { return H().commands.count(pWord) != 0; }

bool TranslatorExists(const std::string& pName) { return H().translators.count(pName) != 0; }

namespace {

std::unique_ptr<MPxFileTranslator> MakeTranslator(const std::string& pName, MStatus& pStatus) {
    // Makes a new translator for each call, owned by the caller and deleted when its run ends. A
    // null result comes with a failing pStatus for the caller to hand on.
    auto lIt = H().translators.find(pName);
    if (lIt == H().translators.end()) {
        pStatus = MStatus(MStatus::kNotFound, "no translator " + pName);
        return nullptr;
    }
    // The cast checks nothing at run time, so a creator must return a pointer to an
    // MPxFileTranslator.
    std::unique_ptr<MPxFileTranslator> lTranslator(static_cast<MPxFileTranslator*>(lIt->second.creator()));
    pStatus = lTranslator ? MStatus(MStatus::kSuccess) : MStatus(MStatus::kFailure, "the creator of " + pName + " made nothing");
    return lTranslator;
}

}  // namespace

MStatus RunTranslatorReader(const std::string& pTranslator, const std::string& pFile) {
    MStatus lStatus;
    std::unique_ptr<MPxFileTranslator> lTranslator = MakeTranslator(pTranslator, lStatus);
    if (!lTranslator) return lStatus;
    // Asked first, so that reader is not called on a translator that says it cannot read. The
    // options go in as an empty string.
    if (!lTranslator->haveReadMethod()) return MStatus(MStatus::kFailure, pTranslator + " cannot read");
    MFileObject lFile;
    lFile.setRawFullName(MString(pFile));
    return lTranslator->reader(lFile, MString(), MPxFileTranslator::kImportAccessMode);
}

MStatus RunTranslatorWriter(const std::string& pTranslator, const std::string& pFile) {
    MStatus lStatus;
    std::unique_ptr<MPxFileTranslator> lTranslator = MakeTranslator(pTranslator, lStatus);
    if (!lTranslator) return lStatus;
    if (!lTranslator->haveWriteMethod()) return MStatus(MStatus::kFailure, pTranslator + " cannot write");
    MFileObject lFile;
    lFile.setRawFullName(MString(pFile));
    return lTranslator->writer(lFile, MString(), MPxFileTranslator::kExportAccessMode);
}

int IdentifyFile(const std::string& pTranslator, const std::string& pFile, const std::string& pBuffer) {
    MStatus lStatus;
    std::unique_ptr<MPxFileTranslator> lTranslator = MakeTranslator(pTranslator, lStatus);
    // Here -1 means there was no translator to ask; otherwise the translator's own answer is
    // returned as a number.
    if (!lTranslator) return -1;
    MFileObject lFile;
    lFile.setRawFullName(MString(pFile));
    // The size is passed as a short, so it is capped: 40000 bytes are announced as 32767, where a
    // plain cast would typically give -25536.
    short lSize = static_cast<short>(pBuffer.size() > 32767 ? 32767 : pBuffer.size());
    return lTranslator->identifyFile(lFile, pBuffer.c_str(), lSize);
}

}  // namespace vesk

// ---- MFnPlugin ---------------------------------------------------------------------

MFnPlugin::MFnPlugin(MObject& pObject, const char* pVendor, const char* pVersion, const char* pRequiredApiVersion, MStatus* pStatus) {
    VESK_CALL("MFnPlugin::MFnPlugin", pStatus);
    if (lCall.Failed()) return;
    uint32_t lId = PluginOf(pObject);
    if (!lId) {
        lCall.Done(MStatus::kInvalidParameter, "not a plug-in object");
        return;
    }
    mObject = pObject;
    PluginRecord* lRecord = FindPlugin(lId);
    // A std::string cannot be assigned a null pointer, hence the empty fallback. The fields live
    // in the record, so a later MFnPlugin on the same plug-in overwrites them.
    lRecord->vendor = pVendor ? pVendor : "";
    lRecord->version = pVersion ? pVersion : "";
    lRecord->apiVersion = pRequiredApiVersion ? pRequiredApiVersion : "";
    lCall.Done(MStatus::kSuccess);
}

MStatus MFnPlugin::registerCommand(const MString& pName, MCreatorFunction pCreator, MCreateSyntaxFunction) {
    VESK_CALL("MFnPlugin::registerCommand", nullptr);
    if (lCall.Failed()) return lCall.Status();
    uint32_t lId = PluginOf(mObject);
    if (!lId) return lCall.Done(MStatus::kInvalidParameter, "no plug-in attached");
    if (!ValidCommandName(pName.str()) || !pCreator) return lCall.Done(MStatus::kInvalidParameter, "invalid command name or creator: " + pName.str());
    Host& lHost = H();
    // A taken name is refused, not replaced, whether the command belongs to a plug-in or is of
    // another kind.
    if (lHost.commands.count(pName.str())) return lCall.Done(MStatus::kFailure, "a command named " + pName.str() + " already exists");
    CommandEntry lEntry;
    lEntry.kind = CommandEntry::kPlugin;
    lEntry.creator = pCreator;
    // The id ties the entry to its owner: deregisterCommand compares it and DropRegistrations
    // sweeps by it.
    lEntry.plugin = lId;
    lHost.commands[pName.str()] = lEntry;
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnPlugin::deregisterCommand(const MString& pName) {
    VESK_CALL("MFnPlugin::deregisterCommand", nullptr);
    if (lCall.Failed()) return lCall.Status();
    uint32_t lId = PluginOf(mObject);
    Host& lHost = H();
    auto lIt = lHost.commands.find(pName.str());
    // A command of another owner is answered like a missing one, so a plug-in can remove just its
    // own.
    if (!lId || lIt == lHost.commands.end() || lIt->second.kind != CommandEntry::kPlugin || lIt->second.plugin != lId)
        return lCall.Done(MStatus::kNotFound, "this plug-in has no command " + pName.str());
    lHost.commands.erase(lIt);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnPlugin::registerFileTranslator(const MString& pName, const char*, MCreatorFunction pCreator, const char*, const char*, bool) {
    VESK_CALL("MFnPlugin::registerFileTranslator", nullptr);
    if (lCall.Failed()) return lCall.Status();
    uint32_t lId = PluginOf(mObject);
    if (!lId) return lCall.Done(MStatus::kInvalidParameter, "no plug-in attached");
    // Unlike command names, translator names need only be non-empty. The unnamed parameters have
    // no effect.
    if (pName.length() == 0 || !pCreator) return lCall.Done(MStatus::kInvalidParameter, "invalid translator name or creator");
    Host& lHost = H();
    if (lHost.translators.count(pName.str())) return lCall.Done(MStatus::kFailure, "a translator named " + pName.str() + " already exists");
    TranslatorEntry lEntry;
    lEntry.creator = pCreator;
    lEntry.plugin = lId;
    lEntry.name = pName.str();
    lHost.translators[pName.str()] = lEntry;
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnPlugin::deregisterFileTranslator(const MString& pName) {
    VESK_CALL("MFnPlugin::deregisterFileTranslator", nullptr);
    if (lCall.Failed()) return lCall.Status();
    uint32_t lId = PluginOf(mObject);
    Host& lHost = H();
    auto lIt = lHost.translators.find(pName.str());
    if (!lId || lIt == lHost.translators.end() || lIt->second.plugin != lId)
        return lCall.Done(MStatus::kNotFound, "this plug-in has no translator " + pName.str());
    lHost.translators.erase(lIt);
    return lCall.Done(MStatus::kSuccess);
}

// Like the getters below, this reads the record at call time. Without a listed plug-in the string
// is empty and the status kInvalidParameter; pStatus may be null.
MString MFnPlugin::vendor(MStatus* pStatus) const {
    PluginRecord* r = FindPlugin(PluginOf(mObject));
    if (pStatus) *pStatus = r ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return r ? MString(r->vendor) : MString();
}

MString MFnPlugin::version(MStatus* pStatus) const {
    PluginRecord* r = FindPlugin(PluginOf(mObject));
    if (pStatus) *pStatus = r ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return r ? MString(r->version) : MString();
}

MString MFnPlugin::apiVersion(MStatus* pStatus) const {
    PluginRecord* r = FindPlugin(PluginOf(mObject));
    if (pStatus) *pStatus = r ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return r ? MString(r->apiVersion) : MString();
}

MString MFnPlugin::name(MStatus* pStatus) const {
    PluginRecord* r = FindPlugin(PluginOf(mObject));
    if (pStatus) *pStatus = r ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return r ? MString(r->name) : MString();
}

MString MFnPlugin::loadPath(MStatus* pStatus) const {
    PluginRecord* r = FindPlugin(PluginOf(mObject));
    if (pStatus) *pStatus = r ? MStatus::kSuccess : MStatus::kInvalidParameter;
    if (!r) return MString();
    // "/opt/p/foo.so" gives "/opt/p". An in-process plug-in has no path set, so it gets an empty
    // string with a success status.
    size_t lSlash = r->path.rfind('/');
    return MString(lSlash == std::string::npos ? std::string() : r->path.substr(0, lSlash));
}
