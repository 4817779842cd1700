// Iterator over the control vertices of a NURBS surface, row by row: with
// U rows, a row holds one u and every v; else one v and every u.
#pragma once

#include "vesk/mdagpath.h"
#include "vesk/mspace.h"
#include "vesk/mvector.h"

class MItSurfaceCV {
public:
    MItSurfaceCV(const MDagPath& pSurface, bool pUseURows = true, MStatus* pStatus = nullptr);
    MItSurfaceCV(const MObject& pSurface, bool pUseURows = true, MStatus* pStatus = nullptr);
    bool isDone(MStatus* pStatus = nullptr) const;
    // The next CV; past a row's last CV, the next row's first (the row
    // then counts as done until nextRow).
    MStatus next();
    bool isRowDone(MStatus* pStatus = nullptr) const;
    // The first CV of the next row.
    MStatus nextRow();
    MStatus reset();
    // u * numCVsInV + v.
    int index(MStatus* pStatus = nullptr) const;
    MStatus getIndex(int& pU, int& pV) const;
    MPoint position(MSpace::Space pSpace = MSpace::kObject, MStatus* pStatus = nullptr) const;
    MStatus setPosition(const MPoint& pPoint, MSpace::Space pSpace = MSpace::kObject);

private:
    bool Setup(uint32_t pNode, MStatus* pStatus);
    uint32_t mNode = 0;
    bool mURows = true;
    int mRow = 0, mColumn = 0;  // row index and place in the row
    int mRows = 0, mColumns = 0;
    bool mRowEnded = false;  // next() stepped past a row's last CV
};
