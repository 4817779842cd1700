// Writing: the database as chunks, every value little-endian, every length
// patched in once its chunk is complete; key-frame parents resolved by name
// through a hash once every node has its id.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "ftk3dsinternal.h"

namespace ftk3ds {

namespace {

// Bytes go straight into a buffer sized up front from the records and grown
// geometrically past that.
class Writer {
public:
    // Reserves at least 256 bytes and throws std::bad_alloc when that fails, which
    // SerializeDatabase catches. The buffer stays the caller's, and its size is not set until
    // Finish.
    Writer(Bytes& pOut, size_t pExpected) : mOut(pOut) {
        if (!mOut.Reserve(pExpected < 256 ? 256 : pExpected)) throw std::bad_alloc();
    }
    // Trims the buffer to the bytes written.
    void Finish() { mOut.SetSize(mLen); }
    // pCount bytes to fill, the write position moved past them.
    uint8_t* Room(size_t pCount) {
        // The capacity is at least mLen at all times, so the subtraction cannot wrap. A pointer
        // from Room holds only until a later Room call, since Grow may move the buffer.
        if (mOut.Capacity() - mLen < pCount) Grow(pCount);
        uint8_t* const p = mOut.Data() + mLen;
        mLen += pCount;
        return p;
    }
    // Shifts put the low byte first on any host, so 0x4130 becomes 30 41. Returning the next free
    // position lets calls nest, the innermost being written first.
    static uint8_t* Put16(uint8_t* p, uint16_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        return p + 2;
    }
    static uint8_t* Put32(uint8_t* p, uint32_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
        return p + 4;
    }
    // Copies the bit pattern, so NaN and negative zero go out as they are; 1.0f is 0x3F800000 and
    // is written 00 00 80 3F.
    static uint8_t* PutF32(uint8_t* p, float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return Put32(p, u);
    }
    static uint8_t* PutPoint(uint8_t* p, point3ds const& v) { return PutF32(PutF32(PutF32(p, v.x), v.y), v.z); }
    // Gives back the unused end of the last Room.
    void Unreserve(size_t pCount) { mLen -= pCount; }
    void U8(uint8_t v) { *Room(1) = v; }
    void U16(uint16_t v) { Put16(Room(2), v); }
    void U32(uint32_t v) { Put32(Room(4), v); }
    void F32(float f) { PutF32(Room(4), f); }
    void Point(point3ds const& p) { F32(p.x), F32(p.y), F32(p.z); }
    void Colour(fcolor3ds const& c) { F32(c.r), F32(c.g), F32(c.b); }
    // Reads at most pSize - 1 characters and ends them with a zero itself, so a field filled to
    // its last byte is still terminated: ten non-zero characters in a ten-byte field come out as
    // nine and the zero.
    void Text(char const* p, size_t pSize) {
        size_t n = 0;
        while (n + 1 < pSize && p[n]) ++n;
        uint8_t* const lTo = Room(n + 1);
        if (n) std::memcpy(lTo, p, n);
        lTo[n] = 0;
    }
    // Writes the id and a zero length for End to patch. It returns an offset and not a pointer,
    // because the buffer may move before the chunk is closed.
    size_t Begin(uint16_t pId) {
        size_t const lAt = mLen;
        Put32(Put16(Room(6), pId), 0);
        return lAt;
    }
    // The chunk's length; false when it is past 2^32 bytes.
    bool End(size_t pAt) {
        // The length counts the six header bytes and everything nested inside, so inner chunks
        // must be closed, and nothing more appended to them, before the outer one ends.
        uint64_t const lLength = mLen - pAt;
        if (lLength > 0xFFFFFFFFull) {
            // The flag stays set once raised. Callers here ignore the result of End and rely on
            // the single TooLarge check once the main chunk is closed.
            mTooLarge = true;
            return false;
        }
        // Skips the two id bytes to reach the length field.
        Put32(mOut.Data() + pAt + 2, static_cast<uint32_t>(lLength));
        return true;
    }
    void Empty(uint16_t pId) { End(Begin(pId)); }
    void FloatChunk(uint16_t pId, float v) {
        size_t const c = Begin(pId);
        F32(v);
        End(c);
    }
    // The colour sits in a chunk of its own within the outer one: 6 + 6 + 12 = 24 bytes.
    void ColourChunk(uint16_t pId, fcolor3ds const& v) {
        size_t const c = Begin(pId);
        size_t const s = Begin(0x0010);
        Colour(v);
        End(s);
        End(c);
    }
    // Whole percents for every reader, then the exact float.
    void PercentChunk(uint16_t pId, float v) {
        size_t const c = Begin(pId);
        WholePercent(v);
        size_t const s = Begin(0x0031);
        F32(v);
        End(s);
        End(c);
    }
    void WholePercent(float v) {
        size_t const s = Begin(0x0030);
        // The clamp keeps the scaled value within int16_t, as 327 * 100 = 32700 is below 32767.
        // NaN and infinities become 0 before lround sees them. A v of 0.25 is written as 25, and
        // -0.5 as -50 in two's complement.
        float const lClamped = std::isfinite(v) ? std::fmax(-327.0f, std::fmin(327.0f, v)) : 0.0f;
        U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(lClamped * 100.0f))));
        End(s);
    }
    bool TooLarge() const { return mTooLarge; }

