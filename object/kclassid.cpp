#include "object/kclassid.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/base/kbaselib.h"
#include "kernel/strings/klowercase.h"
#include "object/kclassidfilter.h"
#include "object/kplug.h"

int GlobalClassIdNone = -1;

namespace {

// All registry state is constant-initialised: registrations from static
// initialisers in any file, in any order, find it ready.
std::unordered_map<std::string, int>* gClassTable = nullptr;
std::vector<KClassDefinition*>* gClassDefinitions = nullptr;
// Filters of definitions replaced by a later registration of the same id;
// still owned here so they are deleted with the others.
struct RetiredFilter {
    KClassDefinition* mDefinition;
    KClassIdFilter* mFilter;
};
std::vector<RetiredFilter>* gRetiredFilters = nullptr;
// Explicit ids beyond this are not stored in the definitions table.
int const kMaxTableClassId = 1 << 20;
int gGlobalClassId = 3;
int gGlobalGroupId = 3;
bool gHooksInstalled = false;

std::unordered_map<std::string, int>& ClassTable() {
    if (!gClassTable) gClassTable = new std::unordered_map<std::string, int>;
    return *gClassTable;
}

void RetireFilter(KClassDefinition* pDefinition) {
    if (!pDefinition->mFilter) return;
    if (!gRetiredFilters) gRetiredFilters = new std::vector<RetiredFilter>;
    gRetiredFilters->push_back({pDefinition, pDefinition->mFilter});
}

}  // namespace

void KObjectLib_InstallHooks() {
    gHooksInstalled = true;
    KBaseLib_SetPlugHooks(&KPlug_Init, &KPlug_Terminate);
}

int KPlug_RegisterClassId(KClassDefinition* pDefinition, int pClassId) {
    if (!gHooksInstalled) KObjectLib_InstallHooks();
    if (pClassId == -1) pClassId = gGlobalClassId++;
    if (!pDefinition || pClassId <= 0 || pClassId > kMaxTableClassId) return pClassId;

    ClassTable()[KLowerCase(pDefinition->mName)] = pClassId;

    if (!gClassDefinitions) {
        gClassDefinitions = new std::vector<KClassDefinition*>;
        KClassDefinition* lNone = new KClassDefinition{&GlobalClassIdNone, nullptr, "None", nullptr};
        gClassDefinitions->push_back(lNone);
        // Built after the table exists, so the "None" filter has no filter of its own.
        lNone->mFilter = new KClassIdFilter(-1);
    }

    size_t const lIndex = static_cast<size_t>(pClassId) + 1;
    if (gClassDefinitions->size() <= lIndex) gClassDefinitions->resize(lIndex + 1, nullptr);
    // A replaced definition (or a second registration of the same one) hands
    // its filter to the registry, so KPlug_Terminate still deletes it.
    KClassDefinition* lOld = (*gClassDefinitions)[lIndex];
    if (lOld) RetireFilter(lOld);
    if (lOld != pDefinition) RetireFilter(pDefinition);
    (*gClassDefinitions)[lIndex] = pDefinition;
    pDefinition->mFilter = new KClassIdFilter(pClassId);
    return pClassId;
}

int KPlug_RegisterSDKClassId(char const* pName) {
    int const lId = gGlobalClassId++;
    ClassTable()[KLowerCase(pName)] = lId;
    return lId;
}

int KPlug_RegisterClassGroupId(char const*, int pGroupId) {
    if (pGroupId == -1) return gGlobalGroupId++;
    return pGroupId;
}

int KPlug_GetClassId(char const* pName) {
    if (!pName) return 0;
    auto& lTable = ClassTable();
    auto lIt = lTable.find(KLowerCase(pName));
    return lIt == lTable.end() ? 0 : lIt->second;
}

KClassDefinition* KPlug_GetClassDefinition(int pClassId) {
    if (!gClassDefinitions || pClassId < -1) return nullptr;
    size_t const lIndex = static_cast<size_t>(pClassId) + 1;
    if (lIndex >= gClassDefinitions->size()) return nullptr;
    return (*gClassDefinitions)[lIndex];
}

KPlugFilter* KPlug_GetFilter(int pClassId) {
    KClassDefinition* lDefinition = KPlug_GetClassDefinition(pClassId);
    return lDefinition ? lDefinition->mFilter : nullptr;
}

void KPlug_Check() {}

int KPlug_GetClassDefinitionCount() {
    return gClassDefinitions ? static_cast<int>(gClassDefinitions->size()) : 0;
}

bool KPlug_IsClassInChain(KClassDefinition const* pDefinition, int pClassId) {
    if (pClassId == 0) return false;  // never assigned; unregistered classes read 0
    for (; pDefinition; pDefinition = pDefinition->mParent) {
        if (pDefinition->mClassIdLocation && *pDefinition->mClassIdLocation == pClassId) return true;
    }
    return false;
}

void KPlug_ClearClassTables() {
    delete gClassTable;
    gClassTable = nullptr;
    // Gather first: a definition may sit at two ids or also have a retired
    // filter, and each filter must be deleted once.
    std::vector<KClassIdFilter*> lFilters;
    if (gClassDefinitions) {
        auto& lDefinitions = *gClassDefinitions;
        for (size_t i = lDefinitions.size(); i-- > 0;) {
            KClassDefinition* lDefinition = lDefinitions[i];
            if (lDefinition && lDefinition->mFilter) {
                lFilters.push_back(lDefinition->mFilter);
                lDefinition->mFilter = nullptr;
            }
        }
    }
    if (gRetiredFilters) {
        for (RetiredFilter& lRetired : *gRetiredFilters) {
            if (lRetired.mDefinition->mFilter == lRetired.mFilter) lRetired.mDefinition->mFilter = nullptr;
            lFilters.push_back(lRetired.mFilter);
        }
        delete gRetiredFilters;
        gRetiredFilters = nullptr;
    }
    std::unordered_set<KClassIdFilter*> lSeen;
    for (KClassIdFilter* lFilter : lFilters) {
        if (lSeen.insert(lFilter).second) lFilter->Destroy(0);
    }
    if (gClassDefinitions) {
        if (!gClassDefinitions->empty()) delete (*gClassDefinitions)[0];
        delete gClassDefinitions;
        gClassDefinitions = nullptr;
    }
}
