// Helpers of the 3DS reader tests: small files written record by record
// through the toolkit, read back through the whole import, and what the
// read left (result, error, message, scene dump and scene faults).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <sstream>
#include <vector>

#include "attributes/kvynmesh.h"
#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/3ds/kvynreader3ds.h"
#include "ftk3ds/ftk3ds.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

namespace vyn3dstest {

using namespace vynsdk_400;

// Copies a name into a fixed field and cuts it to fit: a field of 11 bytes keeps 10 characters.
// strncpy adds no terminator when the text fills the space, hence the explicit zero. pSize must be
// at least 1, or pSize - 1 wraps round.
inline void Name(char* pField, size_t pSize, char const* pText) {
    strncpy(pField, pText, pSize - 1);
    pField[pSize - 1] = '\0';
}

// Keys at the frames given, flags 0.
inline void Frames(keyheader3ds* pKeys, std::vector<int> const& pFrames) {
    // The array behind pKeys must already hold at least as many keys as pFrames; nothing here
    // allocates or checks.
    for (size_t i = 0; i < pFrames.size(); ++i) {
        // The whole record is reset first, so spline flags or values set earlier on this key are
        // lost. Call this before setting them.
        pKeys[i] = keyheader3ds{};
        pKeys[i].time = pFrames[i];
    }
}

// A database being filled; each put copies the record.
class File {
public:
    File() {
        InitDatabase3ds(&mDb);
        CreateNewDatabase3ds(mDb, 1);
    }
    ~File() {
        if (mDb) ReleaseDatabase3ds(&mDb);
    }
    // The destructor releases mDb, so a copy would release the same database twice.
    File(File const&) = delete;
    File& operator=(File const&) = delete;

    // Lends the database for calls that have no helper here; the File still owns it.
    database3ds* Db() const { return mDb; }

    // Follows the pattern of the helpers below: create a record, fill it, put it in the database,
    // release it. The release is right because the database holds its own copy.
    void MasterScale(float pScale) {
        meshset3ds* s = nullptr;
        InitMeshSet3ds(&s);
        s->masterscale = pScale;
        PutMeshSet3ds(mDb, s);
        ReleaseMeshSet3ds(&s);
    }

    // Vertices as x, y, z triples; faces as vertex triples.
    void Mesh(char const* pName, std::vector<float> const& pXyz, std::vector<int> const& pFaces,
              std::function<void(mesh3ds&)> pMore = nullptr) {
        mesh3ds* m = nullptr;
        // Integer division drops an incomplete last triple: seven floats make two vertices.
        ulong3ds const nv = static_cast<ulong3ds>(pXyz.size() / 3), nf = static_cast<ulong3ds>(pFaces.size() / 3);
        // The texture array is set up along with vertices and faces, so pMore can fill in UVs
        // without initialising the field itself.
        InitMeshObj3ds(&m, nv, nf, InitVertexArray3ds | InitFaceArray3ds | InitTextArray3ds);
        // On failure this leaves only the helper; the calling test goes on without the mesh.
        ASSERT_TRUE(m);
        Name(m->name, sizeof m->name, pName);
        for (ulong3ds i = 0; i < nv; ++i) m->vertexarray[i] = {pXyz[3 * i], pXyz[3 * i + 1], pXyz[3 * i + 2]};
        // Indices are narrowed to 16 bits and not checked against nv, so a test can write faces
        // that point outside the vertex array.
        for (ulong3ds f = 0; f < nf; ++f)
            m->facearray[f] = {static_cast<ushort3ds>(pFaces[3 * f]), static_cast<ushort3ds>(pFaces[3 * f + 1]),
                               static_cast<ushort3ds>(pFaces[3 * f + 2]), 7};
        // The hook runs last before the put, so it sees the filled arrays and can override
        // anything set above. It must not keep the reference, as the record is released right
        // after.
        if (pMore) pMore(*m);
        PutMesh3ds(mDb, m);
        RelMeshObj3ds(&m);
    }
    // Material groups: a material name and its faces each.
    static void Groups(mesh3ds& m, std::vector<std::pair<char const*, std::vector<int>>> const& pGroups) {
        // The count has to be set before the call below, which receives only the mesh and so has
        // to take the size of the material array from it. Meant for use inside Mesh's pMore, as is
        // Smoothing.
        m.nmats = static_cast<ushort3ds>(pGroups.size());
        InitMeshObjField3ds(&m, InitMatArray3ds);
        for (size_t g = 0; g < pGroups.size(); ++g) {
            Name(m.matarray[g].name, sizeof m.matarray[g].name, pGroups[g].first);
            std::vector<int> const& lFaces = pGroups[g].second;
            // A group's index list must be given its size before faces are written to it. An empty
            // group keeps its name and has no faces.
            InitMatArrayIndex3ds(&m, static_cast<ulong3ds>(g), static_cast<ulong3ds>(lFaces.size()));
            for (size_t k = 0; k < lFaces.size(); ++k) m.matarray[g].faceindex[k] = static_cast<ushort3ds>(lFaces[k]);
        }
    }
    static void Smoothing(mesh3ds& m, std::vector<uint32_t> const& pMasks) {
        InitMeshObjField3ds(&m, InitSmoothArray3ds);
        // Stops at the shorter of the two: surplus masks are ignored, and faces without a mask
        // keep what the initialisation left.
        for (size_t f = 0; f < pMasks.size() && f < m.nfaces; ++f) m.smootharray[f] = pMasks[f];
    }

