// KVynWriter3DSExport: what the 3DS writer does with one scene, over the
// 3DS file toolkit's records: the node walk, the key-frame nodes of meshes
// and dummies (kvynwriter3dsexport.cpp), mesh objects
// (kvynwriter3dsmesh.cpp), materials and texture copies
// (kvynwriter3dsmaterial.cpp), lights and cameras
// (kvynwriter3dslight.cpp), and the axis conversions and track samplers
// the tracks are made with. Only the writer's .cpp files and tests include
// it: it carries the toolkit's own types.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "formats/geometry/3ds/krenamingstrategy3ds.h"
#include "formats/geometry/common/kvyntexturecopy.h"
#include "ftk3ds/ftk3ds.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

class KFCurve;
class KStreamOptions;

namespace vynsdk_400 {

class KVynCamera;
class KVynLight;
class KVynMaterial;
class KVynTexture;
class KVynMesh;
class KVynNode;
class KVynScene;
class KVynSdkManager;
class KVynWriter3DS;

class KVynWriter3DSExport {
public:
    // Inches per centimetre, the scale a rescaled file carries.
    static constexpr double kInchesPerCentimetre = 0.3937007874015748;
    // A 3DS mesh object counts vertices and faces in 16 bits.
    static constexpr int kMaxMeshElements = 65535;
    // The longest track written; longer animation is cut with a warning.
    static constexpr uint32_t kMaxTrackKeys = 1u << 24;

    explicit KVynWriter3DSExport(KVynWriter3DS& pWriter);
    ~KVynWriter3DSExport();

    // ---- The file
    bool OpenFile(char const* pName);
    bool HasFile() const { return mFile != nullptr; }
    // Releases the records, the database and the file still held.
    void ReleaseToolkit();

    // ---- One write: InitWrite, the node walk, the settings, CleanupWrite.
    bool Write(KVynScene& pScene, KStreamOptions* pOptions);
    bool InitWrite(KStreamOptions* pOptions);
    // Short names for the scene's own nodes (10 characters) and the
    // materials its geometry uses (15).
    void RenameScene();
    // The subtree of pRoot, parents before children, without recursion.
    void ExportVynNode(KVynNode* pRoot);
    // One node of the walk.
    void ExportOne(KVynNode* pNode);
    bool CleanupWrite();

    // ---- Axis conversions: scene (Y up) to 3DS (Z up)
    // (x, -z, y).
    static void ConvTPWto3DS(double* pOut, KVynVector4 pPosition);
    // The same rotation seen in 3DS axes, as XYZ Euler angles in degrees.
    static void ConvRPWto3DS(double* pOut, KVynVector4 pRotation);
    // (x, z, y).
    static void ConvSPWto3DS(double* pOut, KVynVector4 pScale);

    // One channel a track is sampled from: a curve, or (without one) a
    // constant, as a curve of one key at time 0 would give.
    struct KChannel {
        KFCurve* mCurve;
        float mValue;
        // Where the last look-up ended: frames are sampled in order.
        mutable int mLast = 0;
        float At(KTime pTime) const;
    };
    // The scene's curve when animation is on and it has keys, else the
    // constant.
    static KChannel Channel(KFCurve* pCurve, double pDefault, bool pAnimated);

    // ---- Track samplers: key i is frame i (30 per second), flags 7, TCB 0.
    static void SampleTrans(keyheader3ds* pKeys, point3ds* pValues, KChannel const pXYZ[3], uint32_t pCount);
    static void SampleRot(keyheader3ds* pKeys, kfrotkey3ds* pValues, KChannel const pXYZ[3], uint32_t pCount);
    static void SampleScale(keyheader3ds* pKeys, point3ds* pValues, KChannel const pXYZ[3], uint32_t pCount);
    static void SampleColor(keyheader3ds* pKeys, fcolor3ds* pValues, KChannel const pRGB[3], uint32_t pCount);
    static void SampleScalar(keyheader3ds* pKeys, float* pValues, KChannel const& pChannel, uint32_t pCount);
    // The same over curves.
    static bool Create3DSTransDataFromTCB(keyheader3ds* pKeys, point3ds* pValues, KFCurve* pX, KFCurve* pY,
                                          KFCurve* pZ, unsigned int pCount);
    // Each key the rotation relative to the key before it.
    static bool Create3DSRotDataFromTCB(keyheader3ds* pKeys, kfrotkey3ds* pValues, KFCurve* pX, KFCurve* pY,
                                        KFCurve* pZ, unsigned int pCount);
    static bool Create3DSScaleDataFromTCB(keyheader3ds* pKeys, point3ds* pValues, KFCurve* pX, KFCurve* pY,
                                          KFCurve* pZ, unsigned int pCount);
    static bool Create3DSColorDataFromTCB(keyheader3ds* pKeys, fcolor3ds* pValues, KFCurve* pRed,
                                          KFCurve* pGreen, KFCurve* pBlue, unsigned int pCount);
    static bool Create3DSScalarDataFromTCB(keyheader3ds* pKeys, float* pValues, KFCurve* pCurve,
                                           unsigned int pCount);

