// KVynReaderDxf: reads a text DXF drawing (import format 14) into a scene.
// LINE, 3DFACE and POLYLINE entities (with their VERTEX records) become
// polygon meshes and INSERTs place copies of blocks, grouped into nodes by
// layer, by entity or by block as the options ask; one material per colour
// number.
//
// Blocks are found through an index of the BLOCKS section made once per
// file, and nested INSERTs are followed on an explicit stack: a block that
// inserts itself, directly or through others, adds nothing at the repeat,
// and chains of any depth read without recursion. How much block copying a
// file may cause is bounded by a budget (KStreamOptionsDxf, by default in
// proportion to the file's size); INSERTs past it add nothing and the
// message text says how many. Entities of other kinds are skipped and
// counted by kind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "formats/geometry/dxf/kvyndxfpairreader.h"
#include "formats/geometry/dxf/kvyndxfweldgrid.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kcharptrset.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/krenamingstrategy.h"
#include "kernel/strings/kstring.h"
#include "nativeio/kvynreader.h"

class KName;

namespace vynsdk_400 {

class KVynColor;
class KVynMaterial;
class KVynMesh;

class KVynReaderDxf : public KVynReader {
public:
    explicit KVynReaderDxf(KVynSdkManager& pManager);
    ~KVynReaderDxf() override;

