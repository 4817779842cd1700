/*
 * Keeps the shared driver's storage and its release, which may be repeated because deleting a null
 * pointer does nothing.
 */
#include "hostimport/commandimportbase.h"

#include "hostimport/import/vynveskimport.h"

namespace vynsdk_400 {

VynVeskImport* CommandImportBase::smImporter = nullptr;
KString CommandImportBase::smFileName;

CommandImportBase::CommandImportBase() {}

CommandImportBase::~CommandImportBase() {}

void CommandImportBase::ReleaseImporter() {
    delete smImporter;
    smImporter = nullptr;
}

}  // namespace vynsdk_400
