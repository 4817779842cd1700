/*
 * Like the export front, borrows its manager and never destroys it.
 */
#include "nativeio/kvynimporter.h"

namespace vynsdk_400 {

KVynImporter::KVynImporter(KVynSdkManager& pManager) : mManager(pManager) {}

KVynImporter::~KVynImporter() {}

}  // namespace vynsdk_400