    void Material(char const* pName, std::function<void(material3ds&)> pMore = nullptr) {
        material3ds* m = nullptr;
        InitMaterial3ds(&m);
        Name(m->name, sizeof m->name, pName);
        if (pMore) pMore(*m);
        PutMaterial3ds(mDb, m);
        ReleaseMaterial3ds(&m);
    }
    void Omni(char const* pName, std::function<void(light3ds&)> pMore = nullptr) {
        light3ds* l = nullptr;
        InitLight3ds(&l);
        Name(l->name, sizeof l->name, pName);
        if (pMore) pMore(*l);
        PutOmnilight3ds(mDb, l);
        ReleaseLight3ds(&l);
    }
    void Spot(char const* pName, std::function<void(light3ds&)> pMore = nullptr) {
        light3ds* l = nullptr;
        // Spots share light3ds and its release with omni lights, but need their own init and put
        // calls.
        InitSpotlight3ds(&l);
        Name(l->name, sizeof l->name, pName);
        if (pMore) pMore(*l);
        PutSpotlight3ds(mDb, l);
        ReleaseLight3ds(&l);
    }
    void Camera(char const* pName, std::function<void(camera3ds&)> pMore = nullptr) {
        camera3ds* c = nullptr;
        InitCamera3ds(&c);
        Name(c->name, sizeof c->name, pName);
        if (pMore) pMore(*c);
        PutCamera3ds(mDb, c);
        ReleaseCamera3ds(&c);
    }

