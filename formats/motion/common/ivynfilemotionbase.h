// IVynFileMotionBase: a marker-trajectory file as the marker motion reader
// and writer drive it: a header, the marker names, one set of points per
// frame and a footer. Each format supplies one file class implementing it.
//
// Points are in scene units (centimetres), w the occlusion flag (0 valid,
// 1 occluded); the file object converts from and to the file's own unit.
#pragma once

#include <cstdint>

#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"
#include "object/kplug.h"

namespace vynsdk_400 {

class IVynFileMotionBase : public IKObject {
public:
    enum { kInterfaceId = 39402 };

    // Slot 0: this interface for id 0 or kInterfaceId, else null.
    void* IQuery(unsigned long pInterfaceId, int pParam) override = 0;
    // Slot 1: deletes the file object; the argument is not used.
    void Destroy(int pLocal) override = 0;
    // Slot 2: 0 on success, non-zero when the file cannot be opened.
    virtual int Open(char const* pPath, char const* pMode) = 0;
    // Slot 3.
    virtual void Close() = 0;
    // Slot 4: from the start of the file; may be called more than once.
    // pScale turns the file's numbers into scene units.
    virtual bool ReadHeader(int& pMarkerCount, KTime& pStart, int& pFrameCount, double& pFrameRate,
                            double& pScale) = 0;
    // Slot 5: fills the strings the array already holds, one per marker.
    virtual bool ReadAnimationHeader(KArrayTemplate<KString*>& pNames, bool pKeepPrefix) = 0;
    // Slot 6: appends the next frame's points to the empty array.
    virtual bool ReadAnimationFrame(KArrayTemplate<KVynVector4>& pPoints, int pMarkerCount, KTime& pTime,
                                    int& pFrameCounter, KTime pPeriod, bool pZeroIsOccluded) = 0;
    // Slot 7.
    virtual bool ReadFooter() = 0;
    // Slot 8: pScale is 1.0, or -1.0 to ask for a float layout.
    virtual bool PrintHeader(int pMarkerCount, KTime pStart, int pFrameCount, double pFrameRate,
                             double pScale) = 0;
    // Slot 9.
    virtual bool PrintAnimationHeader(KArrayTemplate<KString*>& pNames) = 0;
    // Slot 10: pFrameIndex counts from 1.
    virtual bool PrintAnimationFrame(KVynVector4* pPoints, int pCount, KTime pTime, int pFrameIndex) = 0;
    // Slot 11.
    virtual bool PrintFooter() = 0;
    // Slot 12: before PrintHeader of a fixed-point layout (pScale 1.0), the
    // largest magnitude of a coordinate the frames hold, in scene units; a
    // layout that can scale its numbers sizes the scale by it.
    virtual void SetLargestCoordinate(double) {}

protected:
    ~IVynFileMotionBase() override {}
};

}  // namespace vynsdk_400
