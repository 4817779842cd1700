/*
 * Turns a scene into records of the 3DS toolkit and has them written to the file that OpenFile
 * took hold of. Write drives it: InitWrite reads the options, makes the database and shortens the
 * names, the node walk puts the records of each node through ExportOne, then the global settings
 * follow and CleanupWrite writes and closes the file. The database, the mesh settings, the file
 * handle and mScale are shared by these steps. Renaming comes before the walk because records and
 * parent links are made from the shortened names.
 */
#include "formats/geometry/3ds/kvynwriter3dsexport.h"

#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "curves/kfcurve.h"
#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/3ds/kvynwriter3ds.h"
#include "formats/geometry/common/kvyngeometrywritersupport.h"
#include "kernel/math/kgemath.h"
#include "kernel/strings/kname.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// Compared as a prefix by IsReferenceNode; at seven characters it fits within the ten that
// RenameScene leaves a node name.
char const kReferencePrefix[] = "Vyn_Roo";
char const kDummyName[] = "$$$DUMMY";
// A dummy is written with the name "$$$DUMMY" and its own name as instance; a child refers to it
// by both, joined with a dot. ExportOne and ParentName have to keep to the same form.
char const kDummyParentPrefix[] = "$$$DUMMY.";
char const kReferenceParent[] = "$$$DUMMY.RootNod";

// Frame i of 30 frames per second.
KTime FrameTime(uint32_t pFrame) {
    KTime lTime;
    lTime.SetTime(0, 0, 0, static_cast<int>(pFrame), 0, KTime::kFrames30);
    return lTime;
}

// The curve's value at time 0 as its candidate reads it, without making a
// candidate of it (the scene's curves are left as they are).
double ValueAtZero(KFCurve* pCurve) {
    if (pCurve->IsCandidate() && pCurve->CandidateGetTime() == KTime(0)) return pCurve->CandidateGet();
    return pCurve->Evaluate(KTime(0));
}

// The node's current take, or null while it is the default take whose
// channels are not made yet: those would be curves without keys holding the
// property values as floats, so the take is left unmade.
KVynTakeNode* MadeCurrentTake(KVynNode* pNode) {
    if (pNode->IsDefaultTakePending() && pNode->GetCurrentTakeNodeIndex() == 0) return nullptr;
    return pNode->GetCurrentTakeNode();
}

// The frame number itself is the key's time. The flags mark tension, continuity and bias as
// present although they are 0; the ease values are 0 too and carry no flag.
void SetHeader(keyheader3ds& pKey, uint32_t pFrame) {
    pKey.time = static_cast<long3ds>(pFrame);
    pKey.rflags = KeyUsesTension3ds | KeyUsesCont3ds | KeyUsesBias3ds;
    pKey.tension = 0.0f;
    pKey.continuity = 0.0f;
    pKey.bias = 0.0f;
    pKey.easeto = 0.0f;
    pKey.easefrom = 0.0f;
}

// Tells ParentName which parents are known by their plain name rather than as a dummy. These are
// the types with a case of their own in ExportOne, so a type added there is needed here too.
bool IsWrittenAttributeType(KVynNodeAttribute::EAttributeType pType) {
    return pType == KVynNodeAttribute::eMesh || pType == KVynNodeAttribute::eNurb ||
           pType == KVynNodeAttribute::ePatch || pType == KVynNodeAttribute::eLight ||
           pType == KVynNodeAttribute::eCamera;
}

// The rotation matrix of XYZ Euler angles in degrees, X applied first.
void EulerMatrix(KgeRMatrix& pMatrix, double pX, double pY, double pZ) {
    // The matrix starts as the identity, so an element that KmXYZtoR does not set still has a
    // defined value.
    std::memcpy(pMatrix.m, KmIdentity, sizeof(pMatrix.m));
    KmXYZtoR(pMatrix, pX, pY, pZ);
}

}  // namespace

// The option flags start with these values and keep them until InitWrite is given 3DS options.
// What it reads then stays in force for later writes that come without such options.
KVynWriter3DSExport::KVynWriter3DSExport(KVynWriter3DS& pWriter)
    : mWriter(pWriter),
      mFile(nullptr),
      mDatabase(nullptr),
      mMeshSettings(nullptr),
      mScale(kInchesPerCentimetre),
      mMeshCount(0),
      mScene(nullptr),
      mRoot(nullptr),
      mTextureMapping(true),
      mMaterials(true),
      mAnimation(true),
      mGeometries(true),
      mLights(true),
      mCameras(true),
      mAmbientLight(true),
      mUVPerPolygon(false),
      mReferenceNode(false),
      mRescale(true),
      mAnimationStart(0),
      mAnimationStop(0),
      mAnimationOn(true),
      mDefaultMaterial(nullptr) {}

KVynWriter3DSExport::~KVynWriter3DSExport() { ReleaseToolkit(); }

KVynSdkManager& KVynWriter3DSExport::GetSdkManager() { return mWriter.GetSdkManager(); }

void KVynWriter3DSExport::Warn(char const* pText) { mWriter.AppendMessage(pText); }

// The first failure is the one kept; later ones are dropped. InitWrite empties the text, and a
// text still set at the end makes Write fail.
void KVynWriter3DSExport::Fail(KString const& pText) {
    if (mFailure.IsEmpty()) mFailure = pText;
}

// A file still held from before is closed first. The handle then stays with this object until
// CleanupWrite or ReleaseToolkit closes it.
bool KVynWriter3DSExport::OpenFile(char const* pName) {
    ReleaseToolkit();
    mFile = OpenFile3ds(pName, "wb");
    return mFile != nullptr;
}