private:
    // Doubles the capacity, or takes exactly what is needed when doubling falls short: with 256
    // bytes of capacity, 250 written and 600 asked for, 512 is too little and 850 is reserved.
    void Grow(size_t pCount) {
        size_t const lMax = SIZE_MAX / 2;
        // Compared by subtraction so that mLen + pCount below cannot overflow.
        if (pCount > lMax - mLen) throw std::bad_alloc();
        size_t const lHave = mOut.Capacity();
        size_t lWant = lHave <= lMax / 2 ? lHave * 2 : lMax;
        if (lWant < mLen + pCount) lWant = mLen + pCount;
        if (!mOut.Reserve(lWant)) throw std::bad_alloc();
    }
    Bytes& mOut;
    // Bytes written so far. Until Finish this, and not the size of mOut, marks the end of the
    // data.
    size_t mLen = 0;
    bool mTooLarge = false;
};

// Writes one object chunk holding the name and the mesh chunk. vertexarray and facearray must hold
// as many entries as their counts say; with a count of zero they are not read and the chunk
// carries just the count.
void Mesh(Writer& w, mesh3ds const& m) {
    size_t const o = w.Begin(0x4000);
    w.Text(m.name, sizeof m.name);
    size_t const t = w.Begin(0x4100);
    size_t c = w.Begin(0x4110);
    w.U16(m.nvertices);
    // One reservation covers the whole array, so p stays valid through the loop, which must make
    // no other Room call. Twelve bytes are three floats.
    uint8_t* p = w.Room(size_t{12} * m.nvertices);
    for (ushort3ds i = 0; i < m.nvertices; ++i) p = Writer::PutPoint(p, m.vertexarray[i]);
    w.End(c);
    // Texture coordinates need both a count and an array; otherwise the chunk is left out
    // altogether.
    if (m.ntextverts && m.textarray) {
        c = w.Begin(0x4140);
        w.U16(m.ntextverts);
        p = w.Room(size_t{8} * m.ntextverts);
        for (ushort3ds i = 0; i < m.ntextverts; ++i) p = Writer::PutF32(Writer::PutF32(p, m.textarray[i].u), m.textarray[i].v);
        w.End(c);
    }
    c = w.Begin(0x4160);
    for (float f : m.locmatrix) w.F32(f);
    w.End(c);
    // This chunk stays open past the face array, because the material groups and smoothing values
    // below are nested in it. Each face takes eight bytes, three vertex indices and the flag.
    c = w.Begin(0x4120);
    w.U16(m.nfaces);
    p = w.Room(size_t{8} * m.nfaces);
    for (ushort3ds i = 0; i < m.nfaces; ++i) {
        face3ds const& f = m.facearray[i];
        p = Writer::Put16(Writer::Put16(Writer::Put16(Writer::Put16(p, f.v1), f.v2), f.v3), f.flag);
    }
    // A null matarray ends the loop at once, whatever nmats says.
    for (ushort3ds g = 0; m.matarray && g < m.nmats; ++g) {
        objmat3ds const& lGroup = m.matarray[g];
        size_t const s = w.Begin(0x4130);
        w.Text(lGroup.name, sizeof lGroup.name);
        w.U16(lGroup.nfaces);
        p = w.Room(size_t{2} * lGroup.nfaces);
        for (ushort3ds i = 0; i < lGroup.nfaces; ++i) p = Writer::Put16(p, lGroup.faceindex[i]);
        w.End(s);
    }
    // There is one 32-bit value per face and no count of its own; its length follows from nfaces.
    if (m.smootharray && m.nfaces) {
        size_t const s = w.Begin(0x4150);
        p = w.Room(size_t{4} * m.nfaces);
        for (ushort3ds i = 0; i < m.nfaces; ++i) p = Writer::Put32(p, m.smootharray[i]);
        w.End(s);
    }
    w.End(c);
    w.End(t);
    // Written after the mesh chunk is closed, so it belongs to the object chunk around it.
    if (m.usefastdisplay) w.Empty(0x4014);
    w.End(o);
}

