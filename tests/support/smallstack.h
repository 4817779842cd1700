// Deep-chain tests run their walks on a thread with a small stack, which
// any walk that recursed along the depth would overflow.
#pragma once

#include <pthread.h>

#include <cstddef>

#include <gtest/gtest.h>

namespace vyntest {

// The sanitised build is slower and several times larger per node, and the
// 32-bit build runs emulated in a 4 GiB address space: shorter chains, which
// a small stack still could not hold if any walk recursed. The optimised
// native build walks the full 100k.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDeepChainDepth = 10000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kDeepChainDepth = 10000;
#elif defined(__i386__)
constexpr int kDeepChainDepth = 20000;
#else
constexpr int kDeepChainDepth = 100000;
#endif
#elif defined(__i386__)
constexpr int kDeepChainDepth = 20000;
#else
constexpr int kDeepChainDepth = 100000;
#endif

// Runs the call on a thread with a stack of the given size.
template <class Call>
void OnSmallStack(Call pCall, size_t pStackBytes = 256 * 1024) {
    pthread_attr_t lAttributes;
    pthread_attr_init(&lAttributes);
    pthread_attr_setstacksize(&lAttributes, pStackBytes);
    pthread_t lThread;
    auto lRun = [](void* pData) -> void* {
        (*static_cast<Call*>(pData))();
        return nullptr;
    };
    ASSERT_EQ(0, pthread_create(&lThread, &lAttributes, lRun, &pCall));
    pthread_join(lThread, nullptr);
    pthread_attr_destroy(&lAttributes);
}

}  // namespace vyntest