    // Key-frame nodes with tracks of the key counts given.
    void ObjectNode(char const* pName, char const* pInstance, char const* pParent, ulong3ds np, ulong3ds nr,
                    ulong3ds ns, std::function<void(kfmesh3ds&)> pMore = nullptr) {
        kfmesh3ds* n = nullptr;
        InitObjectMotion3ds(&n, np, nr, ns, 0, 0);
        ASSERT_TRUE(n);
        Name(n->name, sizeof n->name, pName);
        Name(n->instance, sizeof n->instance, pInstance);
        Name(n->parent, sizeof n->parent, pParent);
        // Default keys sit on consecutive frames: a count of 3 gives frames 0, 1 and 2. pMore can
        // move them with Frames, within the counts given here.
        for (ulong3ds i = 0; i < np; ++i) n->pkeys[i].time = static_cast<long3ds>(i);
        for (ulong3ds i = 0; i < nr; ++i) n->rkeys[i].time = static_cast<long3ds>(i);
        // The comma puts both assignments in the loop body. A scale of 1 leaves the node's size
        // unchanged unless pMore sets another.
        for (ulong3ds i = 0; i < ns; ++i) n->skeys[i].time = static_cast<long3ds>(i), n->scale[i] = {1, 1, 1};
        if (pMore) pMore(*n);
        PutObjectMotion3ds(mDb, n);
        ReleaseObjectMotion3ds(&n);
    }
    void OmniNode(char const* pName, char const* pParent, std::function<void(kfomni3ds&)> pMore = nullptr) {
        kfomni3ds* n = nullptr;
        // The tracks are created with one key, so pMore may write index 0 only.
        InitOmnilightMotion3ds(&n, 1, 1);
        Name(n->name, sizeof n->name, pName);
        Name(n->parent, sizeof n->parent, pParent);
        n->color[0] = {1, 1, 1};
        if (pMore) pMore(*n);
        PutOmnilightMotion3ds(mDb, n);
        ReleaseOmnilightMotion3ds(&n);
    }
    void SpotNode(char const* pName, char const* pParent, char const* pTargetParent,
                  std::function<void(kfspot3ds&)> pMore = nullptr) {
        kfspot3ds* n = nullptr;
        InitSpotlightMotion3ds(&n, 1, 1, 1, 1, 1, 1);
        Name(n->name, sizeof n->name, pName);
        Name(n->parent, sizeof n->parent, pParent);
        // A spot has a second parent field for its target, so the light and the target can hang
        // below different nodes.
        Name(n->tparent, sizeof n->tparent, pTargetParent);
        n->color[0] = {1, 1, 1};
        // The hot spot is kept smaller than the falloff, 30 inside 40, so the default cone is well
        // formed.
        n->hot[0] = 30;
        n->fall[0] = 40;
        if (pMore) pMore(*n);
        PutSpotlightMotion3ds(mDb, n);
        ReleaseSpotlightMotion3ds(&n);
    }
    void CameraNode(char const* pName, char const* pParent, std::function<void(kfcamera3ds&)> pMore = nullptr) {
        kfcamera3ds* n = nullptr;
        InitCameraMotion3ds(&n, 1, 1, 1, 1);
        Name(n->name, sizeof n->name, pName);
        Name(n->parent, sizeof n->parent, pParent);
        n->fov[0] = 45;
        if (pMore) pMore(*n);
        PutCameraMotion3ds(mDb, n);
        ReleaseCameraMotion3ds(&n);
    }

