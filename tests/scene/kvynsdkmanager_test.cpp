#include "scene/kvynsdkmanager.h"

#include <gtest/gtest.h>

using vynsdk_400::KVynSdkManager;

namespace {

struct PrefixCase {
    char const* mPrefix;
    char const* mName;
    char const* mExpected;
};

TEST(KVynSdkManagerPrefixName, CutsAtTheFirstSeparatorAndNeverDoublesThePrefix) {
    PrefixCase const lCases[] = {
        {"Model::", "", "Model::Name"},
        {"Model::", nullptr, "Model::Name"},
        {"Model::", "Cube", "Model::Cube"},
        {"Model::", "Model::Cube", "Model::Cube"},
        {"Model::", "Texture::Wood", "Model::Wood"},
        {"Model::", "a::b::c", "Model::b::c"},
        {"Model::", "::x", "Model::x"},
        {"Model::", "Material::", "Model::Name"},
        {"Model::", "a:b", "Model::a:b"},
        {"", "SubDeformer::Cluster 1", "Cluster 1"},
        {nullptr, "Deformer::Skin", "Skin"},
        {nullptr, "plain", "plain"},
        {"", "", "Name"},
    };
    for (PrefixCase const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName ? lCase.mName : "(null)");
        EXPECT_STREQ(KVynSdkManager::PrefixName(lCase.mPrefix, lCase.mName).ToChars(), lCase.mExpected);
    }
}

}  // namespace