// May be called at any point and more than once: each handle is tested before its release and
// nulled afterwards.
void KVynWriter3DSExport::ReleaseToolkit() {
    if (mMeshSettings) ReleaseMeshSet3ds(&mMeshSettings);
    if (mDatabase) ReleaseDatabase3ds(&mDatabase);
    // Only this writer's file: another toolkit user's files stay open.
    if (mFile) CloseFile3ds(mFile);
    mMeshSettings = nullptr;
    mDatabase = nullptr;
    mFile = nullptr;
}

// Cuts the text to the field and always ends it with a zero byte: in a field of 11 bytes
// "LongObjectName" becomes "LongObject". A null text gives an empty string, and bytes after the
// terminator are not cleared.
void KVynWriter3DSExport::CopyName(char* pField, size_t pSize, char const* pText) {
    if (!pField || pSize == 0) return;
    size_t n = 0;
    if (pText)
        while (n + 1 < pSize && pText[n] != '\0') ++n;
    if (n) std::memcpy(pField, pText, n);
    pField[n] = '\0';
}

KString KVynWriter3DSExport::ShortName(KVynNode const* pNode) {
    return pNode ? pNode->GetNameWithoutNameSpacePrefix() : KString();
}

// The size without its terminator makes this a prefix test, so a longer name that begins with the
// prefix matches as well. A null node does not.
bool KVynWriter3DSExport::IsReferenceNode(KVynNode const* pNode) {
    return pNode && std::strncmp(ShortName(pNode).ToChars(), kReferencePrefix, sizeof(kReferencePrefix) - 1) == 0;
}

// ---- One write ----------------------------------------------------------------------------

bool KVynWriter3DSExport::Write(KVynScene& pScene, KStreamOptions* pOptions) {
    // lWritten gates the stages: after a failure the later ones are skipped, but the error report
    // and the releases at the end still run. The file is let go in either case, so another write
    // needs OpenFile again.
    mScene = &pScene;
    bool lWritten = InitWrite(pOptions);
    if (lWritten) {
        ExportVynNode(mRoot);

        // Black is written when the option is off or the scene has no global light settings.
        fcolor3ds lAmbient = {0.0f, 0.0f, 0.0f};
        KVynGlobalLightSettings* lLights = pScene.GetGlobalLightSettings();
        if (mAmbientLight && lLights) {
            KVynColor const lColor = lLights->GetAmbientColor();
            lAmbient = {static_cast<float>(lColor.mRed), static_cast<float>(lColor.mGreen),
                        static_cast<float>(lColor.mBlue)};
        }
        mMeshSettings->ambientlight = lAmbient;
        // Read after the walk on purpose, since ExportOne changes mScale when it meets a reference
        // node.
        mMeshSettings->masterscale = static_cast<float>(mRescale ? mScale : 1.0);
        mMeshSettings->shadowbias = 0.0f;
        mMeshSettings->raytracebias = 3.0f;
        mMeshSettings->shadowsize = 500;
        mMeshSettings->shadowfilter = 3.0f;
        PutMeshSet3ds(mDatabase, mMeshSettings);
        // The walk returns no result, so toolkit errors raised during it are asked for here,
        // before the key-frame settings are made.
        lWritten = !ToolkitFailed();
    }
    if (lWritten) {
        kfsets3ds* lSettings = nullptr;
        InitKfSets3ds(&lSettings);
        if (lSettings) {
            long long const lFrames = mAnimationStop.GetFrame(true, KTime::kFrames30);
            // The length is held within the unsigned 32-bit field: a negative stop becomes 0, and
            // a larger one the field's maximum.
            lSettings->anim = static_cast<ulong3ds>(lFrames < 0 ? 0 : lFrames > 0xFFFFFFFFll ? 0xFFFFFFFFll : lFrames);
            // The segment is the span that a reader takes as the take.
            long long const lFirst = mAnimationStart.GetFrame(true, KTime::kFrames30);
            // The segment is written only for a span that came from keys or a take, and only when
            // it is not empty and fits the signed fields. A take from 1 to 3 seconds gives a
            // length of 90 and a segment from 30 to 90.
            if (mSpanKnown && lFirst >= 0 && lFirst < lFrames && lFrames <= 0x7FFFFFFFll) {
                lSettings->seguse = 1;
                lSettings->segbegin = static_cast<long3ds>(lFirst);
                lSettings->segend = static_cast<long3ds>(lFrames);
            }
            PutKfSets3ds(mDatabase, lSettings);
            ReleaseKfSets3ds(&lSettings);
        }
        WarnRefusedMaps();
        // A mesh left out fails the write: the file would lack it.
        lWritten = mFailure.IsEmpty() && CleanupWrite();
        // With a failure noted, the && above has already kept CleanupWrite from running, so the
        // database was not written.
        if (!mFailure.IsEmpty()) mWriter.GetError().SetLastError(KVynWriter::eUnidentifiedError, mFailure.ToChars());
    }
    // The text is fetched before ReleaseToolkit, whose own toolkit calls could change the error it
    // describes.
    if (!lWritten && ftkerr3ds) {
        KString lText("3DS toolkit: ");
        lText += GetFtkErrorText3ds();
        lText += "\n";
        Warn(lText.ToChars());
    }
    // A write that stopped half way releases what it made; the file left
    // behind is the caller's to throw away.
    ReleaseToolkit();
    // Only the pointer is dropped; the material was created through the manager and is not
    // destroyed here. The names collected for this write go with it, so the next write starts
    // anew.
    mDefaultMaterial = nullptr;
    mMaterialNames.Clear();
    mTexturedNames.clear();
    mWrittenMaterials.clear();
    mRefusedMaps.clear();
    mRefusedSeen.clear();
    return lWritten;
}

