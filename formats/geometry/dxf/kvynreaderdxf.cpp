// The file, the sections, the layer table, the three ways of deriving nodes,
// and blocks with their INSERTs. Entity geometry and colours are in
// kvynreaderdxfentities.cpp.
#include "formats/geometry/dxf/kvynreaderdxf.h"

#include <cmath>
#include <cstring>

#include "attributes/kvynmesh.h"
#include "kernel/io/kpath.h"
#include "kernel/strings/kname.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// What a file may cost in pairs read in all (block bodies are read once per
// copy): it grows with the file; the fixed floor keeps ordinary drawings
// clear of it. The block copies themselves have their budget in the options.
uint64_t const kPairFloor = 1024u * 1024u;
uint64_t const kPairsPerByte = 8;

}  // namespace

// One open block on the stack of ReadBlock. The frame does not own its node: popping it without
// FinishBlock leaves the node created but unattached.
struct KVynReaderDxf::KBlockFrame {
    KVynNode* mNode;
    KVynNode* mParent;     // where the node goes when the block is done
    double mPlacement[7];  // insertion point, scale x, y, z, rotation
    // Set for the ENTITIES section read as a block: the nodes of its INSERTs become siblings of
    // mNode instead of children.
    bool mTopLevel;
    // Set as soon as an entity of a known kind is met, even if it later yields no mesh;
    // FinishBlock keeps such a node.
    bool mHasGeometry;
    bool mHasChildren;
    int mBlock;                            // index entry, -1 for ENTITIES
    size_t mResume;                        // the pair after the INSERT that placed it
    std::unique_ptr<KPendingLists> mLists;  // made at the first geometry
};

KVynReaderDxf::KPendingLists::KPendingLists() : mVertices(16), mFaces(16) {
    mFaces.Add(0);  // colour flag
    mFaces.Add(0);  // reserved
}

// Position 0 stands for "BLOCKS not met" and "no index built", which works because a section's
// contents cannot start at the first byte. SIZE_MAX means that no search ahead has failed, and the
// highest stop limit leaves GetLine unrestricted until Read sets one.
KVynReaderDxf::KVynReaderDxf(KVynSdkManager& pManager)
    : KVynReader(pManager),
      mFile(nullptr),
      mLoaded(false),
      mMaterialCounter(0),
      mObjectDerivation(KStreamOptionsDxf::kByLayer),
      mWeld(false),
      mReferenceNode(false),
      mLayerTable(20),
      mBlocksPosition(0),
      mIndexedFrom(0),
      mLateSearchFailedFrom(SIZE_MAX),
      mWarnings(0),
      mInsertedBlocks(0),
      mInsertLimit(0),
      mNestedCopies(0),
      mSkippedInserts(0),
      mSkippedReadInserts(0),
      mDroppedNodes(0),
      mCommaNumbers(0),
      mPairLimit(0),
      mStopLimit(UINT64_MAX),
      mLastLayerColor(0),
      mLastLayerValid(false) {
    for (KVynMaterial*& lEntry : mMaterialCache) lEntry = nullptr;
}

KVynReaderDxf::~KVynReaderDxf() { FileClose(); }

