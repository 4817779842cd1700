// Script procedures: a running host may have procedures of its command
// language loaded (a character solver's, for one); tests define them with
// vesk::DefineProcedure. "exists" answers whether a word is a command or a
// procedure.
#include "host.h"
#include "vesk/veskhost.h"

namespace vesk {
namespace detail {
namespace {

MStatus ExistsCommand(Invocation& pCall, Value& pResult) {
    pResult = Value::Int(H().commands.count(pCall.positional[0].Text()) ? 1 : 0);
    return MStatus::kSuccess;
}

const CommandSpec kExistsSpec = {"exists", {}, false, 1, 1, ExistsCommand};

}  // namespace

void AddProcedureCommands(Host& pHost) {
    CommandEntry lEntry;
    lEntry.spec = &kExistsSpec;
    pHost.commands[kExistsSpec.word] = lEntry;
}

}  // namespace detail

bool DefineProcedure(const std::string& pName, ProcedureHandler pHandler, void* pData) {
    detail::Host& lHost = detail::H();
    auto lIt = lHost.commands.find(pName);
    if (!pHandler || pName.empty() || (lIt != lHost.commands.end() && lIt->second.kind != detail::CommandEntry::kProcedure))
        return false;
    detail::CommandEntry lEntry;
    lEntry.kind = detail::CommandEntry::kProcedure;
    lEntry.procedure = pHandler;
    lEntry.procedureData = pData;
    lHost.commands[pName] = lEntry;
    return true;
}

void RemoveProcedure(const std::string& pName) {
    detail::Host& lHost = detail::H();
    auto lIt = lHost.commands.find(pName);
    if (lIt != lHost.commands.end() && lIt->second.kind == detail::CommandEntry::kProcedure) lHost.commands.erase(lIt);
}

}  // namespace vesk