// Serves omni and spot lights alike: a non-null l.spot adds the nested spot chunk, and without it
// the light ends after its multiplier.
void LightChunk(Writer& w, light3ds const& l) {
    size_t const o = w.Begin(0x4000);
    w.Text(l.name, sizeof l.name);
    size_t const c = w.Begin(0x4600);
    w.Point(l.pos);
    size_t const s = w.Begin(0x0010);
    w.Colour(l.color);
    w.End(s);
    if (l.dloff) w.Empty(0x4620);
    w.FloatChunk(0x465B, l.multiplier);
    if (l.spot) {
        size_t const p = w.Begin(0x4610);
        w.Point(l.spot->target);
        w.F32(l.spot->hotspot);
        w.F32(l.spot->falloff);
        // A roll of zero is expressed by leaving the chunk out.
        if (l.spot->roll != 0.0f) w.FloatChunk(0x4656, l.spot->roll);
        if (l.spot->projector) {
            size_t const j = w.Begin(0x4653);
            w.Text(l.spot->projectorname, sizeof l.spot->projectorname);
            w.End(j);
        }
        w.End(p);
    }
    w.End(c);
    w.End(o);
}

// A fov of 48 is stored as 2400 / 48 = 50. A fov that is zero, negative, NaN or infinite is stored
// as if it were 45, about 53.33, which also avoids a division by zero.
void CameraChunk(Writer& w, camera3ds const& k) {
    size_t const o = w.Begin(0x4000);
    w.Text(k.name, sizeof k.name);
    size_t const c = w.Begin(0x4700);
    w.Point(k.position);
    w.Point(k.target);
    w.F32(k.roll);
    // The file keeps the lens: fov = 2400 / lens.
    w.F32(k.fov > 0.0f && std::isfinite(k.fov) ? 2400.0f / k.fov : 2400.0f / 45.0f);
    size_t const r = w.Begin(0x4720);
    w.F32(k.nearrange);
    w.F32(k.farrange);
    w.End(r);
    w.End(c);
    w.End(o);
}

// The percentage goes straight into the map chunk as two subchunks, without the wrapper
// PercentChunk would add.
void MapChunk(Writer& w, uint16_t pId, bitmap3ds const& m) {
    size_t const c = w.Begin(pId);
    w.WholePercent(m.percent);
    size_t s = w.Begin(0x0031);
    w.F32(m.percent);
    w.End(s);
    s = w.Begin(0xA300);
    w.Text(m.name, sizeof m.name);
    w.End(s);
    s = w.Begin(0xA351);
    // Tiling 2 gives 0x10 and 3 gives 0x1; other values give no flag.
    w.U16(m.tiling == 2 ? 0x10 : m.tiling == 3 ? 0x1 : 0);
    w.End(s);
    w.FloatChunk(0xA354, m.uscale);
    w.FloatChunk(0xA356, m.vscale);
    w.FloatChunk(0xA358, m.uoffset);
    w.FloatChunk(0xA35A, m.voffset);
    w.FloatChunk(0xA35C, m.rotation);
    w.End(c);
}