// A file still open is closed first, which also drops its text and block index. A null name is
// reported like a file that cannot be opened.
bool KVynReaderDxf::FileOpen(char const* pName) {
    if (mFile) FileClose();
    FILE* lFile = pName ? fopen(pName, "r") : nullptr;
    if (!lFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFile = lFile;
    mFileName = pName;
    return true;
}

// The state is cleared even when fclose fails; the result only reports that failure. Calling it
// with no file open returns true.
bool KVynReaderDxf::FileClose() {
    bool lResult = true;
    if (mFile) lResult = fclose(mFile) == 0;
    mFile = nullptr;
    mFileName = "";
    // The text and every position into it belong to the file.
    mPairs.Release();
    // The last value is a view into the text just released, so it must not outlive it.
    mValue = KVynDxfWord();
    mLoaded = false;
    mBlocksPosition = 0;
    mIndexedFrom = 0;
    mLateSearchFailedFrom = SIZE_MAX;
    mBlockNames.clear();
    mBlockPositions.clear();
    mBlockActive.clear();
    return lResult;
}

bool KVynReaderDxf::IsFileOpen() { return mFile != nullptr; }

KStreamOptions* KVynReaderDxf::GetReadOptions(bool) { return KStreamOptionsDxfCreate(); }

// The section, entity and block loops shown here take their pairs through this method, so the stop
// limit holds for them too. Reaching it looks like the end of the text to the caller; the error
// set here tells the two apart afterwards.
bool KVynReaderDxf::GetLine(int& pCode, KVynDxfWord& pValue) {
    // Block copies stop at mPairLimit; what is read past twice that is a
    // file built to make copies re-read it without end: reading stops.
    if (mPairs.GetPairsRead() >= mStopLimit) {
        if (!(mWarnings & kWarnStopped)) {
            Warn(kWarnStopped, "Reading stopped: the file's blocks make it read far more than its size");
            mError.SetLastError(eFileCorrupted,
                                (KString("The file's blocks make it read far more than its size: ") + mFileName).Buffer());
        }
        return false;
    }
    // One value for the whole reader: a blank value line repeats the value
    // of the pair before it, whoever read that one.
    bool const lRead = mPairs.GetLine(pCode, mValue);
    pValue = mValue;
    if (!lRead) return false;
    // The pair is still returned. Its code matches no case of the readers, so they pass over it
    // without special handling.
    if (pCode == KVynDxfPairReader::kUnreadableCode) {
        Warn(kWarnCode, "Group codes outside the 32-bit range were skipped with their values");
    }
    return true;
}

// One bit per kind of warning keeps a fault repeated thousands of times to a single line; Read
// clears the bits.
void KVynReaderDxf::Warn(EWarning pWarning, char const* pText) {
    if (mWarnings & pWarning) return;
    mWarnings |= pWarning;
    mMessage += pText;
    mMessage += "\n";
}

// Checks file and options, loads the text, sets the limits of this read and hands the parent node
// to ReadSections. The counts are reported for failed reads as well, before the error text is
// chosen.
bool KVynReaderDxf::Read(KVynScene& pScene, KStreamOptions* pOptions) {
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    if (!pOptions || !pOptions->Is(KStreamOptionsDxf::StaticClassId())) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KStreamOptionsDxf* lOptions = static_cast<KStreamOptionsDxf*>(pOptions);
    mObjectDerivation = lOptions->GetObjectDerivation();
    mWeld = lOptions->GetOption(KStreamOptionsBase::kOptionWeldVertices) == 1;
    mReferenceNode = lOptions->GetOption(KStreamOptionsBase::kOptionCreateReferenceNode) == 1;

    // The text is loaded once per opened file and stays in memory until FileClose.
    if (!mLoaded) {
        if (!mPairs.Load(mFile)) {
            mError.SetLastError(eUnidentifiedError, (KString("Unable to read the file: ") + mFileName).Buffer());
            return false;
        }
        mLoaded = true;
    }
    DropVanishedMaterials();
    mWarnings = 0;
    mInsertedBlocks = 0;
    mNestedCopies = 0;
    mSkippedInserts = 0;
    mSkippedReadInserts = 0;
    mDroppedNodes = 0;
    mCommaNumbers = 0;
    mSkippedKinds.clear();
    mSkippedAt.clear();
    uint64_t const lSize = mPairs.GetSize();
    int64_t const lBudget = lOptions->GetBlockCopyBudget();
    // With the automatic budget, a file of 320,000 bytes may add 512 + 10,000 = 10,512 copies
    // inside blocks.
    mInsertLimit = lBudget > 0 ? static_cast<uint64_t>(lBudget)
                               : static_cast<uint64_t>(KStreamOptionsDxf::kBlockCopyFloor) +
                                     lSize / static_cast<uint64_t>(KStreamOptionsDxf::kBlockCopyBytes);
    // The pair counter runs on from loading, so the limits start at its present value. A file of
    // 1,000,000 bytes gets 1,048,576 + 8,000,000 = 9,048,576 pairs before block copies stop, and
    // as many again before reading stops.
    mPairLimit = mPairs.GetPairsRead() + kPairFloor + lSize * kPairsPerByte;
    mStopLimit = mPairLimit + kPairFloor + lSize * kPairsPerByte;
    mLastLayerValid = false;

    KVynNode* const lRoot = pScene.GetRootNode();
    if (!lRoot) return false;
    KVynNode* lParent = lRoot;
    if (mReferenceNode) {
        KString lName = ExtractFileName(mFileName, false) + "_root";
        KVynNode* lReference = mManager.CreateKVynNode(lName);
        // Without a reference node the drawing hangs directly below the root; the read goes on.
        if (lReference) {
            lParent->AddChild(lReference);
            lParent = lReference;
        }
    }
    // Cleared before reading, so that a code below 0 afterwards means nobody recorded a cause and
    // the general text applies.
    mError.ClearLastError();
    bool const lRead = ReadSections(lParent);
    ReportCounts();
    if (!lRead) {
        // The cause, when nothing more precise was said, is where the text
        // ended; a failed read leaves the scene as a failed import does:
        // cleared, its reference node too.
        if (mError.GetLastErrorID() < 0) {
            KString lText = mPairs.GetSize() == 0 ? KString("The file is empty: ")
                            : mSawSection ? KString("The file ends before its drawing does (the ENTITIES section is "
                                                    "cut short or missing): ")
                                          : KString("The file holds no DXF section: not a text DXF drawing: ");
            lText += mFileName;
            mError.SetLastError(eFileCorrupted, lText.Buffer());
        }
        pScene.Clear();
    }
    return lRead;
}

// Walks the sections in file order. TABLES is read where it stands, BLOCKS is only remembered by
// position, and ENTITIES ends the walk with the result of its reader. An EOF met before ENTITIES
// counts as success with nothing added.
bool KVynReaderDxf::ReadSections(KVynNode* pParent) {
    mSawSection = false;
    // The binary form starts with its sentinel line and a control-Z.
    static char const kBinary[] = "Binary DXF\r\n\x1a";
    size_t const lHead = mPairs.GetSize() < 64 ? mPairs.GetSize() : 64;
    // Only the first 64 bytes are searched, so the same text deeper in a drawing does not matter.
    // The length leaves out the literal's terminating zero.
    if (mPairs.GetData() && memmem(mPairs.GetData(), lHead, kBinary, sizeof kBinary - 1)) {
        mError.SetLastError(eFileCorrupted,
                            (KString("Binary DXF drawings are not read (text drawings only): ") + mFileName).Buffer());
        return false;
    }
    int lCode = 0;
    KVynDxfWord lValue;
    while (GetLine(lCode, lValue)) {
        if (lValue.Is("EOF")) return true;
        if (lCode != 0 || !lValue.Is("SECTION")) continue;
        mSawSection = true;
        if (!GetLine(lCode, lValue)) break;
        if (lCode != 2) continue;
        if (lValue.Is("TABLES")) {
            ReadTables();
        } else if (lValue.Is("BLOCKS")) {
            // The position follows the section's name pair. Block bodies are read later, when an
            // INSERT names them.
            mBlocksPosition = mPairs.Tell();
        } else if (lValue.Is("ENTITIES")) {
            switch (mObjectDerivation) {
                case KStreamOptionsDxf::kByLayer: return ReadEntitiesByLayer(pParent);
                case KStreamOptionsDxf::kByEntity: return ReadEntities(pParent);
                case KStreamOptionsDxf::kByBlock: return ReadEntitiesAsBlock(pParent, "ENTITIES");
            }
            return false;
        }
    }
    return false;
}

// Leaves pValue as it was when the word holds no number, so callers keep their defaults. "1,5" is
// read as 1.5 and counted; "1,2,3" has two commas and goes to ParseDouble unchanged, which reads
// 1.
bool KVynReaderDxf::ReadNumber(KVynDxfWord const& pWord, double& pValue) {
    char const* const lComma = static_cast<char const*>(memchr(pWord.mText, ',', pWord.mLength));
    if (!lComma) return KVynDxfPairReader::ParseDouble(pWord, pValue);
    // [sign] digits "," digits [exponent], one comma: a decimal comma.
    char lText[64];
    size_t const lLength = pWord.mLength;
    bool lDecimal = lLength < sizeof lText && lComma > pWord.mText && lComma[-1] >= '0' && lComma[-1] <= '9' &&
                    lComma + 1 < pWord.mText + lLength && lComma[1] >= '0' && lComma[1] <= '9' &&
                    !memchr(lComma + 1, ',', lLength - static_cast<size_t>(lComma + 1 - pWord.mText));
    if (!lDecimal) return KVynDxfPairReader::ParseDouble(pWord, pValue);
    // The word is a view into the loaded text, so the comma is replaced in a copy. Its terminating
    // zero gives strtod a place to stop.
    memcpy(lText, pWord.mText, lLength);
    lText[lLength] = '\0';
    lText[lComma - pWord.mText] = '.';
    KVynDxfWord lWord;
    lWord.mText = lText;
    lWord.mLength = static_cast<uint32_t>(lLength);
    if (!KVynDxfPairReader::ParseDouble(lWord, pValue)) return false;
    ++mCommaNumbers;
    return true;
}

void KVynReaderDxf::NoteSkippedEntity(KVynDxfWord const& pKind) {
    // Structure, not entities: a block or section that never ended.
    if (pKind.IsEmpty() || pKind.Is("SEQEND") || pKind.Is("EOF") || pKind.Is("SECTION") || pKind.Is("BLOCK")) return;
    // Block bodies are read once per copy. Remembering the position counts an entity once, however
    // many copies pass over it.
    if (!mSkippedAt.insert(mPairs.Tell()).second) return;
    // A file naming endless kinds keeps a bounded list.
    size_t const kKindLimit = 64;
    std::string lKind(pKind.mText, pKind.mLength);
    // Once 64 kinds are listed, further new ones share a single entry; kinds already listed keep
    // their own count.
    if (mSkippedKinds.size() >= kKindLimit && mSkippedKinds.find(lKind) == mSkippedKinds.end()) lKind = "of other kinds";
    ++mSkippedKinds[lKind];
}

void KVynReaderDxf::ReportCounts() {
    char lNumber[32];
    if (mCommaNumbers > 0) {
        snprintf(lNumber, sizeof lNumber, "%llu", static_cast<unsigned long long>(mCommaNumbers));
        mMessage += "Numbers written with a decimal comma were read with the comma as the decimal point: ";
        mMessage += lNumber;
        mMessage += "\n";
    }
    if (!mSkippedKinds.empty()) {
        uint64_t lTotal = 0;
        KString lKinds;
        for (auto const& lKind : mSkippedKinds) {
            lTotal += lKind.second;
            snprintf(lNumber, sizeof lNumber, "%llu", static_cast<unsigned long long>(lKind.second));
            // The first kind opens the bracket that the line after the total closes, as in "7 (5
            // CIRCLE, 2 TEXT)".
            lKinds += lKinds.IsEmpty() ? " (" : ", ";
            lKinds += lNumber;
            lKinds += " ";
            lKinds += lKind.first.c_str();
        }
        snprintf(lNumber, sizeof lNumber, "%llu", static_cast<unsigned long long>(lTotal));
        mMessage += "Entities of kinds the reader does not read were skipped: ";
        mMessage += lNumber;
        mMessage += lKinds;
        mMessage += ")\n";
    }
    if (mSkippedInserts > 0) {
        snprintf(lNumber, sizeof lNumber, "%llu", static_cast<unsigned long long>(mSkippedInserts));
        mMessage += "Block insertions past the read's budget added nothing: ";
        mMessage += lNumber;
        snprintf(lNumber, sizeof lNumber, "%llu", static_cast<unsigned long long>(mInsertLimit));
        mMessage += " (budget ";
        mMessage += lNumber;
        mMessage += " copies inside blocks)\n";
    }
    if (mDroppedNodes > 0) {
        snprintf(lNumber, sizeof lNumber, "%llu", static_cast<unsigned long long>(mDroppedNodes));
        mMessage += "Block copies the scene refused were dropped: ";
        mMessage += lNumber;
        mMessage += "\n";
    }
    if (mSkippedReadInserts > 0) {
        snprintf(lNumber, sizeof lNumber, "%llu", static_cast<unsigned long long>(mSkippedReadInserts));
        mMessage += "Block insertions past the reading the file's size allows added nothing: ";
        mMessage += lNumber;
        mMessage += "\n";
    }
}

// Fills mLayerTable with the colour number of each layer name and passes over other tables. False
// means that the text ended before ENDSEC.
bool KVynReaderDxf::ReadTables() {
    int lCode = 0;
    KVynDxfWord lValue;
    while (GetLine(lCode, lValue)) {
        if (lCode != 0) continue;
        if (lValue.Is("ENDSEC")) return true;
        if (!lValue.Is("TABLE")) continue;
        if (!GetLine(lCode, lValue)) return false;
        bool const lLayers = lCode == 2 && lValue.Is("LAYER");
        if (!lLayers) {
            // Any other table: up to its end.
            for (;;) {
                if (!GetLine(lCode, lValue)) return false;
                if (lCode == 0 && lValue.Is("ENDTAB")) break;
            }
            continue;
        }
        // Name and colour carry over from record to record.
        KString lName;
        int lColor = 0;
        for (;;) {
            if (!GetLine(lCode, lValue)) return false;
            if (lCode == 2) {
                lName = lValue.ToString();
            } else if (lCode == 62) {
                // An unreadable colour counts as 0, not as the colour of the record before.
                if (!KVynDxfPairReader::ParseInt(lValue, lColor)) lColor = 0;
            } else if (lCode == 0) {
                // A code 0 pair closes the record before it. The first one of the table arrives
                // with no name yet, so it adds nothing.
                if (!lName.IsEmpty()) {
                    // A layer named twice keeps its first record.
                    int lIndex = -1;
                    mLayerTable.Get(lName, &lIndex);
                    if (lIndex < 0) {
                        // The casts carry the sign through the unsigned slot, so -7 comes back as
                        // -7. ReadEntitiesByLayer hides the node of a layer whose colour is
                        // negative.
                        mLayerTable.Add(lName, static_cast<uintptr_t>(static_cast<intptr_t>(lColor)));
                        // The remembered layer look-up may date from before this entry was added.
                        mLastLayerValid = false;
                    }
                }
                if (lValue.Is("ENDTAB")) break;
            }
        }
    }
    return false;
}

// One node per LINE, 3DFACE or POLYLINE, each with a mesh of its own. The geometry readers
// continue at the current pair, so they must run right after the kind was recognised.
bool KVynReaderDxf::ReadEntities(KVynNode* pParent) {
    int lCode = 0;
    KVynDxfWord lValue;
    while (GetLine(lCode, lValue)) {
        if (lCode != 0) continue;
        if (lValue.Is("ENDSEC") || lValue.Is("ENDBLK")) return true;
        int lKind = lValue.Is("LINE") ? 0 : lValue.Is("3DFACE") ? 1 : lValue.Is("POLYLINE") ? 2 : -1;
        if (lKind >= 0) {
            KName lName(lKind == 0 ? "LINE" : lKind == 1 ? "3DFACE" : "POLYLINE");
            RenameUnique(lName);
            KVynNode* lNode = mManager.CreateKVynNode(lName.GetCurrentName());
            if (!lNode) return false;
            KVynMesh* lMesh = lKind == 0 ? ReadLine() : lKind == 1 ? Read3DFace() : ReadPolyline();
            if (lMesh) {
                lNode->SetNodeAttribute(lMesh);
                if (lKind == 0) lNode->SetShadingMode(KVynNode::eWireFrame);
                pParent->AddChild(lNode);
            } else {
                // An entity without a mesh leaves no node behind, but the name it was given
                // remains used for this reader's later names.
                mManager.DestroyKVynNode(lNode, true);
            }
        } else if (lValue.Is("INSERT")) {
            ReadInsert(pParent);
        } else {
            NoteSkippedEntity(lValue);
        }
    }
    return false;
}

// Collects the geometry of a layer in one pair of lists and builds the nodes at the end of the
// section. INSERTs place their nodes at once, so these come before the layer nodes below pParent
// and claim their names first.
bool KVynReaderDxf::ReadEntitiesByLayer(KVynNode* pParent) {
    // Layer name (without regard to case) to its pending lists.
    KCharPtrSet lLayers(20);
    // Owns the lists; the set holds their addresses as plain numbers. Growth of the vector moves
    // the owning pointers, not the lists, so those addresses stay valid.
    std::vector<std::unique_ptr<KPendingLists>> lOwned;
    KString lLastName;
    KPendingLists* lLast = nullptr;
    auto ListsOf = [&](KVynDxfWord const& pLayer) -> KPendingLists* {
        KString lName = pLayer.ToString();
        // Neighbouring entities often share a layer, and this spares them the look-up. Another
        // spelling of the name misses here and is then found in the set.
        if (lLast && lLastName == lName.Buffer()) return lLast;
        int lIndex = -1;
        uintptr_t lValue = lLayers.Get(lName, &lIndex);
        if (lIndex < 0) {
            lOwned.emplace_back(new KPendingLists);
            lValue = reinterpret_cast<uintptr_t>(lOwned.back().get());
            lLayers.Add(lName, lValue);
        }
        lLastName = lName;
        lLast = reinterpret_cast<KPendingLists*>(lValue);
        return lLast;
    };

    bool lResult = false;
    int lCode = 0;
    KVynDxfWord lValue;
    while (GetLine(lCode, lValue)) {
        if (lCode != 0) continue;
        if (lValue.Is("ENDSEC") || lValue.Is("ENDBLK")) {
            lResult = true;
            break;
        }
        if (lValue.Is("LINE") || lValue.Is("3DFACE")) {
            bool const lLine = lValue.Is("LINE");
            KEntity lEntity;
            if (!ReadEntityPairs(lEntity, lLine ? kEntityLine : kEntityFace)) continue;
            // A single infinite or NaN value drops the whole entity, before a list is made for its
            // layer.
            if (!lEntity.mFinite) {
                Warn(kWarnNonFinite, kNonFiniteText);
                continue;
            }
            KPendingLists* lLists = ListsOf(lEntity.mLayer);
            if (lLine) AddLineToLists(lEntity, *lLists);
            else Add3DFaceToLists(lEntity, *lLists);
        } else if (lValue.Is("POLYLINE")) {
            KEntity lEntity;
            bool lVertexFollows = false;
            if (!ReadPolylineHeader(lEntity, lVertexFollows)) continue;
            ReadPolylineBody(lEntity, *ListsOf(lEntity.mLayer), lVertexFollows);
        } else if (lValue.Is("INSERT")) {
            ReadInsert(pParent);
        } else {
            NoteSkippedEntity(lValue);
        }
    }

    // One node per layer, in layer-name order without regard to case.
    if (lResult) {
        // A section cut short gets no layer nodes, since Read discards the scene in that case.
        for (int i = 0; i < lLayers.GetCount(); ++i) {
            char* lLayerName = nullptr;
            KPendingLists* lLists = reinterpret_cast<KPendingLists*>(lLayers.GetFromIndex(i, &lLayerName));
            if (!lLists) continue;
            KVynMesh* lMesh = CreateMeshFromArrays(*lLists);
            if (!lMesh) continue;
            KName lName(lLayerName);
            RenameUnique(lName);
            KVynNode* lNode = mManager.CreateKVynNode(lName.GetCurrentName());
            if (!lNode) {
                // No node has taken the mesh yet, so it has to be released here.
                mManager.DestroyKVynNodeAttribute(lMesh);
                continue;
            }
            lNode->SetNodeAttribute(lMesh);
            int lTableIndex = -1;
            intptr_t lColor = static_cast<intptr_t>(mLayerTable.Get(lLayerName, &lTableIndex));
            // The index tells a layer missing from the table apart from one stored with colour 0;
            // a missing layer stays visible.
            if (lTableIndex >= 0 && lColor < 0) lNode->SetVisibility(false);
            pParent->AddChild(lNode);
        }
    }
    return lResult;
}

// Treats the section as one block placed at the origin with scale 1 and no rotation. Index -1
// keeps it out of the active flags and marks its INSERTs as the drawing's own.
bool KVynReaderDxf::ReadEntitiesAsBlock(KVynNode* pParent, char const* pName) {
    double const lIdentity[7] = {0, 0, 0, 1, 1, 1, 0};
    return ReadBlock(pParent, pName, lIdentity, true, -1);
}

// Places the block of one INSERT and returns to the pair after that INSERT. An INSERT that places
// nothing still returns true; false means that the text ended within it.
bool KVynReaderDxf::ReadInsert(KVynNode* pParent) {
    KInsert lInsert;
    if (!ReadInsertTarget(lInsert, false)) return false;
    if (lInsert.mBlock >= 0) {
        KName lName(lInsert.mName);
        RenameUnique(lName);
        // ReadBlock starts at the current position and does not return by itself for its outermost
        // block, hence the seek before it and the one after.
        mPairs.Seek(lInsert.mBody);
        ReadBlock(pParent, lName.GetCurrentName(), lInsert.mPlacement, false, lInsert.mBlock);
    }
    mPairs.Seek(lInsert.mEnd);
    return true;
}

// Reads the pairs of an INSERT, resolves its block and decides whether a copy may be made. mBlock
// stays -1 until every check has passed, so an early true means "place nothing, go on at mEnd".
// Counters for placed copies rise only at the very end.
bool KVynReaderDxf::ReadInsertTarget(KInsert& pInsert, bool pNested) {
    pInsert.mBlock = -1;
    double* p = pInsert.mPlacement;
    p[0] = p[1] = p[2] = 0.0;
    p[3] = p[4] = p[5] = 1.0;
    p[6] = 0.0;
    KVynDxfWord lBlockName;
    bool lHasName = false;
    int lCode = 0;
    KVynDxfWord lValue;
    for (;;) {
        size_t lBefore = mPairs.Tell();
        if (!GetLine(lCode, lValue)) return false;
        if (lCode == 0) {
            // The code 0 pair belongs to the next entity, so it is handed back for the caller to
            // read again.
            mPairs.Seek(lBefore);
            pInsert.mEnd = lBefore;
            break;
        }
        switch (lCode) {
            case 2: lBlockName = lValue; lHasName = true; break;
            case 10: ReadNumber(lValue, p[0]); break;
            case 20: ReadNumber(lValue, p[1]); break;
            case 30: ReadNumber(lValue, p[2]); break;
            case 41: ReadNumber(lValue, p[3]); break;
            case 42: ReadNumber(lValue, p[4]); break;
            case 43: ReadNumber(lValue, p[5]); break;
            case 50: ReadNumber(lValue, p[6]); break;
            default: break;
        }
    }
    if (!lHasName || lBlockName.IsEmpty()) return true;
    // Checked before the block is looked up; one infinite or NaN number drops the INSERT.
    for (int i = 0; i < 7; ++i) {
        if (!std::isfinite(p[i])) {
            Warn(kWarnNonFinite, kNonFiniteText);
            return true;
        }
    }
    int lBlock = -1;
    if (!FindBlock(lBlockName, lBlock)) {
        mPairs.Seek(pInsert.mEnd);
        return true;
    }
    // The indexed position follows the block's name pair. The header is read from there, and the
    // body begins at the first code 0 pair after it.
    mPairs.Seek(mBlockPositions[static_cast<size_t>(lBlock)]);
    double lBase[3] = {0, 0, 0};
    int lFlags = 0;
    bool const lHeader = ReadBlockHeader(lBase[0], lBase[1], lBase[2], lFlags);
    size_t const lBody = mPairs.Tell();
    mPairs.Seek(pInsert.mEnd);
    if (!lHeader) return true;
    for (int i = 0; i < 3; ++i) {
        p[i] += lBase[i];
        // Two finite numbers can overflow to infinity when added, so the result is tested again.
        if (!std::isfinite(p[i])) {
            Warn(kWarnNonFinite, kNonFiniteText);
            return true;
        }
    }
    // The block is still open further up the stack. If A inserts B and B inserts A, the inner A
    // ends here; without this test the nesting would go on until a budget stopped it. It comes
    // before the budgets, so such repeats are not counted as skipped copies.
    if (mBlockActive[static_cast<size_t>(lBlock)]) {
        Warn(kWarnSelfInsert, "Blocks inserting themselves were inserted once; the repeats added nothing");
        return true;
    }
    // Applies to the drawing's own INSERTs as well, since their bodies cost reading too.
    if (mPairs.GetPairsRead() >= mPairLimit) {
        ++mSkippedReadInserts;
        return true;
    }
    // With a budget of 2, the third accepted INSERT inside blocks is counted as skipped, while
    // INSERTs of the drawing itself still pass.
    if (pNested && mNestedCopies >= mInsertLimit) {
        ++mSkippedInserts;
        return true;
    }
    ++mInsertedBlocks;
    if (pNested) ++mNestedCopies;
    pInsert.mBlock = lBlock;
    pInsert.mName = lBlockName.ToString();
    pInsert.mBody = lBody;
    return true;
}

// Reads a block body and the blocks it inserts with an explicit stack, so deep nesting costs heap
// memory instead of call depth. An INSERT pushes a frame and jumps to the inserted body; the end
// of that body finishes its node and jumps back. The result speaks for the outermost block alone.
bool KVynReaderDxf::ReadBlock(KVynNode* pParent, char const* pName, double const* pPlacement, bool pTopLevel,
                              int pBlock) {
    std::vector<KBlockFrame> lStack;
    auto Push = [&](KVynNode* pParentNode, char const* pNodeName, double const* pWhere, bool pTop, int pBlockId,
                    size_t pResume) -> bool {
        KVynNode* lNode = mManager.CreateKVynNode(pNodeName);
        if (!lNode) return false;
        lStack.emplace_back();
        KBlockFrame& lFrame = lStack.back();
        lFrame.mNode = lNode;
        lFrame.mParent = pParentNode;
        memcpy(lFrame.mPlacement, pWhere, sizeof lFrame.mPlacement);
        lFrame.mTopLevel = pTop;
        lFrame.mHasGeometry = false;
        lFrame.mHasChildren = false;
        lFrame.mBlock = pBlockId;
        lFrame.mResume = pResume;
        // Marks the block as open until Pop, which is what ReadInsertTarget tests to stop a block
        // from containing itself.
        if (pBlockId >= 0) mBlockActive[static_cast<size_t>(pBlockId)] = 1;
        return true;
    };
    // Leaves the frame's node as it is (unattached when unfinished).
    auto Pop = [&]() {
        KBlockFrame& lFrame = lStack.back();
        if (lFrame.mBlock >= 0) mBlockActive[static_cast<size_t>(lFrame.mBlock)] = 0;
        // Copied first, because pop_back destroys the frame. The outermost frame does not seek, so
        // its resume position of 0 is not used.
        size_t lResume = lFrame.mResume;
        lStack.pop_back();
        if (!lStack.empty()) mPairs.Seek(lResume);
    };

    // Without the first node nothing has been read or marked, so there is nothing to undo.
    if (!Push(pParent, pName, pPlacement, pTopLevel, pBlock, 0)) return false;

    int lCode = 0;
    KVynDxfWord lValue;
    while (!lStack.empty()) {
        // The stop limit of GetLine also ends up here. The frames then fail one by one, as every
        // further read is refused too, until the outermost one returns false.
        if (!GetLine(lCode, lValue)) {
            // The end of the text inside a block: that block's node stays
            // unattached, and the block that inserted it goes on.
            bool const lOutermost = lStack.size() == 1;
            Pop();
            if (lOutermost) return false;
            continue;
        }
        if (lCode != 0) continue;
        KBlockFrame& lFrame = lStack.back();
        // ENDSEC closes a block as well, so a body missing its ENDBLK does not run on into the
        // next section.
        if (lValue.Is("ENDSEC") || lValue.Is("ENDBLK")) {
            FinishBlock(lFrame);
            bool const lOutermost = lStack.size() == 1;
            Pop();
            if (lOutermost) return true;
            continue;
        }
        bool const lLine = lValue.Is("LINE");
        bool const lFace = !lLine && lValue.Is("3DFACE");
        bool const lPolyline = !lLine && !lFace && lValue.Is("POLYLINE");
        if (lLine || lFace || lPolyline) {
            // Set before the entity is read, so a block whose geometry turns out unusable still
            // keeps its node.
            lFrame.mHasGeometry = true;
            if (!lFrame.mLists) lFrame.mLists.reset(new KPendingLists);
            KEntity lEntity;
            if (lPolyline) {
                bool lVertexFollows = false;
                if (ReadPolylineHeader(lEntity, lVertexFollows)) {
                    ReadPolylineBody(lEntity, *lFrame.mLists, lVertexFollows);
                }
            } else if (ReadEntityPairs(lEntity, lLine ? kEntityLine : kEntityFace)) {
                if (!lEntity.mFinite) Warn(kWarnNonFinite, kNonFiniteText);
                else if (lLine) AddLineToLists(lEntity, *lFrame.mLists);
                else Add3DFaceToLists(lEntity, *lFrame.mLists);
            }
        } else if (lValue.Is("INSERT")) {
            // Also set before the INSERT is resolved: a block whose INSERTs add nothing keeps its
            // node. At the top level the copies hang beside the node, so they do not count as its
            // children.
            if (!lFrame.mTopLevel) lFrame.mHasChildren = true;
            KInsert lInsert;
            // A frame with an index is a real block, so its INSERTs are charged to the copy
            // budget; those of the ENTITIES frame, index -1, are not.
            if (!ReadInsertTarget(lInsert, lFrame.mBlock >= 0)) continue;
            if (lInsert.mBlock < 0) continue;
            KName lName(lInsert.mName);
            RenameUnique(lName);
            // The copy may be attached to a node that is itself not in the scene yet; inner blocks
            // finish before the one that inserted them.
            KVynNode* lInsertParent = lFrame.mTopLevel ? lFrame.mParent : lFrame.mNode;
            // lFrame is not used past this point: Push may move the frames.
            if (Push(lInsertParent, lName.GetCurrentName(), lInsert.mPlacement, false, lInsert.mBlock, lInsert.mEnd)) {
                mPairs.Seek(lInsert.mBody);
            } else {
                // No node could be made for this copy, so its body is passed over and the current
                // block goes on after the INSERT.
                mPairs.Seek(lInsert.mEnd);
            }
        } else {
            NoteSkippedEntity(lValue);
        }
    }
    return true;
}

// Gives the node its mesh and placement and attaches it to its parent. Attaching comes last, so
// the parent receives a complete node, with the copies inserted into it already below.
void KVynReaderDxf::FinishBlock(KBlockFrame& pFrame) {
    KVynNode* lNode = pFrame.mNode;
    if (pFrame.mHasGeometry) {
        KVynMesh* lMesh = pFrame.mLists ? CreateMeshFromArrays(*pFrame.mLists) : nullptr;
        if (lMesh) lNode->SetNodeAttribute(lMesh);
    } else if (!pFrame.mHasChildren) {
        // Neither geometry nor INSERT was met. This also removes the node of an ENTITIES section
        // holding only INSERTs, whose copies were attached to the parent directly.
        mManager.DestroyKVynNode(lNode, false);
        pFrame.mLists.reset();
        return;
    }
    pFrame.mLists.reset();
    double const* p = pFrame.mPlacement;
    // Scene axes from file axes: a point (x, y, z) is (x, z, -y); a scale
    // swaps y and z without a sign change.
    if (p[3] != 1.0 || p[4] != 1.0 || p[5] != 1.0) lNode->SetDefaultS(KVynVector4(p[3], p[5], p[4], 1.0));
    // The file's rotation about z becomes one about the scene's y, because y takes the place of
    // the file's z.
    if (p[6] != 0.0) lNode->SetDefaultR(KVynVector4(0.0, p[6], 0.0, 0.0));
    // An insertion point of (10, 20, 5) becomes a translation of (10, 5, -20). Zero offsets are
    // left at the node's default.
    if (p[0] != 0.0 || p[1] != 0.0 || p[2] != 0.0) lNode->SetDefaultT(KVynVector4(p[0], p[2], -p[1], 0.0));
    if (!pFrame.mParent->AddChild(lNode)) {
        mManager.DestroyKVynNode(lNode, true);
        ++mDroppedNodes;
    }
}

void KVynReaderDxf::RenameUnique(KName& pName) {
    // A number appended may give a name the file uses as well ("B1" once
    // more is "B11", the name of another block): the result is renamed in
    // turn until no node of the read carries it, since a scene refuses a
    // subtree whose names clash.
    if (!mRenamingStrategy.Rename(pName)) return;
    // The work happens in the condition, so the body is empty. The loop ends once a name passes
    // through unchanged.
    while (mRenamingStrategy.Rename(pName)) {
    }
}

// Looks a name up in the block index and builds the index on first need. The reading position is
// the same afterwards, which lets ReadInsertTarget call it in the middle of an entity.
bool KVynReaderDxf::FindBlock(KVynDxfWord const& pName, int& pBlock) {
    pBlock = -1;
    if (mBlocksPosition != 0) {
        // An index built by the search ahead starts at the same position that ReadSections later
        // records, so it is kept; another BLOCKS section has another position and is indexed anew.
        if (mIndexedFrom != mBlocksPosition) IndexBlocks(mBlocksPosition);
    } else if (mIndexedFrom == 0) {
        // BLOCKS not met yet: the first one after this INSERT, indexed once
        // for every INSERT that follows.
        size_t const lStart = mPairs.Tell();
        // A search that found no BLOCKS after an earlier position cannot find one after a later
        // position. Having failed from 5000, an INSERT at 9000 is answered at once.
        if (lStart >= mLateSearchFailedFrom) return false;
        int lCode = 0;
        KVynDxfWord lValue;
        size_t lFound = 0;
        while (GetLine(lCode, lValue)) {
            if (lCode != 0 || !lValue.Is("SECTION")) continue;
            if (!GetLine(lCode, lValue)) break;
            if (lCode == 2 && lValue.Is("BLOCKS")) {
                lFound = mPairs.Tell();
                break;
            }
        }
        mPairs.Seek(lStart);
        // 0 can mean "not found" because a BLOCKS section's contents start after at least two
        // pairs.
        if (!lFound) {
            mLateSearchFailedFrom = lStart;
            return false;
        }
        IndexBlocks(lFound);
        mPairs.Seek(lStart);
    }
    auto lAt = mBlockNames.find(std::string(pName.mText, pName.mLength));
    if (lAt == mBlockNames.end()) return false;
    pBlock = lAt->second;
    return true;
}

// Maps each block name to an entry number shared by mBlockPositions and mBlockActive. It must not
// run while a block is open, since it renumbers the entries and clears their active flags.
void KVynReaderDxf::IndexBlocks(size_t pFrom) {
    mBlockNames.clear();
    mBlockPositions.clear();
    mBlockActive.clear();
    mIndexedFrom = pFrom;
    size_t const lSaved = mPairs.Tell();
    mPairs.Seek(pFrom);
    int lCode = 0;
    KVynDxfWord lValue;
    bool lInHeader = false;
    // Every search from here would stop at the same pairs whatever name it
    // wanted: the end, or an ENDSEC inside a block header.
    while (GetLine(lCode, lValue)) {
        if (lInHeader) {
            if (lCode == 2) {
                std::string lName(lValue.mText, lValue.mLength);
                // The first definition of a name wins; later ones are passed over. The stored
                // position is that of the pair after the name, where ReadBlockHeader starts.
                if (mBlockNames.find(lName) == mBlockNames.end()) {
                    mBlockNames.emplace(lName, static_cast<int>(mBlockPositions.size()));
                    mBlockPositions.push_back(mPairs.Tell());
                }
                lInHeader = false;
                continue;
            }
            if (lCode != 0) continue;
            if (lValue.Is("ENDSEC")) break;
            // A header without a name is not indexed. Control falls through instead of continuing,
            // because the pair that ended it may itself be the next BLOCK.
            lInHeader = false;
        }
        if (lCode != 0) continue;
        if (lValue.Is("EOF")) break;
        if (lValue.Is("BLOCK")) lInHeader = true;
    }
    // Sized after the scan, when the number of entries is known; ReadBlock writes these flags by
    // entry number without a range check.
    mBlockActive.assign(mBlockPositions.size(), 0);
    mPairs.Seek(lSaved);
}

// Reads from the pair after the block's name up to the first code 0 pair, which it hands back, so
// the position then is the start of the body. Values not given stay 0. False means that the text
// ended inside the header, and ReadInsertTarget then places nothing.
bool KVynReaderDxf::ReadBlockHeader(double& pX, double& pY, double& pZ, int& pFlags) {
    pX = pY = pZ = 0.0;
    pFlags = 0;
    int lCode = 0;
    KVynDxfWord lValue;
    for (;;) {
        size_t lBefore = mPairs.Tell();
        if (!GetLine(lCode, lValue)) return false;
        switch (lCode) {
            case 0: mPairs.Seek(lBefore); return true;
            case 10: ReadNumber(lValue, pX); break;
            case 20: ReadNumber(lValue, pY); break;
            case 30: ReadNumber(lValue, pZ); break;
            case 70:
                if (!KVynDxfPairReader::ParseInt(lValue, pFlags)) pFlags = 0;
                break;
            default: break;
        }
    }
}

}  // namespace vynsdk_400