// Prepares one write. False is returned only when the toolkit cannot make the database or the mesh
// settings; options of another class set an error but do not stop the write.
bool KVynWriter3DSExport::InitWrite(KStreamOptions* pOptions) {
    mRoot = mScene ? mScene->GetRootNode() : nullptr;
    if (!pOptions || !pOptions->Is(KStreamOptions3ds::StaticClassId())) {
        mWriter.GetError().SetLastErrorID(KVynWriter::eStreamOptionsNotSet);
    } else {
        KStreamOptions3ds* lOptions = static_cast<KStreamOptions3ds*>(pOptions);
        // An option counts as on only at exactly 1; other values switch it off.
        auto lFlag = [&](KStreamOptionsBase::EOption pOption) { return lOptions->GetOption(pOption) == 1; };
        mTextureMapping = lFlag(KStreamOptionsBase::kOptionTextureMapping);
        mMaterials = lFlag(KStreamOptionsBase::kOptionMaterials);
        mAnimation = lFlag(KStreamOptionsBase::kOptionAnim);
        mGeometries = lFlag(KStreamOptionsBase::kOptionGeometries);
        mLights = lFlag(KStreamOptionsBase::kOptionLights);
        mCameras = lFlag(KStreamOptionsBase::kOptionCamera);
        mAmbientLight = lFlag(KStreamOptionsBase::kOptionAmbientLight);
        mUVPerPolygon = lFlag(KStreamOptionsBase::kOptionUVPerPolygon);
        mReferenceNode = lFlag(KStreamOptionsBase::kOptionCreateReferenceNode);
        mRescale = lFlag(KStreamOptionsBase::kOptionRescale);
    }
    // Set anew for each write, because a reference node in an earlier scene may have changed it.
    mScale = mRescale ? kInchesPerCentimetre : 1.0;
    mFailure.Empty();
    mRefusedMaps.clear();
    mRefusedSeen.clear();
    {
        // Texture copies go by the target name when one is set, and otherwise by the name the file
        // was created under.
        char const* lTarget = mWriter.GetTargetFileName();
        KString const lFinal(lTarget && *lTarget ? lTarget : mWriter.GetFileName());
        mTextureCopy.Reset(lFinal.ToChars(), mScene ? mScene->GetSourceFileName() : nullptr);
    }

    if (mDatabase) ReleaseDatabase3ds(&mDatabase);
    mDatabase = nullptr;
    InitDatabase3ds(&mDatabase);
    if (ToolkitFailed() || !mDatabase) return false;
    CreateNewDatabase3ds(mDatabase, 1);
    if (ToolkitFailed()) return false;
    if (mMeshSettings) ReleaseMeshSet3ds(&mMeshSettings);
    mMeshSettings = nullptr;
    InitMeshSet3ds(&mMeshSettings);
    if (ToolkitFailed() || !mMeshSettings) return false;

    // Has to come before the walk: the records copy the node names, and ParentName builds its
    // links from them, so both must see the short form.
    RenameScene();

    // Kept apart from the option, so that a still scene can turn animation off for this write
    // without changing the flag that a later write may reuse.
    mAnimationOn = mAnimation;
    mAnimationStart = KTime(0);
    mAnimationStop = KTime(0);
    if (mRoot) mRoot->GetAnimationInterval(mAnimationStart, mAnimationStop);
    // Keys that move something are written over the scene's current take
    // when it spans them: its span becomes the file's segment.
    if (mScene && !(mAnimationStart == mAnimationStop)) {
        if (KVynTakeInfo* lTake = mScene->GetTakeInfo(KString(mScene->GetCurrentTakeName()))) {
            // The take's span replaces the keys' interval only when it contains both ends. Keys
            // from 1 to 2 seconds in a take of 0 to 4 seconds give the frames 0 to 120; with a key
            // at 5 seconds the keys' own interval stays.
            if (lTake->mLocalTimeSpanStart < lTake->mLocalTimeSpanStop &&
                !(mAnimationStart < lTake->mLocalTimeSpanStart) && !(lTake->mLocalTimeSpanStop < mAnimationStop)) {
                mAnimationStart = lTake->mLocalTimeSpanStart;
                mAnimationStop = lTake->mLocalTimeSpanStop;
            }
        }
    }
    // Decided before the fallback below, so the made-up length of 100 frames does not count as a
    // known span and Write sets no segment for it.
    mSpanKnown = !(mAnimationStart == mAnimationStop);
    if (mAnimationStart == mAnimationStop) {
        // With nothing moving, KeyCount then answers 1, so each key-frame track holds a single key
        // at frame 0.
        mAnimationOn = false;
        mAnimationStart = KTime(0);
        mAnimationStop = FrameTime(100);
        // A still scene keeps the span of its take.
        KVynTakeInfo* lTake = mScene ? mScene->GetTakeInfo(KString(mScene->GetCurrentTakeName())) : nullptr;
        // A take that starts before time 0 is passed over, as Write makes no segment from a
        // negative first frame.
        if (lTake && !(lTake->mLocalTimeSpanStart < KTime(0)) &&
            lTake->mLocalTimeSpanStart < lTake->mLocalTimeSpanStop) {
            mAnimationStart = lTake->mLocalTimeSpanStart;
            mAnimationStop = lTake->mLocalTimeSpanStop;
            mSpanKnown = true;
        }
    }
    return true;
}

