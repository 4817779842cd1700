// KVynObject: a named scene object. Its name carries the prefix of its
// namespace kind ("Model::", "Material::" ...), an initial name is kept
// beside the current one, and it lists the user properties attached to it
// (the manager owns them; the list only points to them).
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kname.h"
#include "kernel/strings/kstring.h"
#include "kernel/strings/kstringlist.h"
#include "scene/kvynplug.h"
#include "scene/kvynuserproperty.h"

class KProperty;

namespace vynsdk_400 {

class KVynSdkManager;
class KVynPropertyHandler;

class KVynObject : public KVynPlug {
public:
    // The prefix of each value is GetDefaultNameSpacePrefix's; several
    // values share one prefix, so the prefix alone does not tell the kind.
    enum ENameSpace : int32_t {
        kNameSpaceNone = 0,
        kNameSpaceModel = 1,           // nodes: "Model::"
        kNameSpaceTexture = 2,         // "Texture::"
        kNameSpaceMaterial = 3,        // "Material::"
        kNameSpaceVideo = 4,           // gobos: "Video::"
        kNameSpaceVideoOther = 5,      // no kind reports it: "Video::"
        kNameSpaceActor = 6,           // "Constraint::"
        kNameSpaceMarkerSet = 7,       // "MarkerSet::"
        kNameSpaceCharacter = 8,       // "Constraint::"
        kNameSpaceCharacterPose = 9,   // "Pose::"
        kNameSpaceUnprefixed = 10,     // deformers and generic nodes: no prefix
        kNameSpacePose = 11,           // "Pose::"
        kNameSpaceControlSetPlug = 12  // "ControlSetPlug::"
    };

    // The name is stored as given: creators pass an already prefixed name.
    KVynObject(KVynSdkManager& pManager, char const* pName);
    ~KVynObject() override;

    // ---- Virtual operations, after the plug hooks
    virtual ENameSpace GetNameSpace() const = 0;
    virtual KVynPropertyHandler* GetPropertyHandler() { return nullptr; }
    virtual void FillPropertyList(void*) {}
    virtual KString GetTypeName() { return KString(); }
    virtual KStringList GetTypeFlags() { return KStringList(); }
    // Called after a user property joined or left the list.
    virtual void PropertyAdded(KVynUserProperty*) {}
    virtual void PropertyRemoved(KVynUserProperty*) {}

    // ---- Names
    // The current name only, through the manager's name rule with this
    // kind's prefix.
    void SetName(char const* pName);
    char const* GetName() const { return mName.GetCurrentName(); }
    // Both names, unchanged (no prefix).
    void SetInitialName(char const* pName);
    char const* GetInitialName() const { return mName.GetInitialName(); }
    KString GetNameSpacePrefix() const;
    KString GetNameWithoutNameSpacePrefix() const;
    static KString GetDefaultNameSpacePrefix(ENameSpace pNameSpace);
    // The text after the last ':'; the whole name when it has none.
    static KString RemovePrefix(char const* pName);
    // The name record, for renaming strategies.
    KName& GetNameRecord() { return mName; }

    // Copies both names from an object of the same namespace; anything else
    // is left as it is. The user property list is never copied.
    KVynObject& operator=(KVynObject const& pOther);

    // ---- User property list (in the order added; not owned)
    void AddProperty(KVynUserProperty* pProperty);
    void RemoveProperty(KVynUserProperty* pProperty);
    int GetPropertyCount() const {
        Settle();
        return mList.mCount;
    }
    // Room for pCount entries, for a caller about to add many.
    void ReservePropertyCount(int pCount);
    int GetPropertyCount(KVynUserProperty::EFlags pFlag) const;
    // The list's length when an entry may hold pFlag, 0 when none does: a
    // caller looking only for such entries walks that far, and an object
    // whose own wrappers are still owed makes them only when one does.
    int GetPropertyCountToScanFor(KVynUserProperty::EFlags pFlag) const {
        if (mOwed && GetPropertyCount(pFlag) == 0) return 0;
        return GetPropertyCount();
    }
    KVynUserProperty* GetProperty(int pIndex) const;
    // The first entry wrapping exactly that kernel property.
    KVynUserProperty* GetProperty(KProperty* pProperty) const;
    // The first entry of exactly that name (case counts).
    KVynUserProperty* FindPropertyByName(char const* pName) const;
    // Whether the list begins with the wrappers of every property of the
    // handler, in the handler's order; answered without making owed ones.
    bool ListsHandlerInOrder() const;
    // Makes the wrappers the object owes, if any.
    void Settle() const {
        if (mOwed) Pay();
    }
    // Forgets the debt without paying: the object is going and nobody
    // looked at its list.
    void ForgiveProperties();
    // How many of the handler's first properties have wrappers owed; 0
    // when none are.
    int32_t GetOwedCount() const { return mOwed ? mDebt.mCount : 0; }

    KVynSdkManager& GetSdkManager() const { return mManager; }

protected:
    // AddProperty for a property known not to be listed yet (just made):
    // no membership check.
    void AddNewProperty(KVynUserProperty* pProperty);

    // Most objects' own wrappers are never looked at: a class may owe the
    // wrappers of its handler's first pCount properties, and pPay makes
    // them when the list is first looked at (handed the count and the
    // creation serial of the first: each wrapper takes its place in the
    // manager's order as if it had been made with the object). Until then
    // the list is empty and the handler's list keeps those first
    // properties (anything that takes one off pays first). False when the
    // manager makes its user properties its own way: they are made at once
    // then.
    bool OweProperties(void (*pPay)(KVynObject&, int32_t, uint64_t), int32_t pCount);
    // The owed wrappers join the list without PropertyAdded: the class did
    // its part when it owed them.
    void AppendOwedProperty(KVynUserProperty* pProperty);

private:
    KVynObject(KVynObject const&) = delete;
    void AppendProperty(KVynUserProperty* pProperty);
    void ListProperty(KVynUserProperty* pProperty);
    void Pay() const;

    KName mName;
    // The user property list; while the object owes its own wrappers the
    // list is empty, and the same room holds the debt instead.
    struct UserList {
        KVynUserProperty** mData;
        int32_t mCount;
        int32_t mCapacity;
    };
    struct Debt {
        uint64_t mSerial;  // creation serial of the first owed wrapper
        int32_t mCount;
        int32_t mAt;  // place in the manager's list of debtors
    };
    union {
        UserList mList;
        Debt mDebt;
    };
    int FindEntry(KVynUserProperty* pProperty) const;
    void Append(KVynUserProperty* pProperty);
    void Reserve(int pCount);
    // Membership of the list and its first entry of each name, so adding and
    // finding many properties stays linear. Made only once the list
    // outgrows a short scan (every node holds some fifty properties, and
    // look-ups per node cost more than the scan).
    struct PropertyIndex;
    bool HasProperty(KVynUserProperty* pProperty) const;
    mutable std::unique_ptr<PropertyIndex> mPropertyIndex;
    // Set while the object owes: the debt, not the list, is in the union.
    void (*mOwed)(KVynObject&, int32_t, uint64_t) = nullptr;
    KVynSdkManager& mManager;
};

}  // namespace vynsdk_400
