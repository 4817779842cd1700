/*
 * Keeps a reference to the manager, which must outlive its use here.
 */
#include "nativeio/kvynexporter.h"

namespace vynsdk_400 {

KVynExporter::KVynExporter(KVynSdkManager& pManager) : mManager(pManager) {}

KVynExporter::~KVynExporter() {}

}  // namespace vynsdk_400