// Works in two steps: the walk gathers the scene's nodes and the materials on their geometry, then
// the manager's lists are gone through and the members of those sets renamed. Names are therefore
// handed out in the manager's order, not in that of the tree.
void KVynWriter3DSExport::RenameScene() {
    KVynSdkManager& lManager = GetSdkManager();
    // Only what the scene holds is renamed: other scenes of the manager keep
    // their names.
    std::unordered_set<KVynNode*> lNodes;
    // A set, because several nodes or polygons may refer to one material, which must be renamed
    // once only.
    std::unordered_set<KVynMaterial*> lMaterials;
    KVynWalkNodes(mRoot, true, [&](KVynNode* pNode) {
        lNodes.insert(pNode);
        KVynGeometry* lGeometry = pNode->GetGeometry();
        for (int i = 0; lGeometry && i < lGeometry->GetLayerCount(); ++i) {
            KVynLayer* lLayer = lGeometry->GetLayer(i);
            KVynLayerElementMaterial* lElement = lLayer ? lLayer->GetMaterials() : nullptr;
            for (int k = 0; lElement && k < lElement->directArray.GetCount(); ++k)
                if (lElement->directArray[k]) lMaterials.insert(lElement->directArray[k]);
        }
    });

    // The name the object answers after SetName loses everything up to a
    // first "::" again, and an empty name becomes "Name": such a result goes
    // through the strategy once more, so the answered names stay unique.
    auto lShorten = [](KRenamingStrategy3DS& pStrategy, char const* pName, int pLimit) {
        KName lName(pName);
        pStrategy.Rename(lName, pLimit);
        // Ends when the answered name is neither empty nor holds "::"; otherwise the strategy is
        // asked again, since the changed name may already be in use.
        for (;;) {
            KString const lCurrent(lName.GetCurrentName());
            if (lCurrent.IsEmpty()) {
                lName.SetCurrentName("Name");
            } else if (lCurrent.Find("::", 0) < 0) {
                break;
            }
            pStrategy.Rename(lName, pLimit);
        }
        return KString(lName.GetCurrentName());
    };

    // Node names need to be unique among themselves only, so this strategy is local. The one for
    // materials is a member, as TexturedMaterialName and DefaultMaterial draw further names from
    // it during the walk.
    KRenamingStrategy3DS lNodeNames;
    for (int i = 0; i < lManager.GetKVynNodeCount(); ++i) {
        KVynNode* lNode = lManager.GetKVynNode(i);
        if (!lNode || !lNodes.count(lNode)) continue;
        KString const lName = lShorten(lNodeNames, lNode->GetName(), KRenamingStrategy3DS::kObjectNameLimit);
        lNode->SetName(lName.ToChars());
    }
    mMaterialNames.Clear();
    mTexturedNames.clear();
    mWrittenMaterials.clear();
    for (int i = 0; i < lManager.GetKVynMaterialCount(); ++i) {
        KVynMaterial* lMaterial = lManager.GetKVynMaterial(i);
        if (!lMaterial || !lMaterials.count(lMaterial)) continue;
        KString const lName =
            lShorten(mMaterialNames, lMaterial->GetName(), KRenamingStrategy3DS::kMaterialNameLimit);
        lMaterial->SetName(lName.ToChars());
    }
}

KString KVynWriter3DSExport::TexturedMaterialName(KString const& pText) {
    std::string lText(pText.ToChars());
    // The text is used unchanged when it fits the field and neither a scene material nor an
    // earlier textured one has it.
    if (lText.size() < MatNameLen3ds - 1 && !mMaterialNames.IsSeen(lText.c_str()) && !mTexturedNames.count(lText)) {
        mTexturedNames.insert(lText);
        return pText;
    }
    // Too long for the field, or taken: a material of the same name would
    // replace the other in the file.
    KName lName(lText.c_str());
    // A name accepted unchanged above is recorded in mTexturedNames alone, so the strategy does
    // not know of it and could hand it out again; the loop goes on until the name is free in both.
    do {
        mMaterialNames.Rename(lName, KRenamingStrategy3DS::kMaterialNameLimit);
    } while (mTexturedNames.count(lName.GetCurrentName()));
    mTexturedNames.insert(lName.GetCurrentName());
    return KString(lName.GetCurrentName());
}

// Made on first need and shared for the rest of the write. It relies on RenameScene having filled
// mMaterialNames, and gives null when the manager cannot create the material, in which case the
// next call tries again.
KVynMaterial* KVynWriter3DSExport::DefaultMaterial() {
    if (mDefaultMaterial) return mDefaultMaterial;
    // Named apart from the scene's own materials ("Default1" when one is
    // called "Default"), which would otherwise share its record in the file.
    KName lName("Default");
    mMaterialNames.Rename(lName, KRenamingStrategy3DS::kMaterialNameLimit);
    mDefaultMaterial = GetSdkManager().CreateKVynMaterial(lName.GetCurrentName());
    if (mDefaultMaterial) {
        mDefaultMaterial->SetAmbient(KVynColor(0.588, 0.588, 0.588, 1.0));
        mDefaultMaterial->SetDiffuse(KVynColor(0.588, 0.588, 0.588, 1.0));
        mDefaultMaterial->SetSpecular(KVynColor(0.0, 0.0, 0.0, 1.0));
    }
    return mDefaultMaterial;
}

// ---- The node walk ------------------------------------------------------------------------

void KVynWriter3DSExport::ExportVynNode(KVynNode* pRoot) {
    KVynWalkNodes(pRoot, true, [&](KVynNode* pNode) { ExportOne(pNode); });
    // With geometries switched off, surfaces are left out by request, so there is nothing to warn
    // about.
    if (!mGeometries) return;
    KString lUnwritten;
    KVynWarnUnwrittenSurfaces(lUnwritten, pRoot);
    if (!lUnwritten.IsEmpty()) Warn(lUnwritten.ToChars());
}

