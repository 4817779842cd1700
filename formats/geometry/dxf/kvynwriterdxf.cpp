/*
 * Writes a scene as DXF text: a fixed header, a table with one layer per mesh node, then one
 * polyface POLYLINE per mesh. A file must be open through FileCreate before Write is called. Write
 * walks the root's children twice, and the first walk also triangulates where needed, so the
 * second one sees the final meshes. All text goes through small pair helpers into the buffered
 * output mOut, whose success is checked once at the end. mColors and mFan are scratch arrays
 * reused from mesh to mesh.
 */
#include "formats/geometry/dxf/kvynwriterdxf.h"

#include <charconv>
#include <cstring>
#include <string>

#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "formats/geometry/common/kvyngeometrywritersupport.h"
#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "formats/geometry/dxf/kvyndxfcolor.h"
#include "kernel/math/klayout.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// The list ends inside the TABLES section, which the first ENDSEC of kBlocksToEntities closes. The
// entries have to stay in this order.
char const* const kHead[][2] = {
    {"999", "Tolvane Dxf writer for VYN"},
    {"  0", "SECTION"},
    {"  2", "HEADER"},
    {"  9", "$ACADVER"},
    {"  1", "AC1008"},
    {"  9", "$UCSORG"},
    {" 10", "0.0"},
    {" 20", "0.0"},
    {" 30", "0.0"},
    {"  9", "$UCSXDIR"},
    {" 10", "1.0"},
    {" 20", "0.0"},
    {" 30", "0.0"},
    {"  9", "$TILEMODE"},
    {" 70", "   1"},
    {"  9", "$UCSYDIR"},
    {" 10", "0.0"},
    {" 20", "1.0"},
    {" 30", "0.0"},
    {"  0", "ENDSEC"},
    {"  0", "SECTION"},
    {"  2", "TABLES"},
};

// The last two pairs open the LAYER table; Write adds its count, its entries and the closing
// ENDTAB.
char const* const kLineTypeTable[][2] = {
    {"  0", "TABLE"},      {"  2", "LTYPE"},      {" 70", "   1"}, {"  0", "LTYPE"},
    {"  2", "CONTINUOUS"}, {" 70", "   64"},      {"  3", "Solid line"},
    {" 72", "   65"},      {" 73", "   0"},       {" 40", "0.0"},  {"  0", "ENDTAB"},
    {"  0", "TABLE"},      {"  2", "LAYER"},
};

char const* const kBlocksToEntities[][2] = {
    {"  0", "ENDSEC"}, {"  0", "SECTION"}, {"  2", "BLOCKS"},   {"  0", "ENDSEC"},
    {"  0", "SECTION"}, {"  2", "ENTITIES"},
};

// The code lines of a face record's vertex numbers, in the order written.
char const* const kFaceCodes[4] = {" 71", " 72", " 73", " 74"};

}  // namespace

KVynWriterDxf::KVynWriterDxf(KVynSdkManager& pManager)
    : KVynWriter(pManager), mForceTriangulation(true), mEvaluateDeformations(true) {}

KVynWriterDxf::~KVynWriterDxf() {
    FileClose();
    mFileName.Empty();
}

// A file still open is closed first. The name is stored only after a successful open, so it stays
// empty after a failure that followed such a close.
bool KVynWriterDxf::FileCreate(char const* pName) {
    if (mOut.IsOpen()) FileClose();
    if (!mOut.Open(pName)) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFileName = pName;
    return true;
}

bool KVynWriterDxf::FileClose() {
    bool const lClosed = mOut.Close();
    mFileName.Empty();
    return lClosed;
}

bool KVynWriterDxf::IsFileOpen() { return mOut.IsOpen(); }

KStreamOptions* KVynWriterDxf::GetWriteOptions() { return KStreamOptionsDxfCreate(); }

int KVynWriterDxf::GetACIFromVYNColor(KVynColor pColor) { return KVynDxfColor::GetACIFromVYNColor(pColor); }