    // ---- Conversions of the node walk; the records are the caller's.
    // The key-frame node of a mesh object or a dummy; null for null.
    kfmesh3ds* ConvMeshNodePWto3DS(KVynNode* pNode);
    // The mesh object of a mesh; null when there is nothing to write, or
    // when it does not fit a 3DS mesh: that fails the write (see
    // GetFailure).
    mesh3ds* ConvMeshPWto3DS(KVynMesh* pMesh, KVynVector4 pT, KVynVector4 pR, KVynVector4 pS, char const* pName);
    // A copy of pMesh, registered with the manager, with one control point
    // per distinct pair of control point and UV among its polygon vertices.
    KVynMesh* VertexToPoint(KVynMesh* pMesh);
    // The material of one group: material pMaterial and textures pTexture1,
    // pTexture2 of the mesh's layer 0 (an index naming no texture means
    // none). One record per scene material, its maps and sidedness, however
    // many meshes use it: null when that record was made before. pName is
    // the record's name either way.
    material3ds* ConvMaterialPWto3DS(KVynMesh* pMesh, int pMaterial, int pTexture1, int pTexture2, KString& pName);
    // Copies a regular file beside the 3DS file unless one of that name is
    // there; false, with a message, when it cannot.
    bool CopyTextureFile(char const* pPath, char const* pTree);
    light3ds* ConvOmnilightPWto3DS(KVynLight* pLight, KVynVector4 pT, char const* pName);
    light3ds* ConvSpotlightPWto3DS(KVynLight* pLight, KVynVector4 pT, KVynVector4 pR, char const* pName);
    // Also writes the background colour.
    camera3ds* ConvCameraPWto3DS(KVynCamera* pCamera, KVynVector4 pT, char const* pName);
    kfomni3ds* ConvOmnilightNodePWto3DS(KVynNode* pNode);
    kfspot3ds* ConvSpotlightNodePWto3DS(KVynNode* pNode);
    kfcamera3ds* ConvCameraNodePWto3DS(KVynNode* pNode);

    // ---- Shared rules
    // The parent name of a node's key-frame node: empty without a written
    // parent (none, the scene's root without "Create Reference Node", the
    // reference node without it); the parent's name when it is a mesh,
    // NURBS, patch, light or camera; else "$$$DUMMY." and the parent's name
    // ("RootNod" for the reference node).
    KString ParentName(KVynNode* pNode) const;
    // The name a node's records carry: its name without namespace prefix.
    static KString ShortName(KVynNode const* pNode);
    // Whether a node is the reference node (its name starts "Vyn_Roo").
    static bool IsReferenceNode(KVynNode const* pNode);
    // The number of keys a node's tracks get: with animation the stop of its
    // current take in frames (30 per second) plus one, at least 1; 1
    // without animation.
    uint32_t KeyCount(KVynNode* pNode);
    // The values of the node's current take at time 0, its defaults where a
    // curve is missing.
    static void ValuesAtZero(KVynNode* pNode, KVynVector4& pT, KVynVector4& pR, KVynVector4& pS);
    // Text copied into a record's field of pSize bytes, cut to fit.
    static void CopyName(char* pField, size_t pSize, char const* pText);

    // ---- State
    KVynWriter3DS& GetWriter() { return mWriter; }
    KVynSdkManager& GetSdkManager();
    database3ds* GetDatabase() const { return mDatabase; }
    double GetScale() const { return mScale; }
    int GetMeshCount() const { return mMeshCount; }
    bool IsAnimationOn() const { return mAnimationOn; }
    KTime GetAnimationStop() const { return mAnimationStop; }
    bool ToolkitFailed() const { return ftkerr3ds && !ignoreftkerr3ds; }
    // What made the write fail though the toolkit did not; empty when
    // nothing did.
    KString const& GetFailure() const { return mFailure; }

private:
    KVynWriter3DSExport(KVynWriter3DSExport const&) = delete;
    KVynWriter3DSExport& operator=(KVynWriter3DSExport const&) = delete;

    // The name a textured material group gets: the text when it fits and no
    // other material has it, else a short unique one.
    KString TexturedMaterialName(KString const& pText);
    // The material of textured meshes without material and of groups whose
    // material is missing; made once per write.
    KVynMaterial* DefaultMaterial();
    void Warn(char const* pText);
    // The first failure is kept.
    void Fail(KString const& pText);
    // One line naming the maps that stayed where they were.
    void WarnRefusedMaps();

    KVynWriter3DS& mWriter;
    file3ds* mFile;
    database3ds* mDatabase;
    meshset3ds* mMeshSettings;
    double mScale;
    int mMeshCount;
    KVynScene* mScene;
    KVynNode* mRoot;

public:
    // Option flags, set from the options by InitWrite.
    bool mTextureMapping;
    bool mMaterials;
    bool mAnimation;
    bool mGeometries;
    bool mLights;
    bool mCameras;
    bool mAmbientLight;
    bool mUVPerPolygon;
    bool mReferenceNode;
    bool mRescale;

private:
    KTime mAnimationStart;
    KTime mAnimationStop;
    bool mAnimationOn;
    // Whether the span is the scene's own (its keys or its take), which the
    // file's segment then carries.
    bool mSpanKnown = false;
    KVynMaterial* mDefaultMaterial;
    // The material names, kept for the names textured groups need.
    KRenamingStrategy3DS mMaterialNames;
    std::unordered_set<std::string> mTexturedNames;
    // The material records written, by what they were made of.
    typedef std::tuple<KVynMaterial const*, KVynTexture const*, KVynTexture const*, bool> KMaterialKey;
    std::map<KMaterialKey, std::string> mWrittenMaterials;
    // Whether the node being written shows its back faces.
    bool mTwoSided = true;
    KString mFailure;
    // Maps copied beside the file; those refused (outside the trees), each
    // once, in the order met.
    KVynTextureCopy mTextureCopy;
    std::vector<std::string> mRefusedMaps;
    std::unordered_set<std::string> mRefusedSeen;
};

}  // namespace vynsdk_400
