// Loading: one pass over the file's chunks, each length checked against its
// parent, each count against its chunk; records are made by kind as their
// chunks are met, key-frame parents resolved once every node is read.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "ftk3dsinternal.h"

namespace ftk3ds {

namespace {

// Parses the bytes of a 3DS file, a tree of chunks with a 2-byte id and a 4-byte length, into a
// database. LoadDatabase runs a Loader and leaves the database empty on failure. Run checks the
// main chunk, then handlers walk nested chunks through Children, each reading with a Cursor that
// ends where its chunk ends. Meshes, lights, cameras and materials enter the database as they are
// read. Key-frame nodes wait in mNodes, since a parent or target may stand later in the file,
// until Resolve links them and hands them over.
constexpr int kMaxDepth = 32;

// Little-endian values within [mPos, mEnd) of the file's bytes.
class Cursor {
public:
    // The begin must not lie past the end. Each read tests what is left before it moves, so the
    // position stays within the range and Left cannot wrap below zero.
    Cursor(uint8_t const* pBytes, size_t pBegin, size_t pEnd) : mBytes(pBytes), mPos(pBegin), mEnd(pEnd) {}
    size_t Left() const { return mEnd - mPos; }
    size_t Pos() const { return mPos; }
    size_t End() const { return mEnd; }
    bool Skip(size_t n) {
        if (Left() < n) return false;
        mPos += n;
        return true;
    }
    bool U16(uint16_t& v) {
        if (Left() < 2) return false;
        // The low byte comes first: the bytes 34 12 in hexadecimal give 0x1234.
        v = static_cast<uint16_t>(mBytes[mPos] | (mBytes[mPos + 1] << 8));
        mPos += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (Left() < 4) return false;
        // The bytes are widened to unsigned 32 bits before the shift, because a byte of 0x80 or
        // more moved up by 24 would not fit a signed int.
        v = static_cast<uint32_t>(mBytes[mPos]) | (static_cast<uint32_t>(mBytes[mPos + 1]) << 8) |
            (static_cast<uint32_t>(mBytes[mPos + 2]) << 16) | (static_cast<uint32_t>(mBytes[mPos + 3]) << 24);
        mPos += 4;
        return true;
    }
    bool F32(float& v) {
        uint32_t u;
        if (!U32(u)) return false;
        // Copies the bits as they are; reading the integer through a float pointer would break the
        // language's aliasing rules.
        std::memcpy(&v, &u, sizeof v);
        return true;
    }
    // Stops at the first number that is missing, which can leave the point half filled. The
    // callers take that as a failed load.
    bool Point(point3ds& p) { return F32(p.x) && F32(p.y) && F32(p.z); }
    // pCount little-endian words of W bytes (floats as their bits) into the
    // words of pOut, in one copy where the host's order is the file's.
    template <size_t W>
    bool Words(void* pOut, size_t pCount) {
        static_assert(W == 2 || W == 4, "16- or 32-bit words");
        // Dividing what is left avoids a product that could overflow: with 10 bytes left and W of
        // 4, at most 2 words are granted.
        if (Left() / W < pCount) return false;
        uint8_t* lOut = static_cast<uint8_t*>(pOut);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // With a count of zero pOut may be null, since AllocArray gives null for no items, and
        // memcpy must not be handed a null pointer.
        if (pCount) std::memcpy(lOut, mBytes + mPos, pCount * W);
        mPos += pCount * W;
#else
        // Taken on hosts not known to be little-endian. The single reads cannot fail, because the
        // whole length was checked above.
        for (size_t i = 0; i < pCount; ++i, lOut += W) {
            if (W == 2) {
                uint16_t v = 0;
                U16(v);
                std::memcpy(lOut, &v, W);
            } else {
                uint32_t v = 0;
                U32(v);
                std::memcpy(lOut, &v, W);
            }
        }
#endif
        return true;
    }
    // A NUL-terminated text, cut to the field; false without a terminator.
    bool Text(char* pOut, size_t pSize) {
        // Looks for the terminator within the chunk only, so a text that runs on to the chunk's
        // end is refused and not read further.
        size_t n = 0;
        while (mPos + n < mEnd && mBytes[mPos + n] != 0) ++n;
        if (mPos + n >= mEnd) return false;
        // pSize must be at least 1. For a field of 4 and the text "camera", 3 characters are kept,
        // yet the position moves 7 bytes, past the full text and its NUL, so the next field is
        // read from the right place.
        size_t const lKeep = n < pSize - 1 ? n : pSize - 1;
        std::memcpy(pOut, mBytes + mPos, lKeep);
        pOut[lKeep] = '\0';
        mPos += n + 1;
        return true;
    }

private:
    uint8_t const* mBytes;
    size_t mPos;
    size_t mEnd;
};

// Both offsets count from the start of the file's bytes, not from the parent chunk, so a Cursor
// can be built from them directly.
struct Chunk {
    uint16_t mId;
    size_t mBegin;  // data, after the 6-byte header
    size_t mEnd;
};

// A key-frame node as the file has it, before parents are resolved.
struct RawNode {
    uint16_t mKind = 0;
    int64_t mId = -1;  // 0xB030, or the file order
    char mName[NameLen3ds] = "";
    char mInstance[NameLen3ds] = "";
    // Holds the parent's id as read from the file; mParentAt holds the position in mNodes that
    // Resolve finds for it, or -1 for none.
    uint16_t mParent = NoParent3ds;
    point3ds mPivot{};
    point3ds mMin{}, mMax{};
    // One record of each possible kind holds the tracks as they are read.
    kfmesh3ds* mObject = nullptr;
    kfomni3ds* mOmni = nullptr;
    kfspot3ds* mSpot = nullptr;
    kfcamera3ds* mCamera = nullptr;
    kfmesh3ds* mTarget = nullptr;  // target nodes: the position track only
    int mParentAt = -1;
};

class Loader {
public:
    Loader(uint8_t const* pBytes, size_t pSize, database3ds& pDb) : mBytes(pBytes), mSize(pSize), mDb(pDb) {}
    // Resolve sets a pointer to null once the database owns the record, so this frees what was not
    // handed over: the target nodes, and after a failure all the others too. FreeMotion ignores
    // the null pointers.
    ~Loader() {
        for (RawNode& n : mNodes) {
            FreeMotion(n.mObject);
            FreeMotion(n.mOmni);
            FreeMotion(n.mSpot);
            FreeMotion(n.mCamera);
            FreeMotion(n.mTarget);
        }
    }
    bool Run();

private:
    // Returns false so that a handler can report and leave in one statement. Corrupt works the
    // same way, which allows the form "read || Corrupt()": true when the read succeeded, otherwise
    // the error is set and the result is false.
    bool Fail(ftkerror3ds pCode, char const* pText) {
        SetError(pCode, pText);
        return false;
    }
    bool Corrupt() { return Fail(ErrCorrupt3ds, "CreateDatabase3ds: a chunk is cut short or runs past its parent"); }
    // The next child chunk of [pos, end); false at the end (pDone) or on a bad length.
    bool Next(Cursor& pIn, Chunk& pOut, bool& pDone) {
        // Ending exactly at the parent's end is the normal finish. One to five bytes left over
        // cannot hold a header and count as corrupt.
        pDone = pIn.Left() == 0;
        if (pDone) return false;
        uint16_t lId = 0;
        uint32_t lLength = 0;
        size_t const lStart = pIn.Pos();
        if (!pIn.U16(lId) || !pIn.U32(lLength)) return Corrupt();
        // The first test keeps the subtraction from wrapping. A length includes the header, so 6
        // is an empty chunk, and one of length 20 that starts at 100 has its data from 106 up to
        // 120.
        if (lLength < 6 || lLength - 6 > pIn.Left()) return Corrupt();
        pOut = {lId, lStart + 6, lStart + lLength};
        // Moves to the next sibling before the child is read, so a handler that leaves part of its
        // chunk unread does not upset the walk.
        pIn.Skip(lLength - 6);
        return true;
    }
    Cursor Data(Chunk const& c) const { return Cursor(mBytes, c.mBegin, c.mEnd); }

