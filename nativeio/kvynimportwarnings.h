// KVynImportWarnings: the notification accumulator an importer fills with
// what its last import mended in the file (kind "Warning", a description
// and the count as detail). It only keeps the entries; it presents nothing
// and opens no log unless its owner starts an accumulation.
#pragma once

#include "nativeio/kvynusernotification.h"

namespace vynsdk_400 {

class KVynImportWarnings : public KVynUserNotification {
public:
    KVynImportWarnings();
    ~KVynImportWarnings() override;

    void InitOutput() override {}
    void TerminateOutput() override {}
    void StartOutput() override {}
    bool SendEntry(AccumulatorEntry const&, bool) override { return true; }
    bool SendAllEntries(KArrayTemplate<AccumulatorEntry*> const&, bool) override { return true; }
    void StopOutput() override {}

    // The entry of that description, or null.
    AccumulatorEntry const* FindEntry(char const* pDescription) const;
};

}  // namespace vynsdk_400
