/*
 * Walks the chunks of a 3DS file to gather the names of its meshes, cameras, lights, texture maps
 * and key-frame nodes, which the toolkit's fixed fields would cut short. Scan opens the file and
 * goes down the chunk tree through KChunkFile, filling the lists in file order and keeping the
 * key-frame nodes aside. Once the whole tree has been read, Resolve links those nodes to parents
 * and targets and turns them into motions. A failure anywhere leaves the object empty, so a caller
 * sees a full result or none. Agrees then tells whether a whole name matches the shortened one in
 * a field.
 */
#include "formats/geometry/3ds/kvynreader3dsnames.h"

#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace vynsdk_400 {

namespace {

// The key-frame name field of the toolkit: 10 characters.
size_t const kNodeNameField = 11;

// Chunks by their headers, read where they stand: only names are read.
class KChunkFile {
public:
    explicit KChunkFile(FILE* pFile) : mFile(pFile) {}

    // All or nothing: a short read is a failure. Each read seeks first, so calls may come in any
    // order. Offsets past INT64_MAX are refused before the cast to the signed off_t.
    bool Read(uint64_t pAt, void* pOut, size_t pSize) {
        if (pAt > static_cast<uint64_t>(INT64_MAX)) return false;
        if (fseeko(mFile, static_cast<off_t>(pAt), SEEK_SET) != 0) return false;
        return fread(pOut, 1, pSize, mFile) == pSize;
    }
    bool U16(uint64_t pAt, uint16_t& pOut) {
        uint8_t b[2];
        if (!Read(pAt, b, 2)) return false;
        pOut = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    // Text ending in a NUL before pEnd; pAt moves past the NUL.
    bool Text(uint64_t& pAt, uint64_t pEnd, std::string& pOut) {
        pOut.clear();
        char lBlock[256];
        uint64_t lAt = pAt;
        while (lAt < pEnd) {
            // Reads stop at pEnd, so a text without a NUL can't run on into the next chunk; it
            // fails instead, with pAt unmoved.
            size_t const lWant = pEnd - lAt < sizeof lBlock ? static_cast<size_t>(pEnd - lAt) : sizeof lBlock;
            if (!Read(lAt, lBlock, lWant)) return false;
            void const* lNul = std::memchr(lBlock, 0, lWant);
            size_t const lTake = lNul ? static_cast<size_t>(static_cast<char const*>(lNul) - lBlock) : lWant;
            // Characters past kMaxName are dropped, but the search for the NUL goes on, so pAt
            // still ends up behind the whole text. The size never exceeds kMaxName, so the
            // subtraction can't wrap.
            size_t const lRoom = KVynReader3DSNames::kMaxName - pOut.size();
            pOut.append(lBlock, lTake < lRoom ? lTake : lRoom);
            lAt += lTake;
            if (lNul) {
                pAt = lAt + 1;
                return true;
            }
        }
        return false;
    }
    // Each child chunk of [pBegin, pEnd): pEach(id, data begin, end).
    template <class F>
    bool Children(uint64_t pBegin, uint64_t pEnd, F pEach) {
        uint64_t lAt = pBegin;
        while (lAt < pEnd) {
            uint8_t h[6];
            if (pEnd - lAt < 6 || !Read(lAt, h, 6)) return false;
            uint16_t const lId = static_cast<uint16_t>(h[0] | (h[1] << 8));
            uint32_t const lLength = static_cast<uint32_t>(h[2]) | (static_cast<uint32_t>(h[3]) << 8) |
                                     (static_cast<uint32_t>(h[4]) << 16) | (static_cast<uint32_t>(h[5]) << 24);
            // The length counts the 6 header bytes. A smaller one would let the walk stand still
            // or step into its own header, and a larger one than the space left would leave the
            // parent. A chunk at 100 of length 20 has its data in [106, 120), and the next starts
            // at 120.
            if (lLength < 6 || lLength > pEnd - lAt) return false;
            // A false from pEach ends the walk and passes up through the enclosing walks, which is
            // how a bad inner chunk fails the whole scan.
            if (!pEach(lId, lAt + 6, lAt + lLength)) return false;
            lAt += lLength;
        }
        return true;
    }

private:
    // Borrowed: Scan opens and closes it.
    FILE* mFile;
};

// The name as a field of pField bytes holds it, with one byte kept for the NUL: in a field of 11,
// a name of 10 characters stays whole and one of 11 loses its last.
std::string Cut(std::string const& pName, size_t pField) {
    return pName.size() < pField ? pName : pName.substr(0, pField - 1);
}

}  // namespace

bool KVynReader3DSNames::Agrees(std::string const& pWhole, char const* pField, size_t pSize) {
    // The field need not end in a NUL, so the count stops at pSize.
    size_t n = 0;
    while (n < pSize && pField[n] != '\0') ++n;
    return Cut(pWhole, pSize) == std::string(pField, n);
}

bool KVynReader3DSNames::Scan(char const* pPath) {
    *this = KVynReader3DSNames();
    FILE* lFile = pPath ? std::fopen(pPath, "rb") : nullptr;
    if (!lFile) return false;
    KChunkFile f(lFile);
    std::vector<KRawNode> lNodes;
    bool lOk = false;
    uint16_t lId = 0;
    uint8_t h[6];
    if (f.Read(0, h, 6) && (lId = static_cast<uint16_t>(h[0] | (h[1] << 8))) == 0x4D4D &&
        fseeko(lFile, 0, SEEK_END) == 0) {
        uint64_t const lSize = static_cast<uint64_t>(ftello(lFile));
        uint64_t const lMain = static_cast<uint64_t>(h[2]) | (static_cast<uint64_t>(h[3]) << 8) |
                               (static_cast<uint64_t>(h[4]) << 16) | (static_cast<uint64_t>(h[5]) << 24);
        // The main chunk may end before the file does; bytes after it are not looked at.
        lOk = lMain >= 6 && lMain <= lSize && f.Children(6, lMain, [&](uint16_t pId, uint64_t pBegin, uint64_t pEnd) {
            if (pId == 0x3D3D) return f.Children(pBegin, pEnd, [&](uint16_t pKind, uint64_t b, uint64_t e) {
                if (pKind == 0x4000) {
                    std::string lName;
                    uint64_t lAt = b;
                    // The name stands ahead of the child chunks, and Text leaves lAt at the first
                    // of them.
                    if (!f.Text(lAt, e, lName)) return false;
                    return f.Children(lAt, e, [&](uint16_t pObject, uint64_t ob, uint64_t oe) {
                        if (pObject == 0x4100) mMeshes.push_back(lName);
                        if (pObject == 0x4700) mCameras.push_back(lName);
                        if (pObject != 0x4600) return true;
                        bool lSpot = false;
                        // A light has 12 bytes of its own data ahead of its child chunks. Without
                        // this test, ob + 12 could lie past oe.
                        if (oe - ob < 12) return false;
                        bool const lWalked = f.Children(ob + 12, oe, [&](uint16_t pLight, uint64_t, uint64_t) {
                            // The kind of light shows only in its children, so the name is filed
                            // after they have been walked.
                            lSpot = lSpot || pLight == 0x4610;
                            return true;
                        });
                        (lSpot ? mSpots : mOmnis).push_back(lName);
                        return lWalked;
                    });
                }
                if (pKind != 0xAFFF) return true;
                std::pair<std::string, std::string> lMaps;
                bool const lWalked = f.Children(b, e, [&](uint16_t pPart, uint64_t mb, uint64_t me) {
                    if (pPart != 0xA200 && pPart != 0xA33A) return true;
                    std::string& lMap = pPart == 0xA200 ? lMaps.first : lMaps.second;
                    return f.Children(mb, me, [&](uint16_t pField, uint64_t tb, uint64_t te) {
                        return pField != 0xA300 || f.Text(tb, te, lMap);
                    });
                });
                // Added even when the material names no map, so that an index into mMaps remains
                // the material's place in the file.
                mMaps.push_back(lMaps);
                return lWalked;
            });
            if (pId != 0xB000) return true;
            return f.Children(pBegin, pEnd, [&](uint16_t pKind, uint64_t b, uint64_t e) {
                if (pKind < 0xB002 || pKind > 0xB007) return true;
                KRawNode n;
                n.mKind = pKind;
                // A node without an id chunk goes by its place among the nodes; an id chunk
                // replaces this.
                n.mId = static_cast<int64_t>(lNodes.size());
                bool const lWalked = f.Children(b, e, [&](uint16_t pField, uint64_t nb, uint64_t ne) {
                    if (pField == 0xB030) {
                        uint16_t lNodeId = 0;
                        if (ne - nb < 2 || !f.U16(nb, lNodeId)) return false;
                        n.mId = lNodeId;
                    } else if (pField == 0xB010) {
                        uint64_t lAt = nb;
                        // Six bytes follow the name's NUL, the parent id in the last two. With the
                        // name "Box" at nb, lAt becomes nb + 4 and the parent is read at nb + 8.
                        if (!f.Text(lAt, ne, n.mName) || ne - lAt < 6) return false;
                        return f.U16(lAt + 4, n.mParent);
                    } else if (pField == 0xB011) {
                        return f.Text(nb, ne, n.mInstance);
                    }
                    return true;
                });
                lNodes.push_back(n);
                return lWalked;
            });
        });
    }
    std::fclose(lFile);
    if (!lOk) {
        *this = KVynReader3DSNames();
        return false;
    }
    // Left until all nodes are read, since a parent may stand after its child in the file.
    Resolve(lNodes);
    return true;
}

// Parents by id as the toolkit resolves them: an id no node has, the node
// itself, or a link closing a cycle is no parent; targets go to the first
// light or camera node of their (cut) name still without one.
void KVynReader3DSNames::Resolve(std::vector<KRawNode>& pNodes) {
    std::unordered_map<int64_t, int> lById;
    // When two nodes share an id, emplace keeps the first, and children go to that one.
    for (size_t i = 0; i < pNodes.size(); ++i) lById.emplace(pNodes[i].mId, static_cast<int>(i));
    for (size_t i = 0; i < pNodes.size(); ++i) {
        KRawNode& n = pNodes[i];
        if (n.mParent == 0xFFFF) continue;
        auto lIt = lById.find(n.mParent);
        if (lIt != lById.end() && lIt->second != static_cast<int>(i)) n.mParentAt = lIt->second;
    }
    // 0 is not yet visited, 1 is on the chain being followed, 2 is done. Meeting a 1 means the
    // chain has come back on itself. If node 0 names 1 and node 1 names 0, the walk from 0 clears
    // the parent of 1, and 0 keeps 1 as its parent.
    std::vector<uint8_t> lState(pNodes.size(), 0);
    std::vector<int> lChain;
    for (size_t i = 0; i < pNodes.size(); ++i) {
        lChain.clear();
        int lAt = static_cast<int>(i);
        while (lAt >= 0 && lState[static_cast<size_t>(lAt)] == 0) {
            lState[static_cast<size_t>(lAt)] = 1;
            lChain.push_back(lAt);
            int const lNext = pNodes[static_cast<size_t>(lAt)].mParentAt;
            if (lNext >= 0 && lState[static_cast<size_t>(lNext)] == 1) {
                pNodes[static_cast<size_t>(lAt)].mParentAt = -1;
                break;
            }
            lAt = lNext;
        }
        // Done nodes end later chains without counting as a cycle, and no node is walked twice.
        for (int c : lChain) lState[static_cast<size_t>(c)] = 2;
    }
    // An object parent with an instance name gives "name.instance". For the cut form each part is
    // cut before joining, so the result can be longer than one field.
    auto lParentName = [&](KRawNode const& n, bool pCut) {
        if (n.mParentAt < 0) return std::string();
        KRawNode const& p = pNodes[static_cast<size_t>(n.mParentAt)];
        std::string const lName = pCut ? Cut(p.mName, kNodeNameField) : p.mName;
        std::string const lInstance = pCut ? Cut(p.mInstance, kNodeNameField) : p.mInstance;
        if (p.mKind == 0xB002 && !lInstance.empty()) return lName + "." + lInstance;
        return lName;
    };
    std::vector<std::string> lTargetParent(pNodes.size()), lCutTargetParent(pNodes.size());
    // Spot lights in the first map, cameras in the second, listed in file order under their cut
    // name.
    std::unordered_map<std::string, std::vector<int>> lWaiting[2];
    for (size_t i = 0; i < pNodes.size(); ++i) {
        if (pNodes[i].mKind == 0xB007) lWaiting[0][Cut(pNodes[i].mName, kNodeNameField)].push_back(static_cast<int>(i));
        if (pNodes[i].mKind == 0xB003) lWaiting[1][Cut(pNodes[i].mName, kNodeNameField)].push_back(static_cast<int>(i));
    }
    // One counter per list, kept at the index of the list's first node. A node is in one list at
    // most, so no two lists share a counter.
    std::vector<size_t> lNextWaiting(pNodes.size(), 0);
    for (size_t i = 0; i < pNodes.size(); ++i) {
        KRawNode const& t = pNodes[i];
        if (t.mKind != 0xB006 && t.mKind != 0xB004) continue;
        auto& lMap = lWaiting[t.mKind == 0xB006 ? 0 : 1];
        auto lIt = lMap.find(Cut(t.mName, kNodeNameField));
        if (lIt == lMap.end()) continue;
        size_t& lNext = lNextWaiting[static_cast<size_t>(lIt->second.front())];
        if (lNext >= lIt->second.size()) continue;
        // With spot lights at nodes 2 and 5 both named "Lamp", the first target of that name goes
        // to 2 and the next to 5; a third finds none left and is skipped.
        size_t const lOwner = static_cast<size_t>(lIt->second[lNext++]);
        lTargetParent[lOwner] = lParentName(t, false);
        lCutTargetParent[lOwner] = lParentName(t, true);
    }
    for (size_t i = 0; i < pNodes.size(); ++i) {
        KRawNode const& n = pNodes[i];
        // Whole and cut parent names go side by side, and the instance name is kept for object
        // nodes alone.
        KMotion m{n.mName,           n.mKind == 0xB002 ? n.mInstance : std::string(),
                  lParentName(n, false), lTargetParent[i],
                  lParentName(n, true),  lCutTargetParent[i]};
        // Each list keeps the order of the nodes in the file. Target nodes get no motion of their
        // own: they have served their light or camera above.
        switch (n.mKind) {
            case 0xB002: mObjectMotions.push_back(m); break;
            case 0xB005: mOmniMotions.push_back(m); break;
            case 0xB007: mSpotMotions.push_back(m); break;
            case 0xB003: mCameraMotions.push_back(m); break;
            default: break;
        }
    }
}

}  // namespace vynsdk_400
