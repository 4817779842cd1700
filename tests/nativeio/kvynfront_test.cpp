// The import and export fronts: made with a manager, deleted through their
// base.
#include <gtest/gtest.h>

#include <memory>

#include "nativeio/kvynexporter.h"
#include "nativeio/kvynimporter.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Checks that importer and exporter hand back the very manager they were built with, and that
// deleting an importer through its base pointer runs the derived destructor, which raises a
// counter held by the test from 0 to 1.
struct CountingImporter : KVynImporter {
    CountingImporter(KVynSdkManager& pManager, int& pCount) : KVynImporter(pManager), mCount(pCount) {}
    ~CountingImporter() override { ++mCount; }
    int& mCount;
};

TEST(Fronts, KeepTheManagerAndDeleteVirtually) {
    KVynSdkManager lManager;
    int lDeleted = 0;
    std::unique_ptr<KVynImporter> lImporter = std::make_unique<CountingImporter>(lManager, lDeleted);
    EXPECT_EQ(&lImporter->GetSdkManager(), &lManager);
    lImporter.reset();
    EXPECT_EQ(lDeleted, 1);
    KVynExporter lExporter(lManager);
    EXPECT_EQ(&lExporter.GetSdkManager(), &lManager);
}

}  // namespace
