// Weak handles on plugs. A handle is the plug's sequence id and its slot in
// the handle manager; it designates the plug only while the slot still holds
// the same id, so it reads null once the plug is gone, and stays null after
// the slot is reused by another plug.
#pragma once

#include <cstdint>

class KPlug;

// Dead id of a free slot.
constexpr int32_t GlobalPlugDeadId = 0x5A5A5A5A;

// One slot per live plug. While free, mId is the dead id and mNext links the
// free list.
struct KHdlSlot {
    int32_t mId;
    KPlug* mPlug;
    KHdlSlot* mNext;
};

class HdlKPlug {
public:
    HdlKPlug() : mId(0), mSlot(nullptr) {}
    HdlKPlug(int32_t pId, KHdlSlot* pSlot) : mId(pId), mSlot(pSlot) {}
    // The plug's current handle; null for a null plug or a released slot.
    HdlKPlug(KPlug* pPlug);

    KPlug* Get() const { return (mSlot && mSlot->mId == mId) ? mSlot->mPlug : nullptr; }
    KPlug* operator->() const { return Get(); }
    bool IsAlive() const { return Get() != nullptr; }
    bool IsNull() const { return mId == 0 && mSlot == nullptr; }

    int32_t GetId() const { return mId; }
    KHdlSlot* GetSlot() const { return mSlot; }

    bool operator==(HdlKPlug const& pOther) const { return mId == pOther.mId && mSlot == pOther.mSlot; }
    bool operator!=(HdlKPlug const& pOther) const { return !(*this == pOther); }

private:
    int32_t mId;
    KHdlSlot* mSlot;
};

// A handle that hands back its plug as T. The caller vouches that the plug
// is a T (test with Is(T::ClassId) where in doubt).
template <class T>
class HdlKPlugTemplate : public HdlKPlug {
public:
    HdlKPlugTemplate() {}
    HdlKPlugTemplate(T* pPlug) : HdlKPlug(static_cast<KPlug*>(pPlug)) {}
    explicit HdlKPlugTemplate(HdlKPlug const& pHdl) : HdlKPlug(pHdl) {}

    T* Get() const { return static_cast<T*>(HdlKPlug::Get()); }
    T* operator->() const { return Get(); }
};

extern HdlKPlug const HdlPlugNull;
