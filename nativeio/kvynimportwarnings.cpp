/*
 * Sets up the base accumulator and finds entries by a scan in index order, so the first of several
 * equal descriptions wins.
 */
#include "nativeio/kvynimportwarnings.h"

namespace vynsdk_400 {

KVynImportWarnings::KVynImportWarnings() : KVynUserNotification("ImportWarnings.txt", "Import warnings") {}

KVynImportWarnings::~KVynImportWarnings() {}

KVynUserNotification::AccumulatorEntry const* KVynImportWarnings::FindEntry(char const* pDescription) const {
    // Null finds nothing and never reaches the comparison.
    if (!pDescription) return nullptr;
    for (int i = 0; i < GetNbEntries(); ++i) {
        AccumulatorEntry const* lEntry = GetEntry(i);
        if (lEntry && lEntry->GetDescription() == pDescription) return lEntry;
    }
    return nullptr;
}

}  // namespace vynsdk_400