void MaterialChunk(Writer& w, material3ds const& m) {
    size_t const c = w.Begin(0xAFFF);
    size_t const n = w.Begin(0xA000);
    w.Text(m.name, sizeof m.name);
    w.End(n);
    w.ColourChunk(0xA010, m.ambient);
    w.ColourChunk(0xA020, m.diffuse);
    w.ColourChunk(0xA030, m.specular);
    w.PercentChunk(0xA040, m.shininess);
    w.PercentChunk(0xA041, m.shinstrength);
    w.PercentChunk(0xA050, m.transparency);
    w.PercentChunk(0xA084, m.selfillum);
    if (m.twosided) w.Empty(0xA081);
    // A map counts as present when its name is not empty; with an empty name its scales, offsets
    // and percentage are dropped too.
    if (m.texture.name[0]) MapChunk(w, 0xA200, m.texture);
    if (m.texture2.name[0]) MapChunk(w, 0xA33A, m.texture2);
    w.End(c);
}

// The bytes of a key past its header: the value, a morph name at most.
size_t KeyValueBytes(ValueKind pKind) {
    // An upper bound, used by TrackChunk to reserve room and by ExpectedBytes to estimate. Just
    // the morph name can come out shorter.
    switch (pKind) {
        case eFloat: return 4;
        case ePoint:
        case eColor: return 12;
        case eRotation: return 16;
        case eMorph: return NameLen3ds;
        case eNone: break;
    }
    return 0;
}

void TrackChunk(Writer& w, uint16_t pId, Track const& t) {
    size_t const c = w.Begin(pId);
    // A null key array counts as no keys whatever mCount says, so the loop below never touches the
    // keys or values.
    ulong3ds const n = *t.mKeys ? *t.mCount : 0;
    // Fourteen bytes: a 16-bit zero, two 32-bit zeros and the 32-bit key count.
    uint8_t* p = w.Room(14);
    p = Writer::Put32(Writer::Put32(Writer::Put32(Writer::Put16(p, 0), 0), 0), n);
    void const* v = t.Values();
    // Frame, flags, up to five spline fields, the value.
    size_t const lMostPerKey = 4 + 2 + 20 + KeyValueBytes(t.mKind);
    for (ulong3ds i = 0; i < n; ++i) {
        keyheader3ds const& k = (*t.mKeys)[i];
        // Bit b says that lFields[b] follows, so bits outside the five are masked off to keep the
        // flags in step with the data. With rflags 0x05 only tension and bias are written.
        uint16_t const lFlags = k.rflags & 0x1F;
        // Reserves the largest possible key and gives back the rest at the end of the pass. A
        // point key without spline fields takes 18 of 38 bytes, so 20 are returned.
        uint8_t* const lStart = w.Room(lMostPerKey);
        p = Writer::Put16(Writer::Put32(lStart, static_cast<uint32_t>(k.time)), lFlags);
        // The order must match the flag bits, tension being bit 0 and easefrom bit 4.
        float const lFields[5] = {k.tension, k.continuity, k.bias, k.easeto, k.easefrom};
        for (int b = 0; b < 5; ++b)
            if (lFlags & (1u << b)) p = Writer::PutF32(p, lFields[b]);
        // The casts trust mKind to name the real element type behind v.
        switch (t.mKind) {
            case eFloat: p = Writer::PutF32(p, static_cast<float const*>(v)[i]); break;
            case ePoint: p = Writer::PutPoint(p, static_cast<point3ds const*>(v)[i]); break;
            case eColor: {
                fcolor3ds const& r = static_cast<fcolor3ds const*>(v)[i];
                p = Writer::PutF32(Writer::PutF32(Writer::PutF32(p, r.r), r.g), r.b);
                break;
            }
            case eRotation: {
                kfrotkey3ds const& r = static_cast<kfrotkey3ds const*>(v)[i];
                p = Writer::PutF32(Writer::PutF32(Writer::PutF32(Writer::PutF32(p, r.angle), r.x), r.y), r.z);
                break;
            }
            // Copies the name by hand, cut and terminated as in Text, because Text would append
            // after the room already reserved for this key.
            case eMorph: {
                char const* lName = static_cast<kfmorphname3ds const*>(v)[i].name;
                size_t lLength = 0;
                while (lLength + 1 < NameLen3ds && lName[lLength]) ++lLength;
                if (lLength) std::memcpy(p, lName, lLength);
                p[lLength] = 0;
                p += lLength + 1;
                break;
            }
            case eNone: break;
        }
        // Works only because no other Room call was made since lStart.
        w.Unreserve(lMostPerKey - static_cast<size_t>(p - lStart));
    }
    w.End(c);
}

