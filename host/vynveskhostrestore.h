// VynVeskHostRestore: what an export changed in the host scene, given back
// when it goes out of scope, last change first: plug values (blend-shape
// envelopes, smooth-facet divisions, shape visibility), nodes the export
// made for itself, and the active selection.
#pragma once

#include <vector>

#include "vesk/mobject.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"

namespace vynsdk_400 {

class VynVeskHostRestore {
public:
    // Keeps the active selection.
    VynVeskHostRestore();
    // Restores; failures are printed and the rest still restored.
    ~VynVeskHostRestore();

    // Reads the plug's value now and sets it to pValue; the old value comes
    // back on restore. False, nothing kept, when the plug cannot be read or set.
    bool SetNumber(MPlug const& pPlug, double pValue);
    // A node made by the export, deleted on restore.
    void DeleteLater(MObject const& pNode);
    // Gives everything back now; the object then keeps nothing.
    void Restore();

private:
    VynVeskHostRestore(VynVeskHostRestore const&) = delete;
    VynVeskHostRestore& operator=(VynVeskHostRestore const&) = delete;

    struct Saved {
        MPlug mPlug;
        double mValue;
    };
    std::vector<Saved> mPlugs;
    std::vector<MObject> mNodes;
    MSelectionList mSelection;
    bool mHasSelection;
};

}  // namespace vynsdk_400