bool KVynWriterDxf::Write(KVynScene& pScene, KStreamOptions* pOptions) {
    if (!KVynStartGeometryWrite(pOptions, KStreamOptionsDxf::StaticClassId(), mOut.IsOpen(), mError,
                                mForceTriangulation, mEvaluateDeformations))
        return false;

    KVynNode* lRoot = pScene.GetRootNode();
    // Without a root node the count is 0, and the file still gets its header, empty sections and
    // EOF.
    int const lCount = lRoot ? lRoot->GetChildCount() : 0;
    for (auto const& lPair : kHead) Pair(lPair[0], lPair[1]);
    if (lCount > 0) {
        for (auto const& lPair : kLineTypeTable) Pair(lPair[0], lPair[1]);
        // The root's child count, not the number of entries that follow.
        PairInt(" 70", 3, lCount);
        // This pass has to come before the mesh pass, because it triangulates the nodes that
        // WritePolyfaceMesh then reads.
        for (int i = 0; i < lCount; ++i) WriteLayerTable(lRoot->GetChild(i), true);
        Pair("  0", "ENDTAB");
        KVynWarnUnwrittenSurfaces(mMessage, lRoot);
    }
    for (auto const& lPair : kBlocksToEntities) Pair(lPair[0], lPair[1]);
    for (int i = 0; i < lCount; ++i) WritePolyfaceMesh(lRoot->GetChild(i), true);
    Pair("  0", "ENDSEC");
    Pair("  0", "EOF");

    // The pair helpers return no status, so a failed write shows up here and is reported as a full
    // disk.
    if (!mOut.Finish()) {
        mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    return true;
}

// One converter serves the whole walk. It starts as null, is passed on by reference, and is
// destroyed here once if the walk left one behind.
void KVynWriterDxf::WriteLayerTable(KVynNode* pNode, bool pRecursive) {
    KVynGeometryConverter* lConverter = nullptr;
    KVynWalkNodes(pNode, pRecursive, [&](KVynNode* pEach) { WriteLayerEntry(pEach, lConverter); });
    if (lConverter) mManager.DestroyKVynGeometryConverter(lConverter);
}

void KVynWriterDxf::WriteLayerEntry(KVynNode* pNode, KVynGeometryConverter*& pConverter) {
    if (!pNode->GetNodeAttribute()) return;
    KVynTriangulateForWriting(mManager, pNode, mForceTriangulation, pConverter);
    // The mesh is fetched after the triangulation step, since that step may change what the node
    // holds.
    KVynMesh* lMesh = pNode->GetMesh();
    if (!lMesh) return;
    // The last material stands for the whole mesh, as it does in WriteMesh. With no materials the
    // index is -1 and the colour 0.
    int const lColor = MaterialColor(lMesh, lMesh->GetMaterialCount(0) - 1);
    Pair("  0", "LAYER");
    Pair("  2", ValueName(pNode, false));
    Pair(" 70", "   0");
    // A hidden node gets a negative number: colour 5 is written as -5. The reader drops that sign
    // when it resolves a colour.
    PairInt(" 62", 3, pNode->GetVisibility() ? lColor : -lColor);
    Pair("  6", "CONTINUOUS");
}

void KVynWriterDxf::WritePolyfaceMesh(KVynNode* pNode, bool pRecursive) {
    KVynWalkNodes(pNode, pRecursive, [&](KVynNode* pEach) {
        if (KVynMesh* lMesh = pEach->GetMesh()) WriteMesh(pEach, lMesh);
    });
}

// Layer entries and the records of a mesh must carry the same name, so both get it here. Only
// WriteMesh asks for warnings, which keeps a name from being reported twice.
KString KVynWriterDxf::ValueName(KVynNode* pNode, bool pWarn) {
    return KVynOneLineName(pNode->GetNameWithoutNameSpacePrefix(), "node", pWarn ? &mMessage : nullptr);
}

// Returns 0 for an index out of range or a missing material, which the callers treat as no colour.
int KVynWriterDxf::MaterialColor(KVynMesh* pMesh, int pIndex) {
    if (pIndex < 0 || pIndex >= pMesh->GetMaterialCount(0)) return 0;
    KVynMaterial* lMaterial = pMesh->GetMaterial(pIndex, 0);
    return lMaterial ? GetACIFromVYNColor(lMaterial->GetDiffuse()) : 0;
}

// Goes over the polygons twice, because the POLYLINE header must state the number of face records
// before any of them is written. Both passes have to apply the same test for writable polygons, or
// the stated count would be wrong.
void KVynWriterDxf::WriteMesh(KVynNode* pNode, KVynMesh* pMesh) {
    int const lPointCount = pMesh->GetControlPointsCount();
    int const lPolygonCount = pMesh->GetPolygonCount();
    int const lMaterialCount = pMesh->GetMaterialCount(0);
    KVynMesh::EMappingType const lMapping = pMesh->GetMaterialMappingType();
    int const* lIndices = pMesh->GetMaterialIndices();
    int lIndexCount = 0;
    if (lIndices) {
        KVynLayer* lLayer = pMesh->GetLayer(0);
        KVynLayerElementMaterial* lElement = lLayer ? lLayer->GetMaterials() : nullptr;
        lIndexCount = lElement ? lElement->indexArray.GetCount() : 0;
    }
    // One colour number per material, looked up once; 0 where a material
    // index names none.
    mColors.assign(lMaterialCount > 0 ? static_cast<size_t>(lMaterialCount) : 0u, 0);
    for (int i = 0; i < lMaterialCount; ++i) mColors[static_cast<size_t>(i)] = MaterialColor(pMesh, i);
    auto lColorAt = [&](int pPosition) -> int {
        // Positions without an index, such as when layer 0 has no material element, give 0 instead
        // of reading past the array.
        if (!lIndices || pPosition < 0 || pPosition >= lIndexCount) return 0;
        int const lMaterial = lIndices[pPosition];
        return lMaterial >= 0 && lMaterial < lMaterialCount ? mColors[static_cast<size_t>(lMaterial)] : 0;
    };
    int const lMeshColor = lMaterialCount > 0 ? mColors[static_cast<size_t>(lMaterialCount - 1)] : 0;

    // Face records: one per polygon of 3 or 4 corners, one per fan triangle
    // beyond; polygons of fewer than 3 corners, or naming a point the mesh
    // does not have, are left out.
    int64_t lRecords = 0;
    int lSkipped = 0;
    int lLargest = 0;
    for (int p = 0; p < lPolygonCount; ++p) {
        int const lSize = pMesh->GetPolygonSize(p);
        bool lWritable = lSize >= 3;
        for (int v = 0; lWritable && v < lSize; ++v) {
            int const lPoint = pMesh->GetPolygonVertex(p, v);
            lWritable = lPoint >= 0 && lPoint < lPointCount;
        }
        if (!lWritable) {
            ++lSkipped;
            continue;
        }
        // A polygon of n corners makes n - 2 triangles, so one of 6 corners counts as 4 records.
        lRecords += lSize <= 4 ? 1 : lSize - 2;
        if (lSize > lLargest) lLargest = lSize;
    }
    KString lName = ValueName(pNode, true);
    KVynWarnSkippedPolygons(mMessage, lName, lSkipped);
    // Going over the limit only adds a message; the mesh is written all the same.
    if (lPointCount > kSixteenBitLimit || lRecords > kSixteenBitLimit) {
        mMessage += "Mesh \"";
        mMessage += lName;
        mMessage += "\": more than 32767 vertices or faces, beyond readers that count in 16 bits\n";
    }
    int const lRecordCount = lRecords > INT32_MAX ? INT32_MAX : static_cast<int>(lRecords);

    KVynXMatrix const lGlobal(pNode->GetGlobalT(KVynNode::kSourcePivotSet, false),
                              pNode->GetGlobalR(KVynNode::kSourcePivotSet, false),
                              pNode->GetGlobalS(KVynNode::kSourcePivotSet, false));

    Pair("  0", "POLYLINE");
    Pair("  8", lName);
    if (lMaterialCount > 0 && lMeshColor > 0) PairInt(" 62", 3, lMeshColor);
    Pair(" 66", "   1");
    Pair(" 10", "0.0");
    Pair(" 20", "0.0");
    Pair(" 30", "0.0");
    Pair(" 70", "   64");
    PairInt(" 71", 3, lPointCount);
    PairInt(" 72", 3, lRecordCount);

    KVynVector4* lPoints = pMesh->GetControlPoints();
    // The deformations work on the same array the vertex loop reads below, so they have to run
    // first. lMeshGlobal is a copy, which leaves lGlobal as it was for the vertices whatever the
    // call does to its argument.
    if (mEvaluateDeformations && lPoints) {
        KVynXMatrix lMeshGlobal(lGlobal);
        if (pMesh->GetShapeCount() > 0) ComputeShapeDeformation(pNode, pMesh, lPoints);
        if (pMesh->GetLinkCount() > 0) ComputeLinkDeformation(lMeshGlobal, pMesh, lPoints);
    }

    // Every vertex and face record starts alike.
    std::string lRecordHead = "  0\nVERTEX\n  8\n";
    lRecordHead += lName.ToChars();
    lRecordHead += '\n';
    bool const lByPoint = lMapping == KVynMesh::kMeshByControlPoint;
    for (int i = 0; i < lPointCount && lPoints; ++i) {
        KVynVector4 const w = lGlobal.MultT(lPoints[i]);
        Put(lRecordHead.data(), lRecordHead.size());
        if (lByPoint) {
            int const lColor = lColorAt(i);
            if (lColor > 0) PairInt(" 62", 3, lColor);
        }
        // Scene axes are turned back to file axes, the inverse of ScenePoint in the reader: (1, 2,
        // 3) is written as 1, -3, 2.
        PairDouble(" 10", w[0]);
        PairDouble(" 20", -w[2]);
        PairDouble(" 30", w[1]);
        // The length is 11: four characters for the code line and seven for the value line, both
        // with their line breaks.
        Put(" 70\n   192\n", 11);
    }

    bool const lByPolygon = lMapping == KVynMesh::kMeshByPolygon;
    // Sized for the largest polygon of this mesh, three indices per triangle: 6 corners need 12
    // entries.
    mFan.resize(lLargest > 4 ? 3u * static_cast<size_t>(lLargest - 2) : 0u);
    // One face record over the given corners, last to first.
    auto lFace = [&](int const* pCorners, int pCount, int pColor, int pColorBlanks) {
        static char const kFaceBody[] = " 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   128\n";
        Put(lRecordHead.data(), lRecordHead.size());
        if (pColor > 0) PairInt(" 62", pColorBlanks, pColor);
        Put(kFaceBody, sizeof(kFaceBody) - 1);
        // Numbers count from 1, and corners 0, 1, 2 are written as 3, 2, 1. The reader reverses
        // them again, which restores the original winding. A triangle gets no fourth code.
        for (int k = 0; k < pCount; ++k) PairInt(kFaceCodes[k], 3, pCorners[pCount - 1 - k] + 1);
    };
    for (int p = 0; p < lPolygonCount; ++p) {
        int const lSize = pMesh->GetPolygonSize(p);
        if (lSize < 3) continue;
        int lCorners[4];
        bool lWritable = true;
        for (int v = 0; lWritable && v < lSize; ++v) {
            int const lPoint = pMesh->GetPolygonVertex(p, v);
            lWritable = lPoint >= 0 && lPoint < lPointCount;
            // lCorners holds four entries and is used only for polygons that fit; larger ones are
            // read again through the fan.
            if (v < 4) lCorners[v] = lPoint;
        }
        if (!lWritable) continue;
        int const lPolygonColor = lByPolygon ? lColorAt(p) : 0;
        int const lFirstColor = lByPolygon ? lPolygonColor : lMeshColor;
        if (lSize <= 4) {
            lFace(lCorners, lSize, lFirstColor, 3);
            continue;
        }
        // Larger polygons as a fan of triangles; the first is written like
        // any triangle, the others with the colour they inherit.
        int const lCount = KTriangulation(mFan.data(), lSize);
        int const lLaterColor = lPolygonColor > 0 ? lPolygonColor : lMeshColor;
        for (int t = 0; t + 2 < lCount; t += 3) {
            int lTriangle[3];
            // Fan entries are positions within the polygon and still have to be mapped to control
            // points.
            for (int k = 0; k < 3; ++k) lTriangle[k] = pMesh->GetPolygonVertex(p, mFan[static_cast<size_t>(t + k)]);
            if (t == 0)
                lFace(lTriangle, 3, lFirstColor, 3);
            else
                lFace(lTriangle, 3, lLaterColor, 1);
        }
    }
    Pair("  0", "SEQEND");
}

void KVynWriterDxf::Line(char const* pText) {
    size_t const lLength = std::strlen(pText);
    // Exactly the bytes that are written get reserved, text plus line break, without the
    // terminating zero.
    char* lOut = mOut.Reserve(lLength + 1);
    std::memcpy(lOut, pText, lLength);
    lOut[lLength] = '\n';
    mOut.Advance(lLength + 1);
}

void KVynWriterDxf::Pair(char const* pCode, char const* pValue) {
    Line(pCode);
    Line(pValue);
}

// Copies three characters unchecked, so a shorter code string would be read past its end. Returns
// the place where the value line starts.
char* KVynWriterDxf::PutCode(char* pOut, char const* pCode) {
    // Every code line of this writer is three characters wide.
    pOut[0] = pCode[0];
    pOut[1] = pCode[1];
    pOut[2] = pCode[2];
    pOut[3] = '\n';
    return pOut + 4;
}

void KVynWriterDxf::PairInt(char const* pCode, int pBlanks, int pValue) {
    // Room for the code line, three blanks, twelve characters of number and a line break. The
    // longest int, with its sign, takes eleven. The blanks are capped at three below so that this
    // bound holds.
    char* const lStart = mOut.Reserve(4 + 3 + 12 + 1);
    char* lOut = PutCode(lStart, pCode);
    for (int i = 0; i < pBlanks && i < 3; ++i) *lOut++ = ' ';
    lOut = std::to_chars(lOut, lOut + 12, pValue).ptr;
    *lOut++ = '\n';
    // More was reserved than is used as a rule; only the characters really written are passed on.
    mOut.Advance(static_cast<size_t>(lOut - lStart));
}

void KVynWriterDxf::PairDouble(char const* pCode, double pValue) {
    // The bound rests on FormatDouble never writing more than kLongestNumber characters. It
    // returns the end of the number, where the line break goes.
    char* const lStart = mOut.Reserve(4 + KVynGeometryWriterOutput::kLongestNumber + 1);
    char* lOut = KVynGeometryWriterOutput::FormatDouble(PutCode(lStart, pCode), pValue);
    *lOut++ = '\n';
    mOut.Advance(static_cast<size_t>(lOut - lStart));
}

}  // namespace vynsdk_400