// Starts from the node's defaults and replaces them by the curves' values at time 0. The results
// go into the mesh, light and camera records; the key-frame tracks are sampled separately.
void KVynWriter3DSExport::ValuesAtZero(KVynNode* pNode, KVynVector4& pT, KVynVector4& pR, KVynVector4& pS) {
    pNode->GetDefaultT(pT);
    pNode->GetDefaultR(pR);
    pNode->GetDefaultS(pS);
    KVynTakeNode* lTake = MadeCurrentTake(pNode);
    if (!lTake) {
        // The unmade default take's curves would give the values as floats.
        if (pNode->IsDefaultTakePending() && pNode->GetTakeNodeCount() > 0)
            for (KVynVector4* v : {&pT, &pR, &pS})
                for (int c = 0; c < 3; ++c) (*v)[c] = static_cast<float>((*v)[c]);
        return;
    }
    KFCurve* lCurves[9] = {lTake->GetTranslationX(), lTake->GetTranslationY(),  lTake->GetTranslationZ(),
                           lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                           lTake->GetScaleX(),       lTake->GetScaleY(),        lTake->GetScaleZ()};
    KVynVector4* lOut[3] = {&pT, &pR, &pS};
    for (int v = 0; v < 3; ++v) {
        KFCurve** lThree = lCurves + 3 * v;
        // Translation, rotation and scale are each replaced as a whole: if one of the three curves
        // is missing, all three components keep the default.
        if (!lThree[0] || !lThree[1] || !lThree[2]) continue;
        for (int c = 0; c < 3; ++c) (*lOut[v])[c] = ValueAtZero(lThree[c]);
    }
}

// Writes a node in two parts: the object's record, made from its values at time 0, and a key-frame
// node that carries the hierarchy and motion. Nodes of other kinds leave the switch and become
// dummies.
void KVynWriter3DSExport::ExportOne(KVynNode* pNode) {
    KVynVector4 t, r, s;
    ValuesAtZero(pNode, t, r, s);
    KString const lName = ShortName(pNode);
    KVynNodeAttribute* lAttribute = pNode->GetNodeAttribute();
    KVynNodeAttribute::EAttributeType const lType =
        lAttribute ? lAttribute->GetAttributeType() : KVynNodeAttribute::eUnidentified;

    switch (lType) {
        case KVynNodeAttribute::eMesh:
        case KVynNodeAttribute::eNurb:
        case KVynNodeAttribute::ePatch: {
            if (!mGeometries) return;
            // Remembered because NURBS and patches are converted with texture mapping off; the
            // flag is put back before the case returns, so the next mesh is not affected.
            bool const lTextureMapping = mTextureMapping;
            if (lType != KVynNodeAttribute::eMesh) {
                mTextureMapping = false;
                // Triangulation replaces the node's attribute in place, which is why GetMesh is
                // asked only after it. A converter handed back through lConverter is destroyed
                // here.
                KVynGeometryConverter* lConverter = nullptr;
                KVynTriangulateForWriting(GetSdkManager(), pNode, false, lConverter);
                if (lConverter) GetSdkManager().DestroyKVynGeometryConverter(lConverter);
            }
            KVynMesh* lMesh = pNode->GetMesh();
            mTwoSided = pNode->mCullingType == 0;
            mesh3ds* lRecord = lMesh ? ConvMeshPWto3DS(lMesh, t, r, s, lName.ToChars()) : nullptr;
            // Put first, then released: the record made by the conversion is this method's to
            // free. The same pattern holds for the other records below.
            if (lRecord) {
                PutMesh3ds(mDatabase, lRecord);
                RelMeshObj3ds(&lRecord);
            }
            // Written even when no mesh record came about, so that children, which name this node
            // as their parent, still find it.
            kfmesh3ds* lNode = ConvMeshNodePWto3DS(pNode);
            if (lNode) {
                PutObjectMotion3ds(mDatabase, lNode);
                ReleaseObjectMotion3ds(&lNode);
            }
            mTextureMapping = lTextureMapping;
            return;
        }
        case KVynNodeAttribute::eLight: {
            if (!mLights) return;
            KVynLight* lLight = pNode->GetLight();
            if (!lLight) return;
            // Point and spot lights are written; for another light type neither a record nor a
            // dummy is made, because the case returns below.
            if (lLight->GetLightType() == KVynLightTypes::ePoint) {
                light3ds* lRecord = ConvOmnilightPWto3DS(lLight, t, lName.ToChars());
                if (lRecord) {
                    PutOmnilight3ds(mDatabase, lRecord);
                    ReleaseLight3ds(&lRecord);
                }
                kfomni3ds* lNode = ConvOmnilightNodePWto3DS(pNode);
                if (lNode) {
                    PutOmnilightMotion3ds(mDatabase, lNode);
                    ReleaseOmnilightMotion3ds(&lNode);
                }
            } else if (lLight->GetLightType() == KVynLightTypes::eSpot) {
                // Unlike a point light, a spotlight has a direction, so its rotation at time 0 is
                // needed too.
                light3ds* lRecord = ConvSpotlightPWto3DS(lLight, t, r, lName.ToChars());
                if (lRecord) {
                    PutSpotlight3ds(mDatabase, lRecord);
                    ReleaseLight3ds(&lRecord);
                }
                kfspot3ds* lNode = ConvSpotlightNodePWto3DS(pNode);
                if (lNode) {
                    PutSpotlightMotion3ds(mDatabase, lNode);
                    ReleaseSpotlightMotion3ds(&lNode);
                }
            }
            return;
        }
        case KVynNodeAttribute::eCamera: {
            if (!mCameras) return;
            KVynCamera* lCamera = pNode->GetCamera();
            if (!lCamera) return;
            camera3ds* lRecord = ConvCameraPWto3DS(lCamera, t, lName.ToChars());
            if (lRecord) {
                PutCamera3ds(mDatabase, lRecord);
                ReleaseCamera3ds(&lRecord);
            }
            kfcamera3ds* lNode = ConvCameraNodePWto3DS(pNode);
            if (lNode) {
                PutCameraMotion3ds(mDatabase, lNode);
                ReleaseCameraMotion3ds(&lNode);
            }
            return;
        }
        default: break;
    }

    bool const lReference = IsReferenceNode(pNode);
    if (lReference) {
        KVynVector4 lScale;
        pNode->GetDefaultS(lScale);
        // The X scale of a reference node sets the unit for the conversions that follow, and
        // through mScale also the master scale in Write: a scale of 2 doubles it.
        mScale = lScale[0] * kInchesPerCentimetre;
    }
    // The scene's root, which has no parent, becomes a dummy only with the reference node option.
    // A reference node is not written as a dummy here.
    if ((pNode->GetParent() || mReferenceNode) && !lReference) {
        kfmesh3ds* lNode = ConvMeshNodePWto3DS(pNode);
        if (!lNode) return;
        // Replaces the node's own name, which the conversion put there; that name moves to the
        // instance field, where the parent links of its children expect it.
        CopyName(lNode->name, sizeof(lNode->name), kDummyName);
        CopyName(lNode->instance, sizeof(lNode->instance), lName.ToChars());
        // A dummy has no geometry to take bounds from, so it gets a cube of side 1 around its
        // origin.
        lNode->boundmin = {-0.5f, -0.5f, -0.5f};
        lNode->boundmax = {0.5f, 0.5f, 0.5f};
        PutObjectMotion3ds(mDatabase, lNode);
        ReleaseObjectMotion3ds(&lNode);
    }
}