// pName must be terminated or have NameLen3ds readable bytes. pParent is a node id, or NoParent3ds
// for a node without a parent.
void NodeHeader(Writer& w, uint16_t pId, char const* pName, uint16_t pParent) {
    size_t c = w.Begin(0xB030);
    w.U16(pId);
    w.End(c);
    c = w.Begin(0xB010);
    w.Text(pName, NameLen3ds);
    w.U16(0);
    w.U16(0);
    w.U16(pParent);
    w.End(c);
}

// The name a node is known by to its children.
std::string KeyName(kfmesh3ds const& n) {
    std::string lName(n.name, strnlen(n.name, sizeof n.name));
    // Joins name and instance with a dot, so Box with instance 01 is found as Box.01; instances
    // sharing a name can then be told apart as parents.
    if (n.instance[0]) lName += "." + std::string(n.instance, strnlen(n.instance, sizeof n.instance));
    return lName;
}

template <class T>
std::string PlainName(T const& n) {
    return std::string(n.name, strnlen(n.name, sizeof n.name));
}

// Gives ids to all nodes before any is written, so a child may name a parent that comes later in
// the file. The numbering must match the order in which Keyframer counts up its own ids.
class Nodes {
public:
    explicit Nodes(database3ds const& db) {
        // Ids in writing order: objects, cameras (each then its target),
        // omni lights, spot lights (each then its target).
        uint32_t lId = 0;
        // With two objects, a camera, an omni and a spot light, the objects get 0 and 1, the
        // camera 2 and its target 3, the omni 4, the spot 5 and its target 6, making a count of 7.
        for (kfmesh3ds const* n : db.mObjectNodes) Name(KeyName(*n), lId++);
        for (kfcamera3ds const* n : db.mCameraNodes) {
            // The target's id is skipped over but not entered, so a target cannot be looked up as
            // a parent.
            Name(PlainName(*n), lId);
            lId += 2;
        }
        for (kfomni3ds const* n : db.mOmniNodes) Name(PlainName(*n), lId++);
        for (kfspot3ds const* n : db.mSpotNodes) {
            Name(PlainName(*n), lId);
            lId += 2;
        }
        mCount = lId;
    }
    // Keeps every id below the value that means no parent, which also makes the narrowing to 16
    // bits in Parent lossless.
    bool Fits() const { return mCount < NoParent3ds; }
    // A null, empty or unknown name gives NoParent3ds, so an unresolved parent leaves the node at
    // the top level and raises no error.
    uint16_t Parent(char const* pName) const {
        if (!pName || !pName[0]) return NoParent3ds;
        auto lIt = mIds.find(std::string(pName, strnlen(pName, ParentNameLen3ds)));
        return lIt == mIds.end() ? NoParent3ds : static_cast<uint16_t>(lIt->second);
    }

private:
    void Name(std::string const& pName, uint32_t pId) { mIds.emplace(pName, pId); }  // the first of a name
    std::unordered_map<std::string, uint32_t> mIds;
    uint32_t mCount = 0;
};

// Pairs the chunk ids with the tracks by position, so pIds must follow the order in which TracksOf
// fills t. pSkipLast holds back the trailing track that TargetNode writes.
template <class T>
void Tracks(Writer& w, T& pNode, std::initializer_list<uint16_t> pIds, size_t pSkipLast) {
    Track t[kMaxTracks];
    size_t const n = TracksOf(pNode, t) - pSkipLast;
    size_t i = 0;
    for (uint16_t lId : pIds) {
        if (i >= n) break;
        // Optional tracks are written only with keys.
        if (lId == 0xB026 || lId == 0xB029) {
            if (*t[i].mCount) TrackChunk(w, lId, t[i]);
        } else {
            // Other tracks are written even when they have no keys, with a count of zero.
            TrackChunk(w, lId, t[i]);
        }
        // Advances also past an optional track that was left out, otherwise the following ids
        // would meet the wrong tracks.
        ++i;
    }
}

