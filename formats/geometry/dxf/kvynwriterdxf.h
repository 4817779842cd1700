// KVynWriterDxf: the writer of Autocad DXF drawings in text form (export
// format 16). A fixed header, a line-type table, one layer per mesh node
// and one polyface-mesh POLYLINE per mesh node, vertices in world space,
// colours reduced to the nearest DXF colour number.
//
// Writing changes the scene it is given: NURBS and patches are triangulated
// in place (meshes too under option 2), and under option 3 the blend-shape
// and skin deformations are applied to the mesh's own control points.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "attributes/kvyncolor.h"
#include "formats/geometry/common/kvyngeometrywriteroutput.h"
#include "formats/geometry/common/kvynwriterdeformation.h"
#include "kernel/strings/kstring.h"
#include "nativeio/kvynwriter.h"

namespace vynsdk_400 {

class KVynGeometryConverter;
class KVynMesh;

class KVynWriterDxf : public KVynWriter, public KVynWriterDeformation {
public:
    explicit KVynWriterDxf(KVynSdkManager& pManager);
    ~KVynWriterDxf() override;

    // Replaces an existing file; error 1 "File not opened" when the path
    // cannot be opened for writing.
    bool FileCreate(char const* pName) override;
    // False only when closing an open file failed (its last bytes may not
    // be on disk).
    bool FileClose() override;
    bool IsFileOpen() override;
    // New DXF options with their defaults; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // One complete drawing after whatever the file holds already. Error 4
    // for options that are not DXF options (nothing written), 1 with no
    // file open, 3 when the stream failed to take the text.
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    // The layer entry, or the entity, of one node; with pRecursive those of
    // its whole subtree too, depth first, children in order. The subtree is
    // walked without recursion.
    void WriteLayerTable(KVynNode* pNode, bool pRecursive);
    void WritePolyfaceMesh(KVynNode* pNode, bool pRecursive);

    // The DXF colour number nearest to a colour (1 to 255).
    static int GetACIFromVYNColor(KVynColor pColor);

    // DXF readers that count in 16 bits take at most this many vertices or
    // faces per polyline.
    static constexpr int kSixteenBitLimit = 32767;

private:
    KVynWriterDxf(KVynWriterDxf const&) = delete;
    KVynWriterDxf& operator=(KVynWriterDxf const&) = delete;

    void WriteLayerEntry(KVynNode* pNode, KVynGeometryConverter*& pConverter);
    void WriteMesh(KVynNode* pNode, KVynMesh* pMesh);

    // The node's name as one value line: no namespace prefix, line breaks
    // (which would split the pair) replaced, with a warning when pWarn.
    KString ValueName(KVynNode* pNode, bool pWarn);
    // Colour number of a mesh's layer-0 material at pIndex; 0 when it has
    // none there.
    int MaterialColor(KVynMesh* pMesh, int pIndex);

    // ---- Output, buffered; a failed write is remembered until Write ends.
    void Put(char const* pText, size_t pLength) { mOut.Put(pText, pLength); }
    void Line(char const* pText);
    void Pair(char const* pCode, char const* pValue);
    // A three-character code line at pOut; returns the end.
    static char* PutCode(char* pOut, char const* pCode);
    // pValue after pBlanks blanks (at most 3), as "%d" prints it.
    void PairInt(char const* pCode, int pBlanks, int pValue);
    // "%lf": fixed, six decimals.
    void PairDouble(char const* pCode, double pValue);

    KVynGeometryWriterOutput mOut;
    KString mFileName;
    bool mForceTriangulation;
    bool mEvaluateDeformations;
    // Scratch reused from mesh to mesh.
    std::vector<int> mColors;
    std::vector<int> mFan;
};

}  // namespace vynsdk_400
