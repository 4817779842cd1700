// The manager's kinds whose classes live in this folder: the import and
// export fronts, made, listed and destroyed by the manager.
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KVynExporter* KVynSdkManager::CreateKVynExporter() {
    KVynExporter* lExporter = AllocateKVynExporter();
    // Only a listed front can be destroyed through DestroyKVynExporter, so a new one is added
    // here; a null one is not.
    if (lExporter) mExporters.Add(lExporter);
    return lExporter;
}
KVynExporter* KVynSdkManager::AllocateKVynExporter() { return new KVynExporter(*this); }

KVynImporter* KVynSdkManager::CreateKVynImporter() {
    KVynImporter* lImporter = AllocateKVynImporter();
    if (lImporter) mImporters.Add(lImporter);
    return lImporter;
}
KVynImporter* KVynSdkManager::AllocateKVynImporter() { return new KVynImporter(*this); }

// The pointer must come from a KVynExporter pointer: the cast back checks nothing, and delete
// needs the real type to run the destructor.
void KVynSdkManager::DeleteExporter(void* pExporter) { delete static_cast<KVynExporter*>(pExporter); }
void KVynSdkManager::DeleteImporter(void* pImporter) { delete static_cast<KVynImporter*>(pImporter); }

bool KVynSdkManager::DestroyKVynExporter(KVynExporter* pExporter) {
    if (!mExporters.Remove(pExporter)) {
        NotFound();
        return false;
    }
    DeleteExporter(pExporter);
    return true;
}

bool KVynSdkManager::DestroyKVynImporter(KVynImporter* pImporter) {
    // Removal from the list comes before the delete and doubles as the ownership check. A pointer
    // that is not listed ends in NotFound and is not deleted.
    if (!mImporters.Remove(pImporter)) {
        NotFound();
        return false;
    }
    DeleteImporter(pImporter);
    return true;
}

}  // namespace vynsdk_400