    bool FileOpen(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // New KStreamOptionsDxf with their defaults; the caller owns them.
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    // The colour of a colour number (1 to 255; others leave pColor as it is).
    static void TranslateColor(int pColorNumber, KVynColor& pColor);

    // Vertices and faces gathered for one mesh (per layer, per block, or per
    // entity). The face list starts with the colour flag (1 once a face with a
    // colour is read) and a reserved word, then holds each face as its
    // corner count, its colour and its corner indexes.
    struct KPendingLists {
        KPendingLists();
        KArrayTemplate<KVynVector4> mVertices;
        KArrayTemplate<int> mFaces;
        KVynDxfWeldGrid mGrid;
    };

private:
    KVynReaderDxf(KVynReaderDxf const&) = delete;
    KVynReaderDxf& operator=(KVynReaderDxf const&) = delete;

    enum EEntityKind { kEntityLine = 0, kEntityFace = 1 };
    // One LINE, 3DFACE or POLYLINE header as read: its layer, its points
    // (file axes), its colour and flags as given.
    struct KEntity {
        KEntity();
        KVynDxfWord mLayer;
        double mPoint[4][3];
        int mColor;
        int mFlags;
        bool mFinite;
    };
    // An INSERT and the block it places.
    struct KInsert {
        int mBlock;             // index entry, -1 when nothing is to be added
        KString mName;          // the block's name as the file gives it
        double mPlacement[7];   // point (block base added), scale x, y, z, rotation
        size_t mBody;           // the block's first pair after its header
        size_t mEnd;            // the pair after the INSERT
    };
    struct KBlockFrame;
    static char const* const kNonFiniteText;

    // Problems reported once per read in the message text.
    enum EWarning : uint32_t {
        kWarnNonFinite = 1u << 0,
        kWarnFaceIndex = 1u << 1,
        kWarnColor = 1u << 2,
        kWarnCode = 1u << 3,
        kWarnInsertLimit = 1u << 4,
        kWarnSelfInsert = 1u << 5,
        kWarnStopped = 1u << 6
    };

    bool GetLine(int& pCode, KVynDxfWord& pValue);
    void Warn(EWarning pWarning, char const* pText);
    // A number as ParseDouble reads it; a word written with a decimal comma
    // ("-6,5") reads with the comma as the decimal point, and is counted.
    bool ReadNumber(KVynDxfWord const& pWord, double& pValue);
    // An entity of a kind the reader does not make geometry of, met at the
    // current position (counted once however often its block is read).
    void NoteSkippedEntity(KVynDxfWord const& pKind);
    // The sections, as Read reads them; Read adds the counts and the cause.
    bool ReadSections(KVynNode* pParent);
    // The counted warnings of one read, appended to the message text.
    void ReportCounts();
    // The name made unique among the nodes of the reads so far.
    void RenameUnique(KName& pName);

    // ---- Sections
    bool ReadTables();
    bool ReadEntities(KVynNode* pParent);
    bool ReadEntitiesByLayer(KVynNode* pParent);
    bool ReadEntitiesAsBlock(KVynNode* pParent, char const* pName);
    // The block body at the current position, with nested INSERTs followed
    // on an explicit stack. pBlock is the block's index entry (-1 for the
    // ENTITIES section).
    bool ReadBlock(KVynNode* pParent, char const* pName, double const* pPlacement, bool pTopLevel, int pBlock);
    // Reads the INSERT at the current position and, when its block is found,
    // places a copy under pParent; leaves the position at the next entity.
    bool ReadInsert(KVynNode* pParent);
    // The INSERT's pairs, then the block looked up and its header read.
    // False at the end of the text; pInsert.mBlock is -1 when nothing is to
    // be added. The position is left at the pair after the INSERT.
    // pNested: the INSERT is inside a block being copied, so its copy counts
    // against the block copy budget.
    bool ReadInsertTarget(KInsert& pInsert, bool pNested);
    bool FindBlock(KVynDxfWord const& pName, int& pBlock);
    bool ReadBlockHeader(double& pX, double& pY, double& pZ, int& pFlags);
    void IndexBlocks(size_t pFrom);
    // Attaches a finished block's node (or destroys an empty one).
    void FinishBlock(KBlockFrame& pFrame);

    // ---- Entities
    bool ReadEntityPairs(KEntity& pEntity, int pKind);
    KVynMesh* ReadLine();
    KVynMesh* Read3DFace();
    KVynMesh* ReadPolyline();
    void AddLineToLists(KEntity const& pLine, KPendingLists& pLists);
    void Add3DFaceToLists(KEntity const& pFace, KPendingLists& pLists);
    // Reads the POLYLINE header; the pair after it is consumed. pVertexFollows
    // tells whether it was (0, "VERTEX"). False at the end of the text.
    bool ReadPolylineHeader(KEntity& pPolyline, bool& pVertexFollows);
    // The vertices of a polyline into pLists; the polyline is dropped whole
    // when one of its positions is not finite (false).
    bool ReadPolylineBody(KEntity const& pPolyline, KPendingLists& pLists, bool pVertexFollows);
    // One VERTEX; true when another VERTEX follows.
    bool ReadVertex(KPendingLists& pLists, int pBase, int pColor, int pLayerColor, bool& pFinite);
    int AddWelded(KPendingLists& pLists, KVynVector4 const& pPoint);
    static void AddFace(KPendingLists& pLists, int pColor, int const* pCorners, int pCount);
    KVynMesh* CreateMeshFromArrays(KPendingLists& pLists);

    // ---- Colours
    // The layer's colour number as the table holds it (0 when absent).
    int GetLayerColor(KVynDxfWord const& pLayer);
    // An entity's colour number: 0 and 256 take the layer's; anything outside
    // 1..255 then is no colour (0).
    int ResolveColor(int pColor, int pLayerColor);
    int ResolveLayerColor(KVynDxfWord const& pLayer);
    KVynMaterial* GetMaterial(int pColor);
    void DropVanishedMaterials();

    // ---- File
    FILE* mFile;
    KString mFileName;
    KVynDxfPairReader mPairs;
    KVynDxfWord mValue;  // the last value read
    bool mLoaded;

    // ---- Reader state (kept from read to read)
    int32_t mMaterialCounter;
    KNumberRenamingStrategy mRenamingStrategy;
    KStreamOptionsDxf::EObjectDerivation mObjectDerivation;
    bool mWeld;
    bool mReferenceNode;
    KCharPtrSet mLayerTable;
    // By colour number; entries whose material left the manager are
    // dropped at the start of each read.
    KVynMaterial* mMaterialCache[256];

    // ---- Blocks of the open file
    size_t mBlocksPosition;  // after (2, "BLOCKS"); 0 while not seen
    size_t mIndexedFrom;     // where the index starts; 0 while there is none
    size_t mLateSearchFailedFrom;  // a forward search from here found no BLOCKS
    std::unordered_map<std::string, int> mBlockNames;
    std::vector<size_t> mBlockPositions;  // after each block's name pair
    std::vector<uint8_t> mBlockActive;    // blocks on the stack being read

    // ---- Per read
    uint32_t mWarnings;
    uint64_t mInsertedBlocks;
    uint64_t mInsertLimit;     // block copies INSERTs inside blocks may add
    uint64_t mNestedCopies;    // the copies they added
    uint64_t mSkippedInserts;  // INSERTs past the copy budget, which added nothing
    uint64_t mSkippedReadInserts;  // INSERTs past mPairLimit, likewise
    uint64_t mDroppedNodes;        // block nodes the scene refused
    uint64_t mCommaNumbers;    // numbers read with a decimal comma
    bool mSawSection;
    // Entities of other kinds by kind name, and where each was met.
    std::map<std::string, uint64_t> mSkippedKinds;
    std::unordered_set<size_t> mSkippedAt;
    uint64_t mPairLimit;  // no block copies past this many pairs read
    uint64_t mStopLimit;  // no reading past this many
    KString mLastLayer;       // the layer last looked up and its colour
    int mLastLayerColor;
    bool mLastLayerValid;
};

}  // namespace vynsdk_400