    // Runs pEach over the children of [pBegin, pEnd); false on a bad chunk
    // or when pEach fails.
    template <class F>
    bool Children(size_t pBegin, size_t pEnd, int pDepth, F pEach) {
        // Each handler passes its children a depth one higher, so this test bounds the recursion,
        // and with it the use of the stack, whatever the file holds.
        if (pDepth > kMaxDepth) return Fail(ErrTooDeep3ds, "CreateDatabase3ds: chunks nested too deep");
        Cursor lIn(mBytes, pBegin, pEnd);
        for (;;) {
            Chunk c;
            bool lDone = false;
            // Next returns false both at the end and on a bad chunk. lDone tells them apart, true
            // only for the clean end, so it is also the result of the walk.
            if (!Next(lIn, c, lDone)) return lDone;
            if (!pEach(c)) return false;
        }
    }

    bool Colour(Chunk const& pParent, size_t pFrom, int pDepth, fcolor3ds& pOut);
    bool Percent(Chunk const& pParent, int pDepth, float& pOut);
    bool Editor(Chunk const& c, int pDepth);
    bool NamedObject(Chunk const& c, int pDepth);
    bool TriMesh(Chunk const& c, int pDepth, char const* pName);
    bool Light(Cursor& pIn, Chunk const& c, int pDepth, char const* pName);
    bool Camera(Cursor& pIn, Chunk const& c, int pDepth, char const* pName);
    bool Material(Chunk const& c, int pDepth);
    bool Map(Chunk const& c, int pDepth, bitmap3ds& pMap);
    bool Keyframer(Chunk const& c, int pDepth);
    bool Node(Chunk const& c, int pDepth);
    bool ReadTrack(Chunk const& c, Track const& pTrack);
    bool Resolve();

