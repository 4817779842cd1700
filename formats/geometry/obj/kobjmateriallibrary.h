// KObjMaterialLibrary: the material libraries ("mtllib") one OBJ read has
// opened. Each library is read once when it is added and indexed by its
// "newmtl" names (case counts), so looking a material up costs nothing per
// library line. A file already added (same device and inode) is not added
// again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vynsdk_400 {

class KVynMaterial;
class KVynSdkManager;
class KVynTexture;

class KObjMaterialLibrary {
public:
    KObjMaterialLibrary();
    ~KObjMaterialLibrary();

    // Opens the path (a regular file only) and indexes it; true when it is
    // open now or was added before. False when it cannot be opened.
    bool Add(char const* pPath);
    // Forgets every library.
    void Clear();
    int GetLibraryCount() const { return static_cast<int>(mLibraries.size()); }

    // Whether some library has a "newmtl" block of exactly this name.
    bool Holds(char const* pName) const;
    // Applies every block of that name, libraries in the order added and
    // blocks in file order, to the material: colours, shininess, opacity
    // and, at "map_Kd", a texture named after the material, created through
    // the manager once and kept in pTexture. False when no block has the
    // name (nothing changed then).
    bool Apply(char const* pName, KVynSdkManager& pManager, KVynMaterial& pMaterial, KVynTexture*& pTexture) const;

private:
    KObjMaterialLibrary(KObjMaterialLibrary const&) = delete;
    KObjMaterialLibrary& operator=(KObjMaterialLibrary const&) = delete;

    struct Library {
        uint64_t mDevice;
        uint64_t mInode;
        // The lines, each ended by "\n" whatever ended it in the file.
        std::string mText;
    };
    // The statements after one "newmtl": [mBegin, mEnd) of a library text.
    struct Block {
        uint32_t mLibrary;
        size_t mBegin;
        size_t mEnd;
    };

    std::vector<Library> mLibraries;
    std::unordered_map<std::string, std::vector<Block>> mBlocks;
};

}  // namespace vynsdk_400
