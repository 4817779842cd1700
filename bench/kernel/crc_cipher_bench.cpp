// Throughput of the CRC and cipher file layers over a 64 MiB buffer, beside a
// plain memcpy of the same buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "kernel/io/kchainedfile.h"
#include "kernel/io/kcrcfile.h"
#include "kernel/io/kencryptedfile.h"
#include "kernel/io/ktwofish.h"

namespace {

// Measures what each file layer costs per byte, from a bare memcpy through the checksum and the
// raw block cipher to reads and writes through the chained layers. The benchmarks share one source
// buffer, built on first use and only read afterwards, and those that produce bytes write them to
// a target of their own. Each reports iterations times kSize as bytes processed, so the rates
// compare directly.
const size_t kSize = 64u << 20;

std::vector<uint8_t>& Source() {
    static std::vector<uint8_t> sBytes = [] {
        std::vector<uint8_t> lBytes(kSize);
        uint32_t lState = 1;
        for (uint8_t& b : lBytes) {
            // A fixed seed gives the same bytes on every run. The shift takes higher bits because
            // the low bits of such a generator repeat after short periods; the first state,
            // 1103527590, yields the byte 198.
            lState = lState * 1103515245u + 12345u;
            b = static_cast<uint8_t>(lState >> 16);
        }
        return lBytes;
    }();
    return sBytes;
}

const char kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_Memcpy(benchmark::State& pState) {
    std::vector<uint8_t>& lSource = Source();
    std::vector<uint8_t> lTarget(kSize);
    for (auto _ : pState) {
        std::memcpy(lTarget.data(), lSource.data(), kSize);
        benchmark::DoNotOptimize(lTarget.data());
        // Makes the compiler treat the copied bytes as read, so that it cannot drop the copy or
        // move it out of the loop.
        benchmark::ClobberMemory();
    }
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Crc32Buffer(benchmark::State& pState) {
    std::vector<uint8_t>& lSource = Source();
    for (auto _ : pState) {
        uint32_t lCrc = KCrcFile::Compute(lSource.data(), kSize);
        benchmark::DoNotOptimize(lCrc);
    }
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_Crc32Buffer)->Unit(benchmark::kMillisecond);

// The whole-file check through the layers, over a memory bottom.
void BM_CrcLayerCheck(benchmark::State& pState) {
    std::vector<uint8_t>& lSource = Source();
    KChainedFile lBottom(0, nullptr, KChainedFile::kClosed, false);
    lBottom.Open(lSource.data(), static_cast<unsigned int>(kSize));
    KCrcFile lCheck(0, &lBottom, KChainedFile::kRead, false);
    for (auto _ : pState) {
        // Just the time of the check matters here; its answer is kept alive for the compiler but
        // not tested.
        bool lOk = lCheck.CheckCrc();
        benchmark::DoNotOptimize(lOk);
    }
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_CrcLayerCheck)->Unit(benchmark::kMillisecond);

void BM_TwofishBlocks(benchmark::State& pState) {
    std::vector<uint8_t>& lSource = Source();
    std::vector<uint8_t> lTarget(kSize);
    KTwofish lCipher(reinterpret_cast<uint8_t const*>(kKey));
    for (auto _ : pState) {
        // kSize is a multiple of 16, so the loop covers the buffer in 4194304 whole blocks with no
        // tail to pad.
        for (size_t i = 0; i < kSize; i += 16) lCipher.EncryptBlock(lSource.data() + i, lTarget.data() + i);
        benchmark::DoNotOptimize(lTarget.data());
    }
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_TwofishBlocks)->Unit(benchmark::kMillisecond);

// Writing through the cipher layer onto memory, in 4 KiB pieces.
void BM_CipherLayerWrite(benchmark::State& pState) {
    std::vector<uint8_t>& lSource = Source();
    std::vector<uint8_t> lTarget(kSize);
    const unsigned int kPiece = 4096;
    for (auto _ : pState) {
        KChainedFile* lBottom = new KChainedFile(0, nullptr, KChainedFile::kClosed, false);
        lBottom->Open(lTarget.data(), static_cast<unsigned int>(kSize));
        // The bottom comes from new and is not deleted here: the true passed last leaves it to the
        // layer, where the stack-held bottom in BM_CrcLayerCheck goes with false.
        KEncryptedFile lLayer(kKey, 0, lBottom, KChainedFile::kWrite, true);
        for (size_t i = 0; i < kSize; i += kPiece) lLayer.Write(lSource.data() + i, kPiece);
        // Closing inside the loop counts the work of finishing the file as part of the write.
        lLayer.Close();
        benchmark::DoNotOptimize(lTarget.data());
    }
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_CipherLayerWrite)->Unit(benchmark::kMillisecond);

// Reading an enciphered memory image back through the layer.
void BM_CipherLayerRead(benchmark::State& pState) {
    std::vector<uint8_t>& lSource = Source();
    std::vector<uint8_t> lTarget(kSize);
    const unsigned int kPiece = 4096;
    for (auto _ : pState) {
        KChainedFile* lBottom = new KChainedFile(0, nullptr, KChainedFile::kClosed, false);
        // The image is the shared source as generated, not what BM_CipherLayerWrite produced, so
        // the two benchmarks can run in any order. The bytes read out are not compared with
        // anything.
        lBottom->Open(lSource.data(), static_cast<unsigned int>(kSize));
        KEncryptedFile lLayer(kKey, 0, lBottom, KChainedFile::kRead, true);
        for (size_t i = 0; i < kSize; i += kPiece) lLayer.Read(lTarget.data() + i, kPiece);
        lLayer.Close();
        benchmark::DoNotOptimize(lTarget.data());
    }
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_CipherLayerRead)->Unit(benchmark::kMillisecond);

}  // namespace
