// The host singleton, its record, counters, faults and test failures.
#include "host.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "vesk/mstring.h"

namespace vesk {
namespace detail {

Host& H() {
    // Built on first use, so no caller depends on static construction order.
    static Host* sHost = new Host;
    return *sHost;
}

namespace {

// Freed nodes and path links wait in a list for the next ones; the blocks
// stay for the process. The sanitizer build takes each from the heap, so
// that one used after its deletion is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define VESK_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_NODE_POOL 0
#endif
#endif
#ifndef VESK_NODE_POOL
#define VESK_NODE_POOL 1
#endif

#if VESK_NODE_POOL
template <class T>
struct SlotPool {
    union Slot {
        Slot* next;
        alignas(T) unsigned char bytes[sizeof(T)];
    };

    std::mutex lock;
    Slot* free = nullptr;
    size_t blockSize = 64;  // slots of the next block; doubles up to kMaxBlock
    static constexpr size_t kMaxBlock = 4096;

    void* Take() {
        std::lock_guard<std::mutex> lGuard(lock);
        if (!free) {
            Slot* lBlock = static_cast<Slot*>(::operator new(blockSize * sizeof(Slot)));
            for (size_t i = blockSize; i-- > 0;) {
                lBlock[i].next = free;
                free = &lBlock[i];
            }
            if (blockSize < kMaxBlock) blockSize *= 2;
        }
        Slot* lSlot = free;
        free = lSlot->next;
        return lSlot;
    }
    void Give(void* pItem) {
        std::lock_guard<std::mutex> lGuard(lock);
        Slot* lSlot = static_cast<Slot*>(pItem);
        lSlot->next = free;
        free = lSlot;
    }