// An empty result means the node is written without a parent. A parent "Arm" that is a mesh gives
// "Arm"; as a plain group it gives "$$$DUMMY.Arm", the form in which ExportOne writes it.
KString KVynWriter3DSExport::ParentName(KVynNode* pNode) const {
    KVynNode* lParent = pNode ? pNode->GetParent() : nullptr;
    if (!lParent) return KString();
    KVynNodeAttribute* lAttribute = lParent->GetNodeAttribute();
    if (lAttribute && IsWrittenAttributeType(lAttribute->GetAttributeType())) return ShortName(lParent);
    // Tested ahead of the general dummy form, since a reference node is not written under its own
    // name.
    if (IsReferenceNode(lParent)) return mReferenceNode ? KString(kReferenceParent) : KString();
    // The scene's root is written only with "Create Reference Node".
    if (!lParent->GetParent() && !mReferenceNode) return KString();
    KString lName(kDummyParentPrefix);
    lName += ShortName(lParent);
    return lName;
}

// Gives the number of keys for all tracks of a node: one per frame from 0 up to and including the
// take's last frame. A take that ends at 2 seconds, frame 60, gives 61 keys. Without animation or
// a made take there is one key.
uint32_t KVynWriter3DSExport::KeyCount(KVynNode* pNode) {
    if (!mAnimationOn || !pNode) return 1;
    KVynTakeNode* lTake = MadeCurrentTake(pNode);
    if (!lTake) return 1;
    // Only the end matters, as sampling begins at frame 0 whatever the start: keys from frame 30
    // to 60 still make 61 keys.
    KTime lStart(0), lStop(0);
    lTake->GetAnimationInterval(lStart, lStop);
    long long const lFrames = lStop.GetFrame(true, KTime::kFrames30);
    if (lFrames < 0) return 1;
    // Equality is cut too, because the count is one more than the last frame; kMaxTrackKeys keys
    // reach frame kMaxTrackKeys - 1.
    if (lFrames >= static_cast<long long>(kMaxTrackKeys)) {
        KString lText("The animation of \"");
        lText += ShortName(pNode);
        lText += "\" is cut to ";
        lText += static_cast<int>(kMaxTrackKeys);
        lText += " frames.\n";
        Warn(lText.ToChars());
        return kMaxTrackKeys;
    }
    return static_cast<uint32_t>(lFrames) + 1;
}

// Makes the key-frame node for surfaces and dummies alike, with the same number of keys for
// position, rotation and scale. The caller releases the record; null means there was no node or
// the toolkit made no record.
kfmesh3ds* KVynWriter3DSExport::ConvMeshNodePWto3DS(KVynNode* pNode) {
    if (!pNode) return nullptr;
    uint32_t const n = KeyCount(pNode);
    KVynVector4 t, r, s;
    pNode->GetDefaultT(t);
    pNode->GetDefaultR(r);
    pNode->GetDefaultS(s);
    double const lDefaults[9] = {t[0], t[1], t[2], r[0], r[1], r[2], s[0], s[1], s[2]};
    KFCurve* lScene[9] = {};
    KVynTakeNode* lTake = mAnimationOn ? MadeCurrentTake(pNode) : nullptr;
    if (lTake) {
        KFCurve* const lAll[9] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                                  lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                                  lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
        for (int i = 0; i < 9; ++i) lScene[i] = lAll[i];
    }
    // Channels without keys hold the node's default.
    KChannel lUse[9];
    // The nine channels lie in the order translation, rotation, scale, three each; the samplers
    // below rely on it when they start at lUse, lUse + 3 and lUse + 6.
    for (int i = 0; i < 9; ++i) lUse[i] = Channel(lScene[i], lDefaults[i], mAnimationOn);

    kfmesh3ds* lRecord = nullptr;
    InitObjectMotion3ds(&lRecord, n, n, n, 0, 0);
    if (!lRecord) return nullptr;
    CopyName(lRecord->name, sizeof(lRecord->name), ShortName(pNode).ToChars());
    CopyName(lRecord->parent, sizeof(lRecord->parent), ParentName(pNode).ToChars());
    // A track is filled only when the toolkit provided both of its arrays, and by the record's own
    // count.
    if (lRecord->pkeys && lRecord->pos) SampleTrans(lRecord->pkeys, lRecord->pos, lUse, lRecord->npkeys);
    if (lRecord->rkeys && lRecord->rot) SampleRot(lRecord->rkeys, lRecord->rot, lUse + 3, lRecord->nrkeys);
    if (lRecord->skeys && lRecord->scale) SampleScale(lRecord->skeys, lRecord->scale, lUse + 6, lRecord->nskeys);
    return lRecord;
}