    uint8_t const* mBytes;
    size_t mSize;
    database3ds& mDb;
    std::vector<RawNode> mNodes;
};

bool Loader::Run() {
    Cursor lIn(mBytes, 0, mSize);
    uint16_t lId = 0;
    uint32_t lLength = 0;
    if (!lIn.U16(lId) || !lIn.U32(lLength) || lId != 0x4D4D)
        return Fail(ErrNotA3dsFile3ds, "CreateDatabase3ds: not a 3DS file");
    // The main chunk may be shorter than the file, and bytes after its end are not looked at. A
    // length greater than the file means the file was cut short.
    if (lLength < 6 || lLength > mSize) return Corrupt();
    bool const lOk = Children(6, lLength, 1, [&](Chunk const& c) {
        if (c.mId == 0x3D3D) return Editor(c, 2);
        if (c.mId == 0xB000) return Keyframer(c, 2);
        return true;  // the version and unknown chunks
    });
    // Linking waits for the whole walk, so the order in which nodes, parents and targets appear in
    // the file does not matter.
    return lOk && Resolve();
}

// A colour from the sub-chunks of pParent after pFrom: 0x0010/0x0013 floats,
// 0x0011/0x0012 bytes; the first found wins.
bool Loader::Colour(Chunk const& pParent, size_t pFrom, int pDepth, fcolor3ds& pOut) {
    bool lFound = false;
    return Children(pFrom, pParent.mEnd, pDepth, [&](Chunk const& c) {
        // Later chunks are passed over but still walked, so a bad length after the colour is found
        // all the same. If there is no colour, pOut keeps the value it came with.
        if (lFound) return true;
        Cursor d = Data(c);
        if (c.mId == 0x0010 || c.mId == 0x0013) {
            // Read into a local first, so a chunk cut short does not leave pOut half changed.
            fcolor3ds lColour;
            if (!d.F32(lColour.r) || !d.F32(lColour.g) || !d.F32(lColour.b)) return Corrupt();
            pOut = lColour;
            lFound = true;
        } else if (c.mId == 0x0011 || c.mId == 0x0012) {
            if (d.Left() < 3) return Corrupt();
            uint8_t const* p = mBytes + c.mBegin;
            // Maps a byte to the range 0 to 1: 255 gives 1.0 and 51 gives 0.2.
            pOut = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
            lFound = true;
        }
        return true;
    });
}

bool Loader::Percent(Chunk const& pParent, int pDepth, float& pOut) {
    return Children(pParent.mBegin, pParent.mEnd, pDepth, [&](Chunk const& c) {
        Cursor d = Data(c);
        if (c.mId == 0x0030) {
            uint16_t v;
            if (!d.U16(v)) return Corrupt();
            // The word is taken as signed hundredths: 50 gives 0.5 and 0xFFFF gives -0.01. There
            // is no flag for the first one found, so with several percentages the last wins.
            pOut = static_cast<int16_t>(v) / 100.0f;
        } else if (c.mId == 0x0031) {
            if (!d.F32(pOut)) return Corrupt();
        }
        return true;
    });
}

// Fills the settings straight into the database. A setting without its chunk keeps the default it
// got when LoadDatabase cleared the database.
bool Loader::Editor(Chunk const& pEditor, int pDepth) {
    meshset3ds& s = mDb.mMeshSet;
    return Children(pEditor.mBegin, pEditor.mEnd, pDepth, [&](Chunk const& c) {
        Cursor d = Data(c);
        switch (c.mId) {
            case 0x0100: return d.F32(s.masterscale) || Corrupt();
            case 0x1400: return d.F32(s.shadowbias) || Corrupt();
            case 0x1460: return d.F32(s.raytracebias) || Corrupt();
            case 0x1420: return d.U16(s.shadowsize) || Corrupt();
            case 0x1450: return d.F32(s.shadowfilter) || Corrupt();
            case 0x2100: return Colour(c, c.mBegin, pDepth + 1, s.ambientlight);
            case 0x1200: return Colour(c, c.mBegin, pDepth + 1, mDb.mBackground.solid);
            // The colour and its use come as separate chunks: 0x1200 alone stores a colour but
            // does not switch it on.
            case 0x1201: mDb.mBackground.usesolid = 1; return true;
            case 0x4000: return NamedObject(c, pDepth + 1);
            case 0xAFFF: return Material(c, pDepth + 1);
            default: return true;
        }
    });
}

bool Loader::NamedObject(Chunk const& pObject, int pDepth) {
    Cursor lIn = Data(pObject);
    char lName[NameLen3ds];
    // The name has no chunk of its own; it stands before the children, which is why the walk below
    // starts at the cursor's position and not at the chunk's beginning.
    if (!lIn.Text(lName, sizeof lName)) return Corrupt();
    // Remembers how many meshes there were, so that the end of this function can tell whether this
    // object added one.
    size_t const lMeshesBefore = mDb.mMeshes.size();
    bool lFast = false;
    bool const lOk = Children(lIn.Pos(), pObject.mEnd, pDepth, [&](Chunk const& c) {
        Cursor d = Data(c);
        switch (c.mId) {
            case 0x4100: return TriMesh(c, pDepth + 1, lName);
            case 0x4600: return Light(d, c, pDepth + 1, lName);
            case 0x4700: return Camera(d, c, pDepth + 1, lName);
            // Only noted here, because the chunk may come before the mesh it applies to.
            case 0x4014: lFast = true; return true;
            default: return true;
        }
    });
    // Without the comparison, back would pick the mesh of an earlier object, or fail on an empty
    // list, when this object is a light or a camera.
    if (lOk && lFast && mDb.mMeshes.size() > lMeshesBefore) mDb.mMeshes.back()->usefastdisplay = 1;
    return lOk;
}

// Builds a mesh in two steps: the chunks are read as they come, then faces, groups and texture
// vertices are matched against the final vertex count. The second step cannot run earlier, since
// the face list may precede the vertices.
bool Loader::TriMesh(Chunk const& pMesh, int pDepth, char const* pName) {
    mesh3ds* m = static_cast<mesh3ds*>(std::calloc(1, sizeof(mesh3ds)));
    if (!m) return Fail(ErrNoMemory3ds, "CreateDatabase3ds: out of memory");
    CopyName(m->name, sizeof m->name, pName);
    // Entries 0, 4 and 8 are the diagonal of a 3 by 3 matrix. The others are zero from calloc, so
    // a mesh without a 0x4160 chunk has the identity and no offset.
    m->locmatrix[0] = m->locmatrix[4] = m->locmatrix[8] = 1.0f;
    // Handing the mesh over before it is filled means the failure returns below need no clean-up:
    // LoadDatabase clears the database, and the mesh goes with it.
    mDb.mMeshes.push_back(m);  // owned by the database from here on
    // Read as the chunks come; the faces are checked once all are read.
    size_t lTextCount = 0;
    size_t lSmoothCount = 0;
    // Each count times its item size must fit its chunk.
    auto lFits = [](Cursor const& d, uint64_t pCount, uint64_t pItem) { return pCount * pItem <= d.Left(); };
    bool const lOk = Children(pMesh.mBegin, pMesh.mEnd, pDepth, [&](Chunk const& c) {
        Cursor d = Data(c);
        uint16_t n = 0;
        switch (c.mId) {
            case 0x4110: {
                // Checked before memory is taken, so a count the chunk cannot back up is refused
                // first: 8 vertices need 96 bytes.
                if (!d.U16(n) || !lFits(d, n, 12)) return Corrupt();
                // A repeated chunk replaces the earlier one, whose array would otherwise be lost.
                std::free(m->vertexarray);
                m->vertexarray = static_cast<point3ds*>(AllocArray(n, sizeof(point3ds)));
                // AllocArray gives null for zero items as well, so null means a failure only when
                // the count is above zero.
                if (n && !m->vertexarray) return Fail(ErrNoMemory3ds, "CreateDatabase3ds: out of memory");
                m->nvertices = n;
                static_assert(sizeof(point3ds) == 12, "three packed floats");
                // Copies three words for each vertex straight into the array, which relies on the
                // points being packed as asserted above. The result needs no test because lFits
                // has checked the length.
                d.Words<4>(m->vertexarray, 3 * size_t{n});
                return true;
            }
            case 0x4140: {
                if (!d.U16(n) || !lFits(d, n, 8)) return Corrupt();
                std::free(m->textarray);
                m->textarray = static_cast<textvert3ds*>(AllocArray(n, sizeof(textvert3ds)));
                if (n && !m->textarray) return Fail(ErrNoMemory3ds, "CreateDatabase3ds: out of memory");
                // Kept aside and not yet written to the mesh, because the list may still be
                // dropped at the end for being too short.
                lTextCount = n;
                static_assert(sizeof(textvert3ds) == 8, "two packed floats");
                d.Words<4>(m->textarray, 2 * size_t{n});
                return true;
            }
            case 0x4160:
                for (float& f : m->locmatrix)
                    if (!d.F32(f)) return Corrupt();
                return true;
            case 0x4120: {
                if (!d.U16(n) || !lFits(d, n, 8)) return Corrupt();
                // A second face list replaces the first with its groups.
                std::free(m->smootharray);
                // Pointers and counts are reset as they are freed, so a failure before the new
                // list is complete does not make FreeMesh release the old arrays again.
                m->smootharray = nullptr;
                for (ushort3ds g = 0; g < m->nmats; ++g) std::free(m->matarray[g].faceindex);
                std::free(m->matarray);
                m->matarray = nullptr;
                m->nmats = 0;
                std::free(m->facearray);
                m->facearray = static_cast<face3ds*>(AllocArray(n, sizeof(face3ds)));
                if (n && !m->facearray) return Fail(ErrNoMemory3ds, "CreateDatabase3ds: out of memory");
                m->nfaces = n;
                static_assert(sizeof(face3ds) == 8, "four packed 16-bit words");
                // Four words for each face: the three vertex numbers and one more.
                d.Words<2>(m->facearray, 4 * size_t{n});
                // The groups gather in a vector because their number is known only after the
                // sub-chunks have been read.
                std::vector<objmat3ds> lGroups;
                // The sub-chunks follow directly after the faces, where the cursor now stands.
                bool lSub = Children(d.Pos(), c.mEnd, pDepth + 1, [&](Chunk const& s) {
                    Cursor e = Data(s);
                    if (s.mId == 0x4130) {
                        objmat3ds g{};
                        uint16_t k = 0;
                        // All three checks come before the allocation, so leaving here loses no
                        // memory.
                        if (!e.Text(g.name, sizeof g.name) || !e.U16(k) || !lFits(e, k, 2)) return Corrupt();
                        g.faceindex = static_cast<ushort3ds*>(AllocArray(k, sizeof(ushort3ds)));
                        if (k && !g.faceindex) return Fail(ErrNoMemory3ds, "CreateDatabase3ds: out of memory");
                        g.nfaces = k;
                        e.Words<2>(g.faceindex, k);
                        // Until the groups join the mesh, their index arrays belong to this vector
                        // alone, and the vector does not free them by itself.
                        lGroups.push_back(g);
                        return true;
                    }
                    if (s.mId == 0x4150) {
                        // Shorter than the face count: dropped.
                        size_t const lItems = e.Left() / 4;
                        // Of several smoothing chunks the last one counts, even when it is too
                        // short and thus leaves the mesh without any.
                        std::free(m->smootharray);
                        m->smootharray = nullptr;
                        lSmoothCount = 0;
                        // One 32-bit value is needed for each face, so 12 faces need 48 bytes. A
                        // shorter list is no error; the mesh just goes without smoothing.
                        if (lItems < n || n == 0) return true;
                        m->smootharray = static_cast<ulong3ds*>(AllocArray(n, sizeof(ulong3ds)));
                        if (!m->smootharray) return Fail(ErrNoMemory3ds, "CreateDatabase3ds: out of memory");
                        e.Words<4>(m->smootharray, n);
                        lSmoothCount = n;
                        return true;
                    }
                    return true;
                });
                // The groups join the mesh even when a later chunk failed, so
                // that they are freed with it.
                if (!lGroups.empty()) {
                    size_t const lTotal = m->nmats + lGroups.size();
                    // The mesh keeps its group count in 16 bits, so a larger total would be cut
                    // off by the cast below.
                    if (lTotal > 0xFFFF) {
                        // The mesh does not own these arrays yet, so they are released by hand
                        // before leaving. The same holds when the allocation below fails.
                        for (objmat3ds& g : lGroups) std::free(g.faceindex);
                        return Corrupt();
                    }
                    objmat3ds* lAll = static_cast<objmat3ds*>(AllocArray(lTotal, sizeof(objmat3ds)));
                    if (!lAll) {
                        for (objmat3ds& g : lGroups) std::free(g.faceindex);
                        return Fail(ErrNoMemory3ds, "CreateDatabase3ds: out of memory");
                    }
                    if (m->nmats) std::memcpy(lAll, m->matarray, m->nmats * sizeof(objmat3ds));
                    // Copying the structures moves the faceindex pointers over to the mesh. The
                    // vector then drops its own structures without touching the arrays, so each
                    // array has one owner.
                    std::memcpy(lAll + m->nmats, lGroups.data(), lGroups.size() * sizeof(objmat3ds));
                    std::free(m->matarray);
                    m->matarray = lAll;
                    m->nmats = static_cast<ushort3ds>(lTotal);
                }
                // Returned only after the join, so a failure in a sub-chunk still ends the load
                // but leaves nothing without an owner.
                return lSub;
            }
            default: return true;
        }
    });
    if (!lOk) return false;

    // Faces naming a vertex past the vertices are dropped, with their
    // smoothing groups; group entries follow the faces that stay.
    std::vector<int32_t> lNewIndex(m->nfaces, -1);
    ushort3ds lKept = 0;
    // Closes the gaps in place. With five faces of which 1 and 3 are bad, faces 0, 2 and 4 move to
    // 0, 1 and 2, and lNewIndex becomes 0, -1, 1, -1, 2.
    for (ushort3ds i = 0; i < m->nfaces; ++i) {
        face3ds const f = m->facearray[i];
        if (f.v1 >= m->nvertices || f.v2 >= m->nvertices || f.v3 >= m->nvertices) continue;
        lNewIndex[i] = lKept;
        // lKept is never greater than i, so the write cannot overtake faces still to be read. The
        // smoothing value moves along, because the two arrays are matched by position.
        m->facearray[lKept] = f;
        if (m->smootharray) m->smootharray[lKept] = m->smootharray[i];
        ++lKept;
    }
    if (lKept != m->nfaces && lSmoothCount) lSmoothCount = lKept;
    m->nfaces = lKept;
    // When no face is left, the smoothing array has nothing to describe and is released.
    if (m->nfaces == 0) {
        std::free(m->smootharray);
        m->smootharray = nullptr;
    }
    // Rewrites each group with the new face numbers. In the example above, a group of faces 1, 2
    // and 4 becomes 1 and 2, with its count lowered to 2.
    for (ushort3ds g = 0; g < m->nmats; ++g) {
        objmat3ds& lGroup = m->matarray[g];
        ushort3ds w = 0;
        for (ushort3ds i = 0; i < lGroup.nfaces; ++i) {
            ushort3ds const f = lGroup.faceindex[i];
            // Drops entries that name a face past the list as well as those whose face was
            // removed. The range test must come first, since it guards the look-up.
            if (f >= lNewIndex.size() || lNewIndex[f] < 0) continue;
            lGroup.faceindex[w++] = static_cast<ushort3ds>(lNewIndex[f]);
        }
        lGroup.nfaces = w;
    }
    // Texture vertices fewer than the vertices are dropped.
    if (lTextCount < m->nvertices || lTextCount == 0) {
        std::free(m->textarray);
        m->textarray = nullptr;
        lTextCount = 0;
    }
    m->ntextverts = static_cast<ushort3ds>(lTextCount);
    return true;
}

// Gathers the light in locals and stores a copy at the end, so a chunk that fails halfway adds
// nothing to the database. The cursor comes from NamedObject and stands at the start of the
// chunk's data.
bool Loader::Light(Cursor& d, Chunk const& pLight, int pDepth, char const* pName) {
    light3ds lLight{};
    CopyName(lLight.name, sizeof lLight.name, pName);
    // White at full strength is what a light without colour or multiplier chunks keeps.
    lLight.color = {1.0f, 1.0f, 1.0f};
    lLight.multiplier = 1.0f;
    if (!d.Point(lLight.pos)) return Corrupt();
    spotlight3ds lSpot{};
    bool lIsSpot = false;
    bool lColour = false;
    bool const lOk = Children(d.Pos(), pLight.mEnd, pDepth, [&](Chunk const& c) {
        Cursor e = Data(c);
        switch (c.mId) {
            case 0x0010:
            case 0x0011:
            case 0x0012:
            case 0x0013:
                // Only the first colour chunk counts, in whichever of the four forms it comes.
                if (lColour) return true;
                lColour = true;
                if (c.mId == 0x0010 || c.mId == 0x0013)
                    return (e.F32(lLight.color.r) && e.F32(lLight.color.g) && e.F32(lLight.color.b)) || Corrupt();
                if (e.Left() < 3) return Corrupt();
                lLight.color = {mBytes[c.mBegin] / 255.0f, mBytes[c.mBegin + 1] / 255.0f, mBytes[c.mBegin + 2] / 255.0f};
                return true;
            case 0x465B: return e.F32(lLight.multiplier) || Corrupt();
            case 0x4620: lLight.dloff = 1; return true;
            case 0x4610:
                // This sub-chunk is what makes the light a spotlight; without it the light ends up
                // among the omnilights.
                lIsSpot = true;
                if (!e.Point(lSpot.target) || !e.F32(lSpot.hotspot) || !e.F32(lSpot.falloff)) return Corrupt();
                // The spotlight's own sub-chunks begin after its five fixed floats: the target,
                // the hotspot and the falloff.
                return Children(e.Pos(), c.mEnd, pDepth + 1, [&](Chunk const& s) {
                    Cursor f = Data(s);
                    if (s.mId == 0x4653) {
                        lSpot.projector = 1;
                        return f.Text(lSpot.projectorname, sizeof lSpot.projectorname) || Corrupt();
                    }
                    if (s.mId == 0x4656) return f.F32(lSpot.roll) || Corrupt();
                    return true;
                });
            default: return true;
        }
    });
    if (!lOk) return false;
    // Points at a local variable, which is valid only until this function returns. The light must
    // therefore be copied by CopyLight before it is stored.
    lLight.spot = lIsSpot ? &lSpot : nullptr;
    light3ds* lCopy = CopyLight(lLight, lIsSpot);
    if (!lCopy) return false;
    (lIsSpot ? mDb.mSpots : mDb.mOmnis).push_back(lCopy);
    return true;
}

bool Loader::Camera(Cursor& d, Chunk const& pCamera, int pDepth, char const* pName) {
    camera3ds lCamera{};
    CopyName(lCamera.name, sizeof lCamera.name, pName);
    // The angle is 2400 divided by the lens, so a lens of 48 gives 50. A lens that is zero,
    // negative, infinite or not a number takes 45.
    float lLens = 0.0f;
    // Eight floats come before the sub-chunks: two points, the roll and the lens.
    if (!d.Point(lCamera.position) || !d.Point(lCamera.target) || !d.F32(lCamera.roll) || !d.F32(lLens))
        return Corrupt();
    // A lens that gives no angle keeps the default one.
    lCamera.fov = lLens > 0.0f && std::isfinite(lLens) ? 2400.0f / lLens : 45.0f;
    bool const lOk = Children(d.Pos(), pCamera.mEnd, pDepth, [&](Chunk const& c) {
        Cursor e = Data(c);
        // Without this chunk both ranges stay at the zero they were initialised with.
        if (c.mId == 0x4720) return (e.F32(lCamera.nearrange) && e.F32(lCamera.farrange)) || Corrupt();
        return true;
    });
    if (!lOk) return false;
    // The local record is complete by now, so the database receives either a whole camera or none.
    camera3ds* lCopy = CopyCamera(lCamera);
    if (!lCopy) return false;
    mDb.mCameras.push_back(lCopy);
    return true;
}

// Changes only the fields whose chunks are present; the rest keep the defaults that Material has
// set.
bool Loader::Map(Chunk const& pMap, int pDepth, bitmap3ds& m) {
    return Children(pMap.mBegin, pMap.mEnd, pDepth, [&](Chunk const& c) {
        Cursor d = Data(c);
        uint16_t v = 0;
        switch (c.mId) {
            case 0x0030:
                if (!d.U16(v)) return Corrupt();
                m.percent = static_cast<int16_t>(v) / 100.0f;
                return true;
            case 0x0031: return d.F32(m.percent) || Corrupt();
            case 0xA300: return d.Text(m.name, sizeof m.name) || Corrupt();
            case 0xA351:
                if (!d.U16(v)) return Corrupt();
                // Looks at two bits: neither set gives 1, the lowest bit gives 3, and 0x10 alone
                // gives 2. With both set the lowest bit decides, so 0x11 gives 3.
                m.tiling = (v & 0x11) == 0 ? 1 : (v & 0x1) ? 3 : 2;
                return true;
            case 0xA354: return d.F32(m.uscale) || Corrupt();
            case 0xA356: return d.F32(m.vscale) || Corrupt();
            case 0xA358: return d.F32(m.uoffset) || Corrupt();
            case 0xA35A: return d.F32(m.voffset) || Corrupt();
            case 0xA35C: return d.F32(m.rotation) || Corrupt();
            default: return true;
        }
    });
}

bool Loader::Material(Chunk const& pMaterial, int pDepth) {
    material3ds m{};
    // The initialiser above made every field zero. These are the ones where zero would be a wrong
    // default, such as a scale that would flatten the map to nothing.
    for (bitmap3ds* lMap : {&m.texture, &m.texture2}) {
        lMap->percent = 1.0f;
        lMap->tiling = 1;
        lMap->uscale = lMap->vscale = 1.0f;
    }
    bool const lOk = Children(pMaterial.mBegin, pMaterial.mEnd, pDepth, [&](Chunk const& c) {
        Cursor d = Data(c);
        switch (c.mId) {
            case 0xA000: return d.Text(m.name, sizeof m.name) || Corrupt();
            case 0xA010: return Colour(c, c.mBegin, pDepth + 1, m.ambient);
            case 0xA020: return Colour(c, c.mBegin, pDepth + 1, m.diffuse);
            case 0xA030: return Colour(c, c.mBegin, pDepth + 1, m.specular);
            // The percentage handlers leave the value alone when the chunk holds no percentage, so
            // it stays zero.
            case 0xA040: return Percent(c, pDepth + 1, m.shininess);
            case 0xA041: return Percent(c, pDepth + 1, m.shinstrength);
            case 0xA050: return Percent(c, pDepth + 1, m.transparency);
            case 0xA084: return Percent(c, pDepth + 1, m.selfillum);
            case 0xA081: m.twosided = 1; return true;
            case 0xA200: return Map(c, pDepth + 1, m.texture);
            case 0xA33A: return Map(c, pDepth + 1, m.texture2);
            default: return true;
        }
    });
    if (!lOk) return false;
    material3ds* lCopy = CopyMaterial(m);
    if (!lCopy) return false;
    mDb.mMaterials.push_back(lCopy);
    return true;
}

bool Loader::Keyframer(Chunk const& pKeys, int pDepth) {
    kfsets3ds& k = mDb.mKfSets;
    return Children(pKeys.mBegin, pKeys.mEnd, pDepth, [&](Chunk const& c) {
        Cursor d = Data(c);
        uint16_t lRevision = 0;
        // The name is read only to get past it, since its length varies and the animation length
        // stands behind it.
        char lFile[FileNameLen3ds];
        uint32_t a = 0, b = 0;
        switch (c.mId) {
            case 0xB00A: return (d.U16(lRevision) && d.Text(lFile, sizeof lFile) && d.U32(k.anim)) || Corrupt();
            case 0xB008:
                if (!d.U32(a) || !d.U32(b)) return Corrupt();
                // Marks that the file names a segment; the begin and end that follow come from the
                // same chunk.
                k.seguse = 1;
                k.segbegin = static_cast<long3ds>(a);
                k.segend = static_cast<long3ds>(b);
                return true;
            case 0xB009: return d.U32(k.curframe) || Corrupt();
            // All six node kinds take the same route, and Node tells them apart by the chunk id.
            case 0xB002:
            case 0xB003:
            case 0xB004:
            case 0xB005:
            case 0xB006:
            case 0xB007: return Node(c, pDepth + 1);
            default: return true;
        }
    });
}

// Reads one track into the arrays of the record that t points into. Memory is made through the
// track's addresses, so the node owns it at once and a failure in the middle is cleaned up with
// the node.
bool Loader::ReadTrack(Chunk const& c, Track const& t) {
    Cursor d = Data(c);
    uint16_t lFlags = 0;
    uint32_t lSkip = 0, n = 0;
    // Two 32-bit words before the key count are stepped over by reading both into the same
    // variable.
    if (!d.U16(lFlags) || !d.U32(lSkip) || !d.U32(lSkip) || !d.U32(n)) return Corrupt();
    // Every key takes its frame and flags at least, plus a fixed-size value.
    size_t const lValueBytes = t.mKind == eMorph ? 1 : t.mKind == eRotation ? 16 : t.mKind == eFloat ? 4
                               : t.mKind == eNone ? 0 : 12;
    // Refuses a count the chunk cannot hold before any memory is taken. Ten position keys need at
    // least 10 times 18, or 180 bytes. The product is formed in 64 bits, so a large count cannot
    // wrap it.
    if (static_cast<uint64_t>(n) * (6 + lValueBytes) > d.Left()) return Corrupt();
    if (!AllocTrack(t, n)) return false;
    keyheader3ds* lKeys = *t.mKeys;
    for (uint32_t i = 0; i < n; ++i) {
        keyheader3ds& k = lKeys[i];
        uint32_t lFrame = 0;
        if (!d.U32(lFrame) || !d.U16(k.rflags)) return Corrupt();
        k.time = static_cast<long3ds>(lFrame);
        float* const lFields[5] = {&k.tension, &k.continuity, &k.bias, &k.easeto, &k.easefrom};
        // Each of the low five bits says that one optional float follows, in the order of lFields.
        // With flags 0x5 the tension and the bias are read, 8 bytes, and the other three stay as
        // allocated.
        for (int b = 0; b < 5; ++b)
            if ((k.rflags & (1u << b)) && !d.F32(*lFields[b])) return Corrupt();
        bool lOk = true;
        switch (t.mKind) {
            case eFloat: lOk = d.F32(static_cast<float*>(t.Values())[i]); break;
            case ePoint: lOk = d.Point(static_cast<point3ds*>(t.Values())[i]); break;
            case eColor: {
                fcolor3ds& v = static_cast<fcolor3ds*>(t.Values())[i];
                lOk = d.F32(v.r) && d.F32(v.g) && d.F32(v.b);
                break;
            }
            case eRotation: {
                kfrotkey3ds& v = static_cast<kfrotkey3ds*>(t.Values())[i];
                lOk = d.F32(v.angle) && d.F32(v.x) && d.F32(v.y) && d.F32(v.z);
                break;
            }
            // A morph key holds a name of varying length, so it was counted above with one byte,
            // the least a terminated text can take.
            case eMorph: lOk = d.Text(static_cast<kfmorphname3ds*>(t.Values())[i].name, NameLen3ds); break;
            case eNone: break;
        }
        // The check before the loop covers only the smallest size of each key. Optional floats and
        // longer names can still run past the end, so every read is tested.
        if (!lOk) return Corrupt();
    }
    return true;
}

bool Loader::Node(Chunk const& pNode, int pDepth) {
    RawNode r;
    r.mKind = pNode.mId;
    // The position in the file serves as the id until a 0xB030 chunk gives another.
    r.mId = static_cast<int64_t>(mNodes.size());
    // The record that takes the tracks of this kind of node.
    bool lMade = true;
    switch (r.mKind) {
        case 0xB002: lMade = (r.mObject = static_cast<kfmesh3ds*>(std::calloc(1, sizeof(kfmesh3ds)))) != nullptr; break;
        case 0xB005: lMade = (r.mOmni = static_cast<kfomni3ds*>(std::calloc(1, sizeof(kfomni3ds)))) != nullptr; break;
        case 0xB007: lMade = (r.mSpot = static_cast<kfspot3ds*>(std::calloc(1, sizeof(kfspot3ds)))) != nullptr; break;
        case 0xB003:
            lMade = (r.mCamera = static_cast<kfcamera3ds*>(std::calloc(1, sizeof(kfcamera3ds)))) != nullptr;
            break;
        // The remaining kinds from Keyframer are the two targets, 0xB004 and 0xB006. They borrow
        // an object record, of which only the position track is used.
        default: lMade = (r.mTarget = static_cast<kfmesh3ds*>(std::calloc(1, sizeof(kfmesh3ds)))) != nullptr; break;
    }
    // Stored before the tracks are read, so the destructor of Loader frees the record on any
    // failure that follows. If the allocation failed, its pointer is null and does no harm.
    mNodes.push_back(r);
    if (!lMade) return Fail(ErrNoMemory3ds, "CreateDatabase3ds: out of memory");
    // The reference stays valid, because nothing is added to mNodes while the children of this
    // node are being read.
    RawNode& n = mNodes.back();
    Track lTracks[kMaxTracks];
    size_t lTrackCount = 0;
    if (n.mObject) lTrackCount = TracksOf(*n.mObject, lTracks);
    if (n.mOmni) lTrackCount = TracksOf(*n.mOmni, lTracks);
    if (n.mSpot) lTrackCount = TracksOf(*n.mSpot, lTracks);
    if (n.mCamera) lTrackCount = TracksOf(*n.mCamera, lTracks);
    if (n.mTarget) lTrackCount = 1;  // position only
    if (n.mTarget) TracksOf(*n.mTarget, lTracks);
    // The track of a chunk id for this kind of node, or -1.
    auto lTrackOf = [&](uint16_t pId) -> int {
        // The numbers returned are places in the array that TracksOf fills, so they must follow
        // its order. For a spotlight the roll is 4; its last track, the target at 5, has no chunk
        // here and is filled by Resolve from the target node.
        switch (n.mKind) {
            case 0xB002: return pId == 0xB020 ? 0 : pId == 0xB021 ? 1 : pId == 0xB022 ? 2 : pId == 0xB026 ? 3
                                : pId == 0xB029 ? 4 : -1;
            case 0xB005: return pId == 0xB020 ? 0 : pId == 0xB025 ? 1 : -1;
            case 0xB007: return pId == 0xB020 ? 0 : pId == 0xB025 ? 1 : pId == 0xB027 ? 2 : pId == 0xB028 ? 3
                                : pId == 0xB024 ? 4 : -1;
            case 0xB003: return pId == 0xB020 ? 0 : pId == 0xB023 ? 1 : pId == 0xB024 ? 2 : -1;
            default: return pId == 0xB020 ? 0 : -1;
        }
    };
    (void)lTrackCount;
    return Children(pNode.mBegin, pNode.mEnd, pDepth, [&](Chunk const& c) {
        Cursor d = Data(c);
        uint16_t lFlags = 0;
        switch (c.mId) {
            case 0xB030: {
                uint16_t lId = 0;
                if (!d.U16(lId)) return Corrupt();
                n.mId = lId;
                return true;
            }
            // Two flag words lie between the name and the parent. They are read into the same
            // variable to get past them.
            case 0xB010: return (d.Text(n.mName, sizeof n.mName) && d.U16(lFlags) && d.U16(lFlags) && d.U16(n.mParent)) ||
                                Corrupt();
            case 0xB011: return d.Text(n.mInstance, sizeof n.mInstance) || Corrupt();
            case 0xB013: return d.Point(n.mPivot) || Corrupt();
            case 0xB014: return (d.Point(n.mMin) && d.Point(n.mMax)) || Corrupt();
            default: {
                int const t = lTrackOf(c.mId);
                // A chunk that is no track of this kind of node is skipped and counts as success.
                return t < 0 || ReadTrack(c, lTracks[t]);
            }
        }
    });
}

// Parents by id: an id no node has, the node itself, or a link closing a
// cycle means no parent. Then the records, by kind, in file order.
bool Loader::Resolve() {
    // emplace keeps the first entry, so when several nodes share an id, the first in the file
    // becomes the parent.
    std::unordered_map<int64_t, int> lById;
    for (size_t i = 0; i < mNodes.size(); ++i) lById.emplace(mNodes[i].mId, static_cast<int>(i));
    for (size_t i = 0; i < mNodes.size(); ++i) {
        RawNode& n = mNodes[i];
        if (n.mParent == NoParent3ds) continue;
        auto lIt = lById.find(n.mParent);
        if (lIt != lById.end() && lIt->second != static_cast<int>(i)) n.mParentAt = lIt->second;
    }
    // 0 not seen, 1 on the chain being walked, 2 done.
    std::vector<uint8_t> lState(mNodes.size(), 0);
    std::vector<int> lChain;
    // Follows the parents upward from each node that was not seen yet. Each node is walked once,
    // so the work grows with the number of nodes and not with the depth of the chains.
    for (size_t i = 0; i < mNodes.size(); ++i) {
        lChain.clear();
        int lAt = static_cast<int>(i);
        while (lAt >= 0 && lState[static_cast<size_t>(lAt)] == 0) {
            lState[static_cast<size_t>(lAt)] = 1;
            lChain.push_back(lAt);
            int const lNext = mNodes[static_cast<size_t>(lAt)].mParentAt;
            // Meeting a node of the current chain again means a circle. With 0 under 1, 1 under 2
            // and 2 under 0, the walk from 0 reaches 2, whose link back is cut, so 2 becomes the
            // root of the other two.
            if (lNext >= 0 && lState[static_cast<size_t>(lNext)] == 1) {
                mNodes[static_cast<size_t>(lAt)].mParentAt = -1;  // closes a cycle
                break;
            }
            lAt = lNext;
        }
        // A finished node leads to a root without a circle, so a later walk that meets it can stop
        // there.
        for (int c : lChain) lState[static_cast<size_t>(c)] = 2;
    }
    // An object parent with an instance name is written as both joined by a dot, so "arm" with
    // "left" gives "arm.left". The other kinds use the name alone, and a node without a parent
    // gets an empty text.
    auto lParentName = [&](RawNode const& n, char* pOut, size_t pSize) {
        pOut[0] = '\0';
        if (n.mParentAt < 0) return;
        RawNode const& p = mNodes[static_cast<size_t>(n.mParentAt)];
        if (p.mKind == 0xB002 && p.mInstance[0]) {
            std::string lName = std::string(p.mName) + "." + p.mInstance;
            CopyName(pOut, pSize, lName.c_str());
        } else {
            CopyName(pOut, pSize, p.mName);
        }
    };
    // Targets go to the first light or camera node of their name still without one.
    std::unordered_map<std::string, std::vector<int>> lWaiting[2];
    // Lists the spotlight nodes in the first map and the camera nodes in the second, by name and
    // in file order, so equal names are served in the order they appear.
    for (size_t i = 0; i < mNodes.size(); ++i) {
        RawNode const& n = mNodes[i];
        if (n.mKind == 0xB007) lWaiting[0][n.mName].push_back(static_cast<int>(i));
        if (n.mKind == 0xB003) lWaiting[1][n.mName].push_back(static_cast<int>(i));
    }
    std::vector<size_t> lNextWaiting(mNodes.size(), 0);
    for (size_t i = 0; i < mNodes.size(); ++i) {
        RawNode& t = mNodes[i];
        if (t.mKind != 0xB006 && t.mKind != 0xB004) continue;
        auto& lMap = lWaiting[t.mKind == 0xB006 ? 0 : 1];
        auto lIt = lMap.find(t.mName);
        if (lIt == lMap.end()) continue;
        // Each list keeps its counter at the position of its first node, which no other list
        // shares. Of two cameras named the same, the first target goes to the first and the second
        // target to the second.
        size_t& lNext = lNextWaiting[static_cast<size_t>(lIt->second.front())];
        // Targets beyond the number of nodes with their name are left out, and the Loader frees
        // them.
        if (lNext >= lIt->second.size()) continue;
        RawNode& o = mNodes[static_cast<size_t>(lIt->second[lNext++])];
        // One of the two pointers is set, since the maps hold only spotlight and camera nodes, and
        // these are handed to the database only in the loop further down.
        char* lTParent = o.mSpot ? o.mSpot->tparent : o.mCamera->tparent;
        lParentName(t, lTParent, ParentNameLen3ds);
        Track lFrom[kMaxTracks], lTo[kMaxTracks];
        TracksOf(*t.mTarget, lFrom);
        size_t const lCount = o.mSpot ? TracksOf(*o.mSpot, lTo) : TracksOf(*o.mCamera, lTo);
        Track const& d = lTo[lCount - 1];  // the target track is the last
        // Releases whatever the target track held before its pointers are overwritten by those of
        // the target node.
        FreeTrack(d);
        *d.mCount = *lFrom[0].mCount;
        *d.mKeys = *lFrom[0].mKeys;
        d.SetValues(lFrom[0].Values());
        *lFrom[0].mCount = 0;
        *lFrom[0].mKeys = nullptr;
        // With count, keys and values cleared in the source, the arrays have a single owner, and
        // freeing the target node later does not free them as well.
        lFrom[0].SetValues(nullptr);
    }
    // Hands the records over in file order. Parent names are built from the raw nodes, which stay
    // in place, so it does not matter whether the parent was handed over before its child.
    for (RawNode& n : mNodes) {
        if (n.mObject) {
            kfmesh3ds& r = *n.mObject;
            CopyName(r.name, sizeof r.name, n.mName);
            CopyName(r.instance, sizeof r.instance, n.mInstance);
            lParentName(n, r.parent, sizeof r.parent);
            r.pivot = n.mPivot;
            r.boundmin = n.mMin;
            r.boundmax = n.mMax;
            mDb.mObjectNodes.push_back(n.mObject);
            // Cleared only after the push has succeeded: if the push throws, the node still owns
            // the record and the destructor frees it.
            n.mObject = nullptr;
        } else if (n.mOmni) {
            CopyName(n.mOmni->name, sizeof n.mOmni->name, n.mName);
            lParentName(n, n.mOmni->parent, sizeof n.mOmni->parent);
            mDb.mOmniNodes.push_back(n.mOmni);
            n.mOmni = nullptr;
        } else if (n.mSpot) {
            CopyName(n.mSpot->name, sizeof n.mSpot->name, n.mName);
            lParentName(n, n.mSpot->parent, sizeof n.mSpot->parent);
            mDb.mSpotNodes.push_back(n.mSpot);
            n.mSpot = nullptr;
        } else if (n.mCamera) {
            CopyName(n.mCamera->name, sizeof n.mCamera->name, n.mName);
            lParentName(n, n.mCamera->parent, sizeof n.mCamera->parent);
            mDb.mCameraNodes.push_back(n.mCamera);
            n.mCamera = nullptr;
        }
    }
    return true;
}

}  // namespace

// The only way into the parser from outside. The target is emptied first, so nothing from an
// earlier load mixes with the new records.
bool LoadDatabase(uint8_t const* pBytes, size_t pSize, database3ds& pDb) {
    pDb.Clear();
    try {
        Loader lLoader(pBytes, pSize, pDb);
        // The Loader is destroyed on leaving this block, also when an exception passes through,
        // and takes the nodes it still owns with it.
        if (lLoader.Run()) return true;
    } catch (...) {
        // Vectors, maps and strings throw when memory runs out; this turns the exception into the
        // same kind of error the direct allocations report.
        SetError(ErrNoMemory3ds, "CreateDatabase3ds: out of memory");
    }
    // Removes the records that had already gone into the database before the failure, so the
    // caller does not see half a file.
    pDb.Clear();
    return false;
}

}  // namespace ftk3ds
