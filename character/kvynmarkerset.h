// KVynMarkerSet: the named markers that feed an actor, grouped by the
// actor's body part. Each link has a global index (its place among all
// links) and a local one (its place within its body part); the set keeps
// both ways between them.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "scene/kvynobject.h"

namespace vynsdk_400 {

class KVynActor;
class KVynNode;

// Body parts of an actor: 0 to 20; anything else is refused or ignored.
typedef int32_t EActorBodyPart;
enum { kActorBodyPartCount = 21 };

class KVynMarkerSetLink {
public:
    KVynMarkerSetLink() { Reset(); }
    KVynMarkerSetLink(KVynMarkerSetLink const& pOther) = default;
    KVynMarkerSetLink& operator=(KVynMarkerSetLink const& pOther) = default;
    void Reset();

    KString mName;
    KVynNode* mNode;  // shared, not owned
    bool mOriented;
    KVynVector4 mTOffset;
    KVynVector4 mROffset;
};

class KVynMarkerSet : public KVynObject {
public:
    // The name comes prefixed.
    KVynMarkerSet(KVynSdkManager& pManager, char const* pName);
    // Every actor fed by the set loses it as input, so none keeps a pointer
    // to a freed set.
    ~KVynMarkerSet() override;

    ENameSpace GetNameSpace() const override { return kNameSpaceMarkerSet; }

    // Every link deleted, last first; every index list emptied.
    void Reset();

    // A copy appended under the body part; false, nothing stored, for a part
    // outside 0 to 20.
    bool AddMarkerSetLink(EActorBodyPart pPart, KVynMarkerSetLink const& pLink);
    int GetMarkerSetLinkCount() const { return mLinks.GetCount(); }
    // 0 for a part outside 0 to 20.
    int GetMarkerSetLinkCount(EActorBodyPart pPart) const;
    // False, outputs untouched, for a part or index out of range.
    bool GetGlobalFromLocal(EActorBodyPart pPart, int pLocal, int& pGlobal) const;
    bool GetLocalFromGlobal(int pGlobal, EActorBodyPart& pPart, int& pLocal) const;
    bool GetMarkerSetLink(int pGlobal, KVynMarkerSetLink& pLink) const;
    bool GetMarkerSetLink(EActorBodyPart pPart, int pLocal, KVynMarkerSetLink& pLink) const;

    // Names as the object's assignment; the links become copies of the
    // other's, in its global order under the same body parts. The actors
    // fed by either set stay as they are.
    KVynMarkerSet& operator=(KVynMarkerSet const& pOther);

    // The actors whose input this set is.
    int GetActorCount() const { return static_cast<int>(mActors.size()); }

private:
    friend class KVynActor;
    KVynMarkerSet(KVynMarkerSet const&) = delete;

    static bool ValidPart(EActorBodyPart pPart) { return pPart >= 0 && pPart < kActorBodyPartCount; }
    void AddActor(KVynActor* pActor);
    void RemoveActor(KVynActor* pActor);

    KArrayTemplate<KVynMarkerSetLink*> mLinks;  // owned, by global index
    KArrayTemplate<int32_t> mLinkPart;          // body part, by global index
    KArrayTemplate<int32_t> mLinkLocal;         // local index, by global index
    KArrayTemplate<int32_t> mPartLinks[kActorBodyPartCount];  // global indexes, by local index
    std::vector<KVynActor*> mActors;            // not owned
};

}  // namespace vynsdk_400
