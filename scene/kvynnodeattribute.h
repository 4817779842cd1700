// KVynNodeAttribute: the base of what a node carries (null, marker,
// skeleton, geometry, camera, light ...). It knows the node it is attached
// to and the manager that made it, and creates its animation channels in
// every take of the node on attachment and removes them on detachment.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"
#include "kernel/strings/kstringlist.h"

namespace vynsdk_400 {

class KVynNode;
class KVynSdkManager;
class KVynTakeNode;

class KVynNodeAttribute {
public:
    enum EAttributeType : int32_t {
        eUnidentified = 0,
        eNull = 1,
        eMarker = 2,
        eSkeleton = 3,
        eMesh = 4,
        eNurb = 5,
        ePatch = 6,
        eCamera = 7,
        eCameraSwitcher = 8,
        eLight = 9,
        eOpticalReference = 10
    };

    // Detached; the manager is kept, not owned.
    explicit KVynNodeAttribute(KVynSdkManager& pManager);

    // ---- Virtual operations, in slot order
    virtual EAttributeType GetAttributeType() const = 0;
    // Drops a node's pointer to this attribute that is still set, so the
    // node never keeps a dangling attribute; channels are the concrete
    // kind's to remove (DetachFromNode before the delete does it).
    virtual ~KVynNodeAttribute();
    // Records the node, then adds the channels to each of its take nodes,
    // "Default" first. Neither detaches from an earlier node nor tells the
    // node: pairing is the node's work (KVynNode::SetNodeAttribute).
    virtual void SetNode(KVynNode& pNode);
    // Removes the channels from each take node, then forgets the node.
    // Nothing when detached.
    virtual void UnsetNode();
    virtual bool AddChannels(KVynTakeNode* pTakeNode);
    virtual bool RemoveChannels(KVynTakeNode* pTakeNode);
    // Appends the attribute's KProperty pointers to a
    // KArrayTemplate<KProperty*>.
    virtual void FillPropertyList(void* pList);
    virtual KString GetTypeName();
    virtual KStringList GetTypeFlags();

    // Copies nothing: node and manager stay.
    KVynNodeAttribute& operator=(KVynNodeAttribute const&) { return *this; }

    KVynNode* GetNode() const { return mNode; }
    KVynSdkManager& GetSdkManager() const { return mManager; }
    // Takes the attribute off its node through the node (channels removed,
    // the node left without attribute). The manager calls it before it
    // destroys an attribute.
    void DetachFromNode();

    // Geometry kinds: mesh, NURBS, patch.
    static bool IsGeometryType(EAttributeType pType) { return pType == eMesh || pType == eNurb || pType == ePatch; }

private:
    KVynNodeAttribute(KVynNodeAttribute const&) = delete;

    KVynNode* mNode;
    KVynSdkManager& mManager;
};

}  // namespace vynsdk_400
