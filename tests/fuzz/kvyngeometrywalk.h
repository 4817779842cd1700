// Reads any bytes, opened as a native file, as the model block of a mesh, a
// NURBS surface and a patch, in both layouts. Shared by the seeded fuzz
// test and the libFuzzer target.
#pragma once

#include <cstdint>
#include <vector>

#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "nativeio/ivynobject.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynsdkmanager.h"

namespace vynfuzz {

using namespace vynsdk_400;

// A reader over an object layer opened elsewhere, which it never closes.
class GeometryWalkReader : public KVynReaderVyn {
public:
    GeometryWalkReader(KVynSdkManager& pManager, KVynImporter& pImporter, IVynObject& pLayer)
        : KVynReaderVyn(pManager, pImporter) {
        mObject = &pLayer;
    }
    ~GeometryWalkReader() override { mObject = nullptr; }
};

inline void WalkGeometry(KVynSdkManager& pManager, IVynObject& pLayer) {
    KVynImporter lImporter(pManager);
    GeometryWalkReader lReader(pManager, lImporter, pLayer);
    for (bool lVersion5 : {true, false}) {
        pLayer.SetIsBeforeVersion6(lVersion5);
        pLayer.FieldReadResetPosition();
        KVynMesh* lMesh = pManager.CreateKVynMesh();
        if (lMesh) {
            lReader.ReadKVynMesh(*lMesh);
            pManager.DestroyKVynNodeAttribute(lMesh);
        }
        pLayer.FieldReadResetPosition();
        KVynNurb* lNurb = pManager.CreateKVynNurb();
        if (lNurb) {
            lReader.ReadKVynNurb(*lNurb);
            pManager.DestroyKVynNodeAttribute(lNurb);
        }
        pLayer.FieldReadResetPosition();
        KVynPatch* lPatch = pManager.CreateKVynPatch();
        if (lPatch) {
            lReader.ReadKVynPatch(*lPatch);
            pManager.DestroyKVynNodeAttribute(lPatch);
        }
    }
}

inline bool WalkGeometryBytes(KVynSdkManager& pManager, std::vector<uint8_t> pBytes) {
    size_t const lSize = pBytes.size();
    pBytes.push_back(0);
    IVynObject lLayer;
    bool const lOpened = lLayer.ProjectOpen(pBytes.data(), static_cast<unsigned int>(lSize), false, true, nullptr);
    if (lOpened) WalkGeometry(pManager, lLayer);
    lLayer.ProjectClose();
    return lOpened;
}

}  // namespace vynfuzz
