// Evaluation arguments: the record that tells an object which evaluation
// state to read (KEvaluateInfo), the process-wide display evaluate info, and
// the reference-counted evaluation states of a world (KWorldState).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

class KWorld;

// A plain record. Only the stamp, the state index and the source index have
// a meaning to the object model: an object reads its state block of the
// state index and, when that block's stamp differs, initialises it from the
// block of the source index.
class KEvaluateInfo {
public:
    constexpr KEvaluateInfo()
        : mWords(),
          mStamp(-1),
          mStateIndex(0),
          mSourceIndex(1),
          mWord20(1),
          mWords21(),
          mByte25(0),
          mWord26(255),
          mWord27(0),
          mByte28(0) {}

    int GetStamp() const { return mStamp; }
    void SetStamp(int pStamp) { mStamp = pStamp; }
    int GetStateIndex() const { return mStateIndex; }
    void SetStateIndex(int pIndex) { mStateIndex = pIndex; }
    int GetSourceIndex() const { return mSourceIndex; }
    void SetSourceIndex(int pIndex) { mSourceIndex = pIndex; }

    int32_t mWords[17];
    int32_t mStamp;
    int32_t mStateIndex;
    int32_t mSourceIndex;
    int32_t mWord20;
    int32_t mWords21[4];
    uint8_t mByte25;
    int32_t mWord26;
    int32_t mWord27;
    uint8_t mByte28;
};

// The display evaluate info serves whenever no info is given.
extern KEvaluateInfo GlobalDisplayEvaluateInfo;
extern bool GlobalDisplayEvaluateInfoInitialised;

// Copies the whole record into the display evaluate info and marks it set.
void SetDisplayEvaluateInfo(KEvaluateInfo* pInfo);
bool IsDisplayEvaluateInfoInitialised();
// The display evaluate info (never null).
KEvaluateInfo* GetDisplayEvaluateInfo();

// An evaluation state of a world: reference counted, with a process-unique
// id, its index in its world, an optional parent and the list of the states
// derived from it.
class KWorldState {
public:
    enum kType {
        kTypePlain = 0,      // plain state
        kTypeCompanion = 1   // a state with a companion state
    };

    // A new state with reference count 1, registered with the world (a null
    // world leaves the index at -1). A parent gains one reference.
    static KWorldState* Create(KWorld* pWorld, kType pType, KWorldState* pParent);

    // A child state of this one; raises this state's clone count.
    KWorldState* Clone();
    // Drops one reference; at 1 with a companion the companion is released
    // (which ends this state); at 0 the state is destroyed.
    void Release();
    // True when the state has a companion state.
    bool Swap() const { return mCompanion != nullptr; }

    // Appends a child; removes the first occurrence of a child (nothing when
    // absent).
    void Add(KWorldState* pChild);
    void Remove(KWorldState* pChild);

    KWorld* GetWorld() const { return mWorld; }
    // Used by a world that ends before the state: the state forgets it.
    void DetachWorld() {
        mWorld = nullptr;
        mIndex = -1;
    }
    int GetReferenceCount() const { return mReferenceCount; }
    int GetIndex() const { return mIndex; }
    void SetIndex(int pIndex) { mIndex = pIndex; }
    kType GetType() const { return mType; }
    KWorldState* GetCompanion() const { return mCompanion; }
    KWorldState* GetParent() const { return mParent; }
    int GetInheritedMark() const { return mInheritedMark; }
    int GetCloneCount() const { return mCloneCount; }
    int GetStateId() const { return mStateId; }

    // Children in order of addition. GetChild walks the list: use it for
    // inspection, not in loops over many children.
    int GetChildCount() const { return static_cast<int>(mChildren.size()); }
    KWorldState* GetChild(int pIndex) const;

private:
    KWorldState(KWorld* pWorld, kType pType, KWorldState* pParent);
    ~KWorldState();
    KWorldState(KWorldState const&) = delete;
    KWorldState& operator=(KWorldState const&) = delete;

    typedef std::list<KWorldState*> ChildList;

    KWorld* mWorld;
    int32_t mReferenceCount;
    int32_t mIndex;
    kType mType;
    KWorldState* mCompanion;
    KWorldState* mParent;
    // Children in order; every occurrence of a child is also queued under the
    // child (oldest first), so finding its first occurrence costs no search.
    ChildList mChildren;
    std::unordered_map<KWorldState*, std::vector<ChildList::iterator>> mChildPositions;
    int32_t mInheritedMark;
    int32_t mCloneCount;
    int32_t mStateId;
};

// Process-wide: the last state id given (1 at load, so the first state gets 2).
extern int Global_WorldStateId;
