// Mesh reads of generated native files: a grid of quads with normals, UVs,
// ten materials and vertex colours as version-6 layer elements, opened and
// read by the mesh reader, binary and text, at growing sizes so that the
// growth per doubling shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "attributes/kvynmesh.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/ivynobject.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Generates a mesh file once per benchmark, then times opening it and reading the mesh from it
// over and over. WriteFile puts the vertices, polygons and layer elements straight at the top
// level of the file, with no object around them, so ReadMesh can open the main section and call
// the mesh reader directly instead of reading a whole scene. The small helpers keep every field
// and block begin paired with its end. Writing and removing the file stay outside the timed loop.
void Text(KVyn& pFile, char const* pName, char const* pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteC(pValue);
    pFile.FieldWriteEnd();
}

// Writes one layer element with index 0: the mapping and reference modes come first, then pBody
// adds the data arrays while the block is still open. pBody must close every field it begins, or
// the two ends below would close the wrong level.
template <class Body>
void Element(KVyn& pFile, char const* pName, char const* pMapping, char const* pReference, Body pBody) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteI(0);
    pFile.FieldWriteBlockBegin();
    Text(pFile, "MappingInformationType", pMapping);
    Text(pFile, "ReferenceInformationType", pReference);
    pBody();
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

// Refers to an element by type and index. The 0 has to match the index Element writes after the
// element's name.
void Bind(KVyn& pFile, char const* pType) {
    pFile.FieldWriteBegin("LayerElement");
    pFile.FieldWriteBlockBegin();
    Text(pFile, "Type", pType);
    pFile.FieldWriteBegin("TypedIndex");
    pFile.FieldWriteI(0);
    pFile.FieldWriteEnd();
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

// About pQuads quads on a square grid.
std::string WriteFile(int pQuads, bool pBinary) {
    char lPath[80];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_mesh_bench_%d_%d_%d.vyn", static_cast<int>(getpid()), pQuads,
             pBinary ? 1 : 0);
    // The root is cut to a whole number, so the grid holds at most pQuads quads: 12500 gives a
    // side of 111 and 12321 quads, while 1000000 gives exactly 1000 by 1000.
    int const lSide = static_cast<int>(std::sqrt(static_cast<double>(pQuads)));
    int const lQuads = lSide * lSide;
    int const lRow = lSide + 1;
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = 6000;
    KVyn lFile;
    lFile.ProjectCreate(lPath, pBinary, false, &lInfo);
    lFile.FieldWriteBegin("Vertices");
    for (int v = 0; v < lRow; ++v) {
        for (int u = 0; u < lRow; ++u) {
            lFile.FieldWriteD(u);
            lFile.FieldWriteD(v);
            lFile.FieldWriteD(0.0);
        }
    }
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("PolygonVertexIndex");
    for (int v = 0; v < lSide; ++v) {
        for (int u = 0; u < lSide; ++u) {
            // Each row has one more point than it has quads, so corners step by lRow and not
            // lSide.
            int const lCorner = v * lRow + u;
            lFile.FieldWriteI(lCorner);
            lFile.FieldWriteI(lCorner + 1);
            lFile.FieldWriteI(lCorner + lRow + 1);
            // The last corner is stored as -(index) - 1, which marks the end of the polygon and
            // stays negative even for index 0. With a side of 111 the first quad is 0, 1, 113,
            // -113, the last standing for point 112.
            lFile.FieldWriteI(-(lCorner + lRow) - 1);
        }
    }
    lFile.FieldWriteEnd();
    Element(lFile, "LayerElementNormal", "ByPolygonVertex", "Direct", [&] {
        lFile.FieldWriteBegin("Normals");
        // "Direct" by polygon vertex has no index array, so each of the four corners of every quad
        // needs its own normal.
        for (int i = 0; i < 4 * lQuads; ++i) {
            lFile.FieldWriteD(0.0);
            lFile.FieldWriteD(0.0);
            lFile.FieldWriteD(1.0);
        }
        lFile.FieldWriteEnd();
    });
    Element(lFile, "LayerElementUV", "ByPolygonVertex", "IndexToDirect", [&] {
        lFile.FieldWriteBegin("UV");
        // One UV per grid point, shared by the quads around it through UVIndex; dividing by lSide
        // makes both coordinates run from 0 to 1.
        for (int i = 0; i < lRow * lRow; ++i) {
            lFile.FieldWriteD((i % lRow) / double(lSide));
            lFile.FieldWriteD((i / lRow) / double(lSide));
        }
        lFile.FieldWriteEnd();
        lFile.FieldWriteBegin("UVIndex");
        for (int q = 0; q < lQuads; ++q) {
            // Rebuilds the quad's first corner from its running number: with a side of 111, quad
            // 111 starts the second row at point 112. The order matches PolygonVertexIndex, but
            // the last corner stays a plain index here.
            int const lCorner = (q / lSide) * lRow + q % lSide;
            lFile.FieldWriteI(lCorner);
            lFile.FieldWriteI(lCorner + 1);
            lFile.FieldWriteI(lCorner + lRow + 1);
            lFile.FieldWriteI(lCorner + lRow);
        }
        lFile.FieldWriteEnd();
    });
    Element(lFile, "LayerElementMaterial", "ByPolygon", "IndexToDirect", [&] {
        lFile.FieldWriteBegin("Materials");
        // One index per quad, cycling through 0 to 9.
        for (int q = 0; q < lQuads; ++q) lFile.FieldWriteI(q % 10);
        lFile.FieldWriteEnd();
    });
    Element(lFile, "LayerElementColor", "ByPolygonVertex", "Direct", [&] {
        lFile.FieldWriteBegin("Colors");
        for (int i = 0; i < 4 * lQuads; ++i) {
            for (double lValue : {0.5, 0.25, 1.0, 1.0}) lFile.FieldWriteD(lValue);
        }
        lFile.FieldWriteEnd();
    });
    lFile.FieldWriteBegin("Layer");
    lFile.FieldWriteI(0);
    lFile.FieldWriteBlockBegin();
    for (char const* lType : {"LayerElementNormal", "LayerElementUV", "LayerElementMaterial", "LayerElementColor"})
        Bind(lFile, lType);
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.ProjectClose();
    return lPath;
}

void ReadMesh(benchmark::State& pState, bool pBinary) {
    int const lQuads = static_cast<int>(pState.range(0));
    std::string const lPath = WriteFile(lQuads, pBinary);
    for (auto _ : pState) {
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        KVynReaderVyn lReader(lManager, lImporter);
        // The main section is opened only if the file opened, since && stops at the first failure.
        bool lRead = lReader.FileOpen(lPath.c_str()) && lReader.GetObjectLayer()->ProjectOpenMainSection();
        if (lRead) {
            // The mesh reader is called without a scene read before it, so the version-6 layout is
            // selected by hand.
            lReader.GetObjectLayer()->SetIsBeforeVersion6(false);
            KVynMesh* lMesh = lManager.CreateKVynMesh();
            lReader.ReadKVynMesh(*lMesh);
            benchmark::DoNotOptimize(lMesh->GetPolygonCount());
        }
        lReader.FileClose();
    }
    pState.SetItemsProcessed(pState.iterations() * lQuads);
    remove(lPath.c_str());
}

void BM_ReadMeshBinary(benchmark::State& pState) { ReadMesh(pState, true); }
void BM_ReadMeshText(benchmark::State& pState) { ReadMesh(pState, false); }

}  // namespace

BENCHMARK(BM_ReadMeshBinary)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMeshText)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
// The one-million-quad mesh, read once.
BENCHMARK(BM_ReadMeshBinary)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