    // Never destroyed: items may be freed while statics go away.
    static SlotPool& Get() {
        static SlotPool* sPool = new SlotPool;
        return *sPool;
    }
};
#endif

// A class's objects of its own size from its pool (the heap under the
// address sanitizer, which then sees each one).
template <class T>
void* PooledNew(size_t pSize) {
#if VESK_NODE_POOL
    if (pSize == sizeof(T)) return SlotPool<T>::Get().Take();
#endif
    return ::operator new(pSize);
}

template <class T>
void PooledDelete(void* pObject, size_t pSize) noexcept {
    if (!pObject) return;
#if VESK_NODE_POOL
    if (pSize == sizeof(T)) {
        SlotPool<T>::Get().Give(pObject);
        return;
    }
#endif
    ::operator delete(pObject);
}

}  // namespace

void* Node::operator new(size_t pSize) { return PooledNew<Node>(pSize); }

void Node::operator delete(void* pNode, size_t pSize) noexcept { PooledDelete<Node>(pNode, pSize); }

#if VESK_NODE_POOL
namespace {
constexpr size_t kValueBlockBytes = kPooledValueCount * sizeof(std::pair<PlugKey, PlugValue>);
struct ValueBlock {
    alignas(std::pair<PlugKey, PlugValue>) unsigned char bytes[kValueBlockBytes];
};
}  // namespace
#endif

void* TakeValueBlock(size_t pBytes) {
#if VESK_NODE_POOL
    if (pBytes == kValueBlockBytes) return SlotPool<ValueBlock>::Get().Take();
#endif
    (void)pBytes;
    return nullptr;
}

bool GiveValueBlock(void* pBlock, size_t pBytes) {
#if VESK_NODE_POOL
    if (pBlock && pBytes == kValueBlockBytes) {
        SlotPool<ValueBlock>::Get().Give(pBlock);
        return true;
    }
#endif
    (void)pBlock;
    (void)pBytes;
    return false;
}

void* PathLink::operator new(size_t pSize) { return PooledNew<PathLink>(pSize); }

void PathLink::operator delete(void* pLink, size_t pSize) noexcept { PooledDelete<PathLink>(pLink, pSize); }

Host::Host() {
    RegisterBuiltins();
    BuildNewScene();
    scene.modified = false;
}

Host::~Host() = default;

uint32_t Host::Intern(const char* pName) {
    auto lIt = callIds.find(pName);
    if (lIt != callIds.end()) return lIt->second;
    uint32_t lId = static_cast<uint32_t>(callNames.size());
    callNames.push_back(pName);
    callCounts.push_back(0);
    callIds.emplace(pName, lId);
    return lId;
}

size_t Host::RecordApi(uint32_t pCall, int32_t pStatus) {
    ++callCounts[pCall];
    ++totalApi;
    if (!recording) return static_cast<size_t>(-1);
    record.push_back(InternalEntry{RecordEntry::kApi, pStatus, callNames[pCall], 0});
    return record.size() - 1;
}

size_t Host::RecordText(RecordEntry::Kind pKind, const std::string& pText, int32_t pStatus) {
    if (pKind == RecordEntry::kError && std::getenv("VESK_VERBOSE")) std::fprintf(stderr, "vesk: %s\n", pText.c_str());
    // Messages are kept even with recording off: tests read errors.
    if (!recording && pKind == RecordEntry::kCommand) return static_cast<size_t>(-1);
    texts.push_back(pText);
    record.push_back(InternalEntry{pKind, pStatus, nullptr, static_cast<uint32_t>(texts.size() - 1)});
    return record.size() - 1;
}

void Host::SetStatus(size_t pEntry, int32_t pStatus) {
    if (pEntry < record.size()) record[pEntry].status = pStatus;
}

bool Host::TakeFault(const std::string& pKind, MStatus::MStatusCode& pCode) {
    if (faults.empty()) return false;
    auto lIt = faults.find(pKind);
    if (lIt == faults.end()) return false;
    bool lFired = false;
    std::vector<Fault>& lList = lIt->second;
    for (size_t i = 0; i < lList.size();) {
        if (--lList[i].remaining == 0) {
            if (!lFired) pCode = lList[i].code;
            lFired = true;
            lList.erase(lList.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (lList.empty()) faults.erase(lIt);
    if (lFired) RecordText(RecordEntry::kFault, "injected fault: " + pKind, pCode);
    return lFired;
}

void Host::FailTest(const std::string& pText) {
    failures.push_back(pText);
    RecordText(RecordEntry::kError, pText, MStatus::kFailure);
    if (hook) hook(pText);
}

CallSite::CallSite(const char* pName) : name(pName), id(H().Intern(pName)) {}

ApiCall::ApiCall(const CallSite& pSite, MStatus* pStatus) : mOut(pStatus) {
    Host& lHost = H();
    mEntry = lHost.RecordApi(pSite.id, 0);
    MStatus::MStatusCode lCode = MStatus::kFailure;
    // Most calls run with no fault set; the name is made a string for the
    // look-up only when one is.
    if (!lHost.faults.empty() && lHost.TakeFault(pSite.name, lCode)) {
        mFailed = true;
        Done(MStatus(lCode, std::string("injected fault in ") + pSite.name));
    }
}

MStatus ApiCall::Done(const MStatus& pStatus) {
    mStatus = pStatus;
    Host& lHost = H();
    lHost.SetStatus(mEntry, pStatus.statusCode());
    if (mOut) *mOut = pStatus;
    return pStatus;
}

std::string Value::Text() const {
    switch (type) {
    case kInt: return std::to_string(i);
    case kDouble: return MString::FormatDouble(d);
    case kString: return s;
    case kStringArray: {
        std::string lOut;
        for (size_t k = 0; k < sa.size(); ++k) lOut += (k ? " " : "") + sa[k];
        return lOut;
    }
    case kIntArray: {
        std::string lOut;
        for (size_t k = 0; k < ia.size(); ++k) lOut += (k ? " " : "") + std::to_string(ia[k]);
        return lOut;
    }
    case kDoubleArray: {
        std::string lOut;
        for (size_t k = 0; k < da.size(); ++k) lOut += (k ? " " : "") + MString::FormatDouble(da[k]);
        return lOut;
    }
    default: return std::string();
    }
}

}  // namespace detail
}  // namespace vesk
