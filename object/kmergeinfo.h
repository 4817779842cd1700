// What the merge operations of KObject need of a merge manager: nothing in
// this system implements these, so they are kept to the few members the
// operations call.
#pragma once

#include "kernel/containers/kset.h"
#include "object/kobject.h"
#include "object/kobjectlist.h"

class IMergeManager {
public:
    virtual ~IMergeManager() {}
};

class IApplyManager {
public:
    virtual ~IApplyManager() {}
    // Takes over the objects of the list (the objects merged over).
    virtual bool Apply(KObjectList& pList, int pParam) = 0;
};

// Two parallel lists (new objects, old objects) and the map from old to new.
class KMergeInfo {
public:
    KMergeInfo() {}
    KObjectList mNewObjects;
    KObjectList mOldObjects;
    KSet mOldToNew;

private:
    KMergeInfo(KMergeInfo const&) = delete;
    KMergeInfo& operator=(KMergeInfo const&) = delete;
};