// Writes the database and then lets go of everything, stopping at the first toolkit error.
// Pointers are nulled as they are released, so the ReleaseToolkit call at the end of Write frees
// just what is left.
bool KVynWriter3DSExport::CleanupWrite() {
    WriteDatabase3ds(mFile, mDatabase);
    if (ToolkitFailed()) return false;
    ReleaseMeshSet3ds(&mMeshSettings);
    mMeshSettings = nullptr;
    if (ToolkitFailed()) return false;
    ReleaseDatabase3ds(&mDatabase);
    mDatabase = nullptr;
    if (ToolkitFailed()) return false;
    // The file's last bytes reach the disk on closing: a failed close fails
    // the write.
    CloseFile3ds(mFile);
    mFile = nullptr;
    return !ToolkitFailed();
}

// ---- Axis conversions and samplers -------------------------------------------------------

void KVynWriter3DSExport::ConvTPWto3DS(double* pOut, KVynVector4 pPosition) {
    // From Y up to Z up: scene (1, 2, 3) becomes file (1, -3, 2). The mapping (x, z, -y) takes it
    // back.
    pOut[0] = pPosition[0];
    pOut[1] = -pPosition[2];
    pOut[2] = pPosition[1];
}

void KVynWriter3DSExport::ConvSPWto3DS(double* pOut, KVynVector4 pScale) {
    // Y and Z are exchanged without a sign, since a scale factor has no direction.
    pOut[0] = pScale[0];
    pOut[1] = pScale[2];
    pOut[2] = pScale[1];
}

void KVynWriter3DSExport::ConvRPWto3DS(double* pOut, KVynVector4 pRotation) {
    // Euler angles cannot be exchanged axis by axis, because the order of the turns matters. The
    // rotation goes through a quaternion, whose axis part is turned like a position, and back to
    // angles.
    KgeRMatrix lRotation;
    EulerMatrix(lRotation, pRotation[0], pRotation[1], pRotation[2]);
    double q[4];
    KmRtoQ(q, lRotation);
    // The vector part follows the rule of ConvTPWto3DS, (x, -z, y); the last component holds the
    // angle and stays as it is.
    double const lTurned[4] = {q[0], -q[2], q[1], q[3]};
    KgeRMatrix lTurnedMatrix;
    std::memcpy(lTurnedMatrix.m, KmIdentity, sizeof(lTurnedMatrix.m));
    KmQtoR(lTurnedMatrix, lTurned);
    KmRtoVXYZ(pOut, lTurnedMatrix);
}

float KVynWriter3DSExport::KChannel::At(KTime pTime) const {
    // A channel without a curve is constant over all frames.
    if (!mCurve) return mValue;
    // Curves keyed frame by frame: a frame on the key after the last one
    // found, strictly between its neighbours in time, is that key's value,
    // as the full look-up would find it.
    int const lNext = mLast + 1, lCount = mCurve->KeyGetCount();
    // The first and the last key are excluded since the test needs a neighbour on both sides. With
    // mLast at 4, key 5 is tried: it must lie exactly on the time asked, and keys 4 and 6 strictly
    // before and after it. Keys that share a time are left to Evaluate.
    if (lNext > 0 && lNext < lCount - 1) {
        KFCurveKey const* lKey = mCurve->KeyGetPtr(lNext);
        if (lKey->GetTime() == pTime && mCurve->KeyGetPtr(lNext - 1)->GetTime() < pTime &&
            mCurve->KeyGetPtr(lNext + 1)->GetTime() > pTime) {
            mLast = lNext;
            return lKey->GetValue();
        }
    }
    return mCurve->Evaluate(pTime, &mLast);
}

KVynWriter3DSExport::KChannel KVynWriter3DSExport::Channel(KFCurve* pCurve, double pDefault, bool pAnimated) {
    // A curve without keys gives way to the node's default, as does a curve while animation is
    // off.
    if (pAnimated && pCurve && pCurve->KeyGetCount() > 0) return KChannel{pCurve, 0.0f};
    return KChannel{nullptr, static_cast<float>(pDefault)};
}

void KVynWriter3DSExport::SampleTrans(keyheader3ds* pKeys, point3ds* pValues, KChannel const pXYZ[3],
                                      uint32_t pCount) {
    // Key i belongs to frame i, starting at 0. The axes follow ConvTPWto3DS: x, minus z, y.
    for (uint32_t i = 0; i < pCount; ++i) {
        KTime const lTime = FrameTime(i);
        SetHeader(pKeys[i], i);
        pValues[i] = {pXYZ[0].At(lTime), -pXYZ[2].At(lTime), pXYZ[1].At(lTime)};
    }
}

void KVynWriter3DSExport::SampleScale(keyheader3ds* pKeys, point3ds* pValues, KChannel const pXYZ[3],
                                      uint32_t pCount) {
    for (uint32_t i = 0; i < pCount; ++i) {
        KTime const lTime = FrameTime(i);
        SetHeader(pKeys[i], i);
        float const x = pXYZ[0].At(lTime), y = pXYZ[1].At(lTime), z = pXYZ[2].At(lTime);
        // A scale of practically zero on all three axes is written as 1; if just one or two are
        // zero, the values are kept.
        if (std::fabs(x) < 0.00001f && std::fabs(y) < 0.00001f && std::fabs(z) < 0.00001f)
            pValues[i] = {1.0f, 1.0f, 1.0f};
        else
            pValues[i] = {x, z, y};
    }
}

void KVynWriter3DSExport::SampleColor(keyheader3ds* pKeys, fcolor3ds* pValues, KChannel const pRGB[3],
                                      uint32_t pCount) {
    for (uint32_t i = 0; i < pCount; ++i) {
        KTime const lTime = FrameTime(i);
        SetHeader(pKeys[i], i);
        pValues[i] = {pRGB[0].At(lTime), pRGB[1].At(lTime), pRGB[2].At(lTime)};
    }
}

