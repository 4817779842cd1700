// The character bridge: scene characters to and from the host's character
// solver, which is reached only through its script procedures (ZRA...). A
// host without them gets nothing and nothing is an error.
#pragma once

namespace vynsdk_400 {

class KVynCharacter;
class KVynScene;

// True when the host answers 1 to "exists <name>"; asked anew each time.
bool ProcedureExist(char const* pName);

// The drivers' four points; the pre-hooks do nothing.
bool VYNCharacterPreLoad(KVynScene* pScene);
bool VYNCharacterPostLoad(KVynScene* pScene);
bool VYNCharacterPreSave(KVynScene* pScene);
bool VYNCharacterPostSave(KVynScene* pScene);

// One character's links to host character pHostIndex, then characterized;
// 0 when a procedure is missing.
int ExtractCharacterFromVyn(KVynCharacter* pCharacter, int pHostIndex);
// The links of host character pHostIndex into the scene character; 0 when
// the procedure is missing.
int ExtractCharacterFromVesk(int pHostIndex, KVynScene* pScene, KVynCharacter* pCharacter);

// Character properties do not travel.
void VYNParam2ZRAProperty(KVynCharacter* pCharacter, int pHostIndex);
void ZRAProperty2VYNParam(int pHostIndex, KVynCharacter* pCharacter);

}  // namespace vynsdk_400
