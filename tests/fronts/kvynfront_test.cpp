// The import and export fronts: made with a manager, deleted through their
// base by that manager only.
#include <gtest/gtest.h>

#include <type_traits>

#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Whether T's own operator delete can be named from outside.
template <class T, class = void>
struct PublicClassDelete : std::false_type {};
template <class T>
struct PublicClassDelete<T, decltype(void(&T::operator delete))> : std::true_type {};

// Naming the fronts' own operator delete from a subclass compiles only when
// they declare one; a `delete p` for their pointers (a smart pointer's
// default deleter's too) then finds it and is refused, since a caller cannot
// reach it: a manager-made front would otherwise be deleted twice.
struct ImporterProbe : KVynImporter {
    using KVynImporter::operator delete;
};
struct ExporterProbe : KVynExporter {
    using KVynExporter::operator delete;
};
static_assert(PublicClassDelete<ImporterProbe>::value, "the check sees a reachable operator delete");
static_assert(!PublicClassDelete<KVynImporter>::value, "importers are deleted by their manager only");
static_assert(!PublicClassDelete<KVynExporter>::value, "exporters are deleted by their manager only");
// A front on the stack stays the caller's.
static_assert(std::is_destructible<KVynImporter>::value, "an importer may live on the stack");
static_assert(std::is_destructible<KVynExporter>::value, "an exporter may live on the stack");

struct CountingManager;

struct CountingImporter : KVynImporter {
    CountingImporter(KVynSdkManager& pManager, int& pCount) : KVynImporter(pManager), mCount(pCount) {}
    ~CountingImporter() override { ++mCount; }
    int& mCount;
    friend struct CountingManager;
};

struct CountingManager : KVynSdkManager {
    explicit CountingManager(int& pDeleted) : mDeleted(pDeleted) {}
    KVynImporter* AllocateKVynImporter() override { return new CountingImporter(*this, mDeleted); }
    int& mDeleted;
};

TEST(Fronts, KeepTheManagerAndAreDeletedVirtuallyByIt) {
    int lDeleted = 0;
    CountingManager lManager(lDeleted);
    KVynImporter* lImporter = lManager.CreateKVynImporter();
    ASSERT_NE(nullptr, lImporter);
    EXPECT_EQ(&lImporter->GetSdkManager(), &lManager);
    EXPECT_TRUE(lManager.DestroyKVynImporter(lImporter));
    EXPECT_EQ(1, lDeleted);
    EXPECT_FALSE(lManager.DestroyKVynImporter(lImporter));
    EXPECT_STREQ("Object not found", lManager.GetLastErrorString());
    KVynExporter lExporter(lManager);
    EXPECT_EQ(&lExporter.GetSdkManager(), &lManager);
}

TEST(Fronts, GoWithTheirManager) {
    int lDeleted = 0;
    auto* lManager = new CountingManager(lDeleted);
    lManager->CreateKVynImporter();
    lManager->CreateKVynImporter();
    EXPECT_NE(nullptr, lManager->CreateKVynExporter());
    delete lManager;
    EXPECT_EQ(2, lDeleted);
}

}  // namespace