// Writes the target as a node of its own, under the same name as its camera or light but with the
// parent from tparent. Its position is the last track TracksOf reports.
template <class T>
void TargetNode(Writer& w, uint16_t pKind, uint16_t pId, T& pNode, Nodes const& pNodes) {
    size_t const c = w.Begin(pKind);
    NodeHeader(w, pId, pNode.name, pNodes.Parent(pNode.tparent));
    Track t[kMaxTracks];
    size_t const n = TracksOf(pNode, t);
    TrackChunk(w, 0xB020, t[n - 1]);
    w.End(c);
}

void Keyframer(Writer& w, database3ds const& db) {
    size_t const k = w.Begin(0xB000);
    size_t c = w.Begin(0xB00A);
    w.U16(5);
    w.Text("", 1);
    w.U32(db.mKfSets.anim);
    w.End(c);
    c = w.Begin(0xB008);
    // Without an active segment the range runs from 0 to the full animation length.
    w.U32(static_cast<uint32_t>(db.mKfSets.seguse ? db.mKfSets.segbegin : 0));
    w.U32(static_cast<uint32_t>(db.mKfSets.seguse ? db.mKfSets.segend : static_cast<long3ds>(db.mKfSets.anim)));
    w.End(c);
    c = w.Begin(0xB009);
    w.U32(db.mKfSets.curframe);
    w.End(c);
    Nodes const lNodes(db);
    // Counts in the same order as the constructor of Nodes; changing one loop order without the
    // other would point parents at the wrong nodes.
    uint16_t lId = 0;
    for (kfmesh3ds* n : db.mObjectNodes) {
        c = w.Begin(0xB002);
        // The header carries the bare name; the instance goes into its own chunk below, while
        // parent lookup uses the two joined.
        NodeHeader(w, lId++, n->name, lNodes.Parent(n->parent));
        if (n->instance[0]) {
            size_t const s = w.Begin(0xB011);
            w.Text(n->instance, sizeof n->instance);
            w.End(s);
        }
        size_t s = w.Begin(0xB013);
        w.Point(n->pivot);
        w.End(s);
        s = w.Begin(0xB014);
        w.Point(n->boundmin);
        w.Point(n->boundmax);
        w.End(s);
        Tracks(w, *n, {0xB020, 0xB021, 0xB022, 0xB026, 0xB029}, 0);
        w.End(c);
    }
    for (kfcamera3ds* n : db.mCameraNodes) {
        c = w.Begin(0xB003);
        NodeHeader(w, lId++, n->name, lNodes.Parent(n->parent));
        Tracks(w, *n, {0xB020, 0xB023, 0xB024}, 1);
        w.End(c);
        // The target takes the id right after its camera, the one Nodes left free.
        TargetNode(w, 0xB004, lId++, *n, lNodes);
    }
    for (kfomni3ds* n : db.mOmniNodes) {
        c = w.Begin(0xB005);
        NodeHeader(w, lId++, n->name, lNodes.Parent(n->parent));
        Tracks(w, *n, {0xB020, 0xB025}, 0);
        w.End(c);
    }
    for (kfspot3ds* n : db.mSpotNodes) {
        c = w.Begin(0xB007);
        NodeHeader(w, lId++, n->name, lNodes.Parent(n->parent));
        // The final track is held back here and written by TargetNode below.
        Tracks(w, *n, {0xB020, 0xB025, 0xB027, 0xB028, 0xB024}, 1);
        w.End(c);
        TargetNode(w, 0xB006, lId++, *n, lNodes);
    }
    w.End(k);
}