    bool Save(std::string const& pPath) {
        file3ds* lFile = OpenFile3ds(pPath.c_str(), "wb");
        if (!lFile) return false;
        WriteDatabase3ds(lFile, mDb);
        // The toolkit reports failure through a global flag, not a return value. It is read before
        // closing and again after, so an error from either the write or the close makes the result
        // false.
        bool const lOk = !ftkerr3ds;
        CloseFile3ds(lFile);
        return lOk && !ftkerr3ds;
    }

private:
    database3ds* mDb = nullptr;
};

// Called with the reader's default options just before the read; the options are destroyed
// afterwards, so the reference must not be kept.
typedef std::function<void(KStreamOptions3ds&)> OptionsSetter;

// What one read left.
struct Result {
    // These defaults are what remains after a failed open, apart from mError. An empty mFaults
    // therefore proves nothing unless mOk is true as well.
    bool mOk = false;
    int mError = -1;
    std::string mMessage;
    std::string mDump;
    std::string mFaults;
};

// Reads pPath into pScene with default options changed by pSet; the dump
// only with pDump.
inline Result ReadInto(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath,
                       OptionsSetter pSet = nullptr, bool pDump = true) {
    Result r;
    KVynReader3DS lReader(pManager);
    if (!lReader.FileOpen(pPath.c_str())) {
        r.mError = lReader.GetLastErrorID();
        return r;
    }
    KStreamOptions* lOptions = lReader.GetReadOptions(false);
    if (pSet) pSet(*static_cast<KStreamOptions3ds*>(lOptions));
    r.mOk = lReader.Read(pScene, lOptions);
    // The options came from the reader but are released here, once the read no longer needs them.
    // Error and message are asked of the reader, which is still alive.
    lOptions->Destroy(0);
    r.mError = lReader.GetLastErrorID();
    KString lMessage;
    lReader.GetMessage(lMessage);
    r.mMessage = lMessage.ToChars();
    if (pDump) r.mDump = vyntest::DumpScene(pScene);
    // The scene is checked even when the read failed, so tests can see what a broken file leaves
    // behind.
    r.mFaults = vyntest::CheckScene(pScene);
    return r;
}

// A scene of its own, built from the file.
class Import {
public:
    // The import runs to its end in the constructor. A failure does not throw here but is left in
    // R(), so tests check R().mOk first.
    explicit Import(std::string const& pPath, OptionsSetter pSet = nullptr) {
        mScene = mManager.CreateKVynScene();
        mResult = ReadInto(mManager, *mScene, pPath, pSet);
    }
    Result const& R() const { return mResult; }
    KVynScene& Scene() { return *mScene; }
    KVynSdkManager& Manager() { return mManager; }
    // This scene's node of that name (without "Model::"), or null.
    KVynNode* Node(char const* pName) {
        KVynNode* lRoot = mScene->GetRootNode();
        // The true makes the search go deeper than the root's direct children, as needed for a
        // mesh below a dummy.
        return lRoot ? lRoot->FindChild((std::string("Model::") + pName).c_str(), true) : nullptr;
    }

private:
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    Result mResult;
};

// A value rounded to 1e-3, without a negative zero: float noise of a round
// trip does not show.
inline double Round3ds(double pValue) {
    double const lRounded = std::round(pValue * 1000.0) / 1000.0;
    // Rounding -0.0004 gives -0.0, which would print as "-0" and differ from "0" in a text
    // comparison. It compares equal to 0.0, so it is replaced by the positive zero.
    return lRounded == 0.0 ? 0.0 : lRounded;
}

// A mesh's corners as sorted text: each corner's point and, when the mesh
// holds UVs, its UV, rounded.
inline std::vector<std::string> SortedCorners3ds(KVynMesh& pMesh) {
    // Sorting makes the result independent of polygon, corner and point order, while repeated
    // corners stay in the list and still count. Which corners form a face together is lost, so
    // equal lists do not prove equal faces.
    std::vector<std::string> lCorners;
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p)
        for (int v = 0; v < pMesh.GetPolygonSize(p); ++v) {
            KVynVector4 const& c = pMesh.GetControlPoints()[pMesh.GetPolygonVertex(p, v)];
            // With UVs mapped by control point the vertex index serves as the UV index too;
            // otherwise the corner has an index of its own.
            int const lUV = pMesh.GetTextureUVMappingType() == KVynMesh::kMeshByControlPoint
                                ? pMesh.GetPolygonVertex(p, v)
                                : pMesh.GetTextureUVIndex(p, v);
            std::ostringstream lCorner;
            lCorner << Round3ds(c[0]) << " " << Round3ds(c[1]) << " " << Round3ds(c[2]);
            // A corner whose UV index is out of range is written without the uv part, so it
            // differs from one with a valid UV.
            if (pMesh.GetTextureUV() && lUV >= 0 && lUV < pMesh.GetTextureUVCount())
                lCorner << " uv " << Round3ds(pMesh.GetTextureUV()[lUV][0]) << " "
                        << Round3ds(pMesh.GetTextureUV()[lUV][1]);
            lCorners.push_back(lCorner.str());
        }
    std::sort(lCorners.begin(), lCorners.end());
    return lCorners;
}

}  // namespace vyn3dstest