void KVynWriter3DSExport::SampleScalar(keyheader3ds* pKeys, float* pValues, KChannel const& pChannel,
                                       uint32_t pCount) {
    for (uint32_t i = 0; i < pCount; ++i) {
        SetHeader(pKeys[i], i);
        pValues[i] = pChannel.At(FrameTime(i));
    }
}

void KVynWriter3DSExport::SampleRot(keyheader3ds* pKeys, kfrotkey3ds* pValues, KChannel const pXYZ[3],
                                    uint32_t pCount) {
    // Each key holds the turn since the frame before. The identity as the first previous rotation
    // makes key 0 carry the whole rotation, and later keys the change alone.
    KgeRMatrix lPrevious;
    std::memcpy(lPrevious.m, KmIdentity, sizeof(lPrevious.m));
    for (uint32_t i = 0; i < pCount; ++i) {
        KTime const lTime = FrameTime(i);
        SetHeader(pKeys[i], i);
        KgeRMatrix lRotation;
        EulerMatrix(lRotation, pXYZ[0].At(lTime), pXYZ[1].At(lTime), pXYZ[2].At(lTime));
        KgeRMatrix lInverse, lStep;
        std::memcpy(lInverse.m, KmIdentity, sizeof(lInverse.m));
        std::memcpy(lStep.m, KmIdentity, sizeof(lStep.m));
        KmAi(lInverse, lPrevious);
        // The inverse of the previous rotation first, then this one.
        KmAA(lStep, lRotation, lInverse);
        double q[4];
        KmRtoQ(q, lStep);
        // The full sampled rotation is kept, not a product of the steps, so rounding errors of
        // earlier keys do not add up.
        lPrevious = lRotation;
        double lAxis[3] = {q[0], q[1], q[2]};
        double const lLength = std::sqrt(lAxis[0] * lAxis[0] + lAxis[1] * lAxis[1] + lAxis[2] * lAxis[2]);
        // Without a turn the axis has length 0; it stays at zero instead of being divided, and is
        // replaced further down.
        for (double& a : lAxis) a = lLength > 0.0 ? a / lLength : 0.0;
        // Rounding can push w slightly past 1 or -1, where acos gives NaN, so it is held within
        // that range.
        double const w = q[3] > 1.0 ? 1.0 : q[3] < -1.0 ? -1.0 : q[3];
        kfrotkey3ds& lKey = pValues[i];
        // The angle is in radians with its sign turned, and the axis follows ConvTPWto3DS. A first
        // key of 90 degrees about scene Y has w = 0.7071, which gives about -1.5708 about file Z.
        lKey.angle = static_cast<float>(-2.0 * std::acos(w));
        lKey.x = static_cast<float>(lAxis[0]);
        lKey.y = static_cast<float>(-lAxis[2]);
        lKey.z = static_cast<float>(lAxis[1]);
        // A key without any turn gets the axis (-1, 0, 0) with angle 0, so that no zero axis is
        // written.
        if (std::fabs(lKey.x) < 0.00001f && std::fabs(lKey.y) < 0.00001f && std::fabs(lKey.z) < 0.00001f &&
            std::fabs(lKey.angle) < 0.00001f) {
            lKey.x = -1.0f;
            lKey.angle = 0.0f;
        }
    }
}

bool KVynWriter3DSExport::Create3DSTransDataFromTCB(keyheader3ds* pKeys, point3ds* pValues, KFCurve* pX,
                                                    KFCurve* pY, KFCurve* pZ, unsigned int pCount) {
    // The curves are taken as given, without the test for keys that Channel makes, and a null
    // curve reads as 0 at each frame. Both arrays need room for pCount entries.
    KChannel const lXYZ[3] = {{pX, 0.0f}, {pY, 0.0f}, {pZ, 0.0f}};
    SampleTrans(pKeys, pValues, lXYZ, pCount);
    return true;
}

bool KVynWriter3DSExport::Create3DSRotDataFromTCB(keyheader3ds* pKeys, kfrotkey3ds* pValues, KFCurve* pX,
                                                  KFCurve* pY, KFCurve* pZ, unsigned int pCount) {
    KChannel const lXYZ[3] = {{pX, 0.0f}, {pY, 0.0f}, {pZ, 0.0f}};
    SampleRot(pKeys, pValues, lXYZ, pCount);
    return true;
}

bool KVynWriter3DSExport::Create3DSScaleDataFromTCB(keyheader3ds* pKeys, point3ds* pValues, KFCurve* pX,
                                                    KFCurve* pY, KFCurve* pZ, unsigned int pCount) {
    // With all three curves null the zeros meet the rule in SampleScale, so each key gets the
    // scale 1.
    KChannel const lXYZ[3] = {{pX, 0.0f}, {pY, 0.0f}, {pZ, 0.0f}};
    SampleScale(pKeys, pValues, lXYZ, pCount);
    return true;
}

bool KVynWriter3DSExport::Create3DSColorDataFromTCB(keyheader3ds* pKeys, fcolor3ds* pValues, KFCurve* pRed,
                                                    KFCurve* pGreen, KFCurve* pBlue, unsigned int pCount) {
    KChannel const lRGB[3] = {{pRed, 0.0f}, {pGreen, 0.0f}, {pBlue, 0.0f}};
    SampleColor(pKeys, pValues, lRGB, pCount);
    return true;
}

bool KVynWriter3DSExport::Create3DSScalarDataFromTCB(keyheader3ds* pKeys, float* pValues, KFCurve* pCurve,
                                                     unsigned int pCount) {
    // A null curve writes 0 for each of the pCount frames.
    SampleScalar(pKeys, pValues, KChannel{pCurve, 0.0f}, pCount);
    return true;
}

}  // namespace vynsdk_400