// The file's size, near enough that the buffer is sized once: the arrays of
// meshes and tracks, and a fixed share for every other record.
size_t ExpectedBytes(database3ds const& db) {
    // A wrong estimate costs memory or another growth of the buffer, never a wrong file.
    uint64_t n = 4096 + 256 * (db.mMaterials.size() + db.mOmnis.size() + db.mSpots.size() + db.mCameras.size());
    for (mesh3ds const* m : db.mMeshes) {
        // Twelve bytes a face are eight for indices and flag plus four for smoothing, counted even
        // where there is no smoothing array.
        n += 128 + uint64_t{12} * m->nvertices + uint64_t{8} * m->ntextverts + uint64_t{12} * m->nfaces;
        for (ushort3ds g = 0; m->matarray && g < m->nmats; ++g) n += 32 + uint64_t{2} * m->matarray[g].nfaces;
    }
    // Counts frame, flags and value for each key but no spline fields, so tracks using many of
    // them may outgrow the estimate.
    auto lTracks = [&n](auto const& pNodes) {
        for (auto* lNode : pNodes) {
            Track t[kMaxTracks];
            size_t const lCount = TracksOf(*lNode, t);
            n += 256;
            for (size_t i = 0; i < lCount; ++i)
                if (*t[i].mKeys) n += 20 + uint64_t{*t[i].mCount} * (6 + KeyValueBytes(t[i].mKind));
        }
    };
    lTracks(db.mObjectNodes);
    lTracks(db.mCameraNodes);
    lTracks(db.mOmniNodes);
    lTracks(db.mSpotNodes);
    // Never more up front than a 32-bit build can address; the buffer grows past it.
    return static_cast<size_t>(n < (SIZE_MAX >> 2) ? n : (SIZE_MAX >> 2));
}

}  // namespace

// Returns true with the complete file in pOut; where it returns false, pOut has been cleared and
// the error set.
bool SerializeDatabase(database3ds const& db, Bytes& pOut) {
    pOut.Clear();
    // Checked before anything is written, because Keyframer counts ids in 16 bits and would wrap.
    if (!Nodes(db).Fits()) {
        SetError(ErrCountTooLarge3ds, "WriteDatabase3ds: more key-frame nodes than 16-bit ids");
        return false;
    }
    try {
        Writer w(pOut, ExpectedBytes(db));
        size_t const m = w.Begin(0x4D4D);
        size_t c = w.Begin(0x0002);
        w.U32(3);
        w.End(c);
        // Holds materials, scene settings, meshes, lights and cameras. It is closed before
        // Keyframer runs, so the key-frame chunk is its sibling within the main chunk.
        size_t const e = w.Begin(0x3D3D);
        c = w.Begin(0x3D3E);
        w.U32(3);
        w.End(c);
        for (material3ds const* p : db.mMaterials) MaterialChunk(w, *p);
        meshset3ds const& s = db.mMeshSet;
        w.FloatChunk(0x0100, s.masterscale);
        w.FloatChunk(0x1400, s.shadowbias);
        c = w.Begin(0x1420);
        w.U16(s.shadowsize);
        w.End(c);
        w.FloatChunk(0x1450, s.shadowfilter);
        w.FloatChunk(0x1460, s.raytracebias);
        w.ColourChunk(0x2100, s.ambientlight);
        w.ColourChunk(0x1200, db.mBackground.solid);
        if (db.mBackground.usesolid) w.Empty(0x1201);
        for (mesh3ds const* p : db.mMeshes) Mesh(w, *p);
        for (light3ds const* p : db.mOmnis) LightChunk(w, *p);
        for (light3ds const* p : db.mSpots) LightChunk(w, *p);
        for (camera3ds const* p : db.mCameras) CameraChunk(w, *p);
        w.End(e);
        Keyframer(w, db);
        w.End(m);
        if (w.TooLarge()) {  // the main chunk spans the file
            pOut.Clear();
            SetError(ErrTooLarge3ds, "WriteDatabase3ds: the database is past 2^32 bytes");
            return false;
        }
        // Gives pOut its final size, so it must come after the last write.
        w.Finish();
    } catch (...) {
        // Discards a partly written file; whatever was thrown inside the try block is reported as
        // lack of memory.
        pOut.Clear();
        SetError(ErrNoMemory3ds, "WriteDatabase3ds: out of memory");
        return false;
    }
    return true;
}

}  // namespace ftk3ds
