/*
 * Starts a matcher bound to its manager, with no import driver set yet.
 */
#include "hostimport/vynveskmergenodematcher.h"

namespace vynsdk_400 {

VynVeskMergeNodeMatcher::VynVeskMergeNodeMatcher(VynVeskSdkManager& pManager)
    : mManager(pManager), mImportDriver(nullptr) {}

VynVeskMergeNodeMatcher::~VynVeskMergeNodeMatcher() {}

}  // namespace vynsdk_400
