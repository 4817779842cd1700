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

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynMaterial;
class KVynSdkManager;
class KVynTexture;

// A name a file gives, as the reader opens it: an absolute name as it is, a
// relative one joined to the file's folder (as it is when the folder is the
// working directory, pDirectory empty). Climbing out of the folder stays
// allowed: shared asset folders are common; past the root of an absolute
// folder it stops there, as the system does.
KString KObjMaterialLibrary_ResolveName(char const* pDirectory, char const* pName);

class KObjMaterialLibrary {
public:
    KObjMaterialLibrary();
    ~KObjMaterialLibrary();

    // Opens the path (a regular file only) and indexes it; true when it is
    // open now or was added before. False when it cannot be opened, or
    // when it is not text (a NUL byte) or cannot be read whole: pCause,
    // when given, then says which.
    bool Add(char const* pPath, std::string* pCause = nullptr);
    // Forgets every library.
    void Clear();
    int GetLibraryCount() const { return static_cast<int>(mLibraries.size()); }

    // Whether some library has a "newmtl" block of exactly this name (the
    // whole rest of its line, blanks inside kept).
    bool Holds(char const* pName) const;
    // Applies every block of that name, libraries in the order added and
    // blocks in file order, to the material: colours, shininess, opacity
    // and, at "map_Kd", a texture named after the material, created through
    // the manager once and kept in pTexture. A relative texture name is
    // resolved against its library's folder (never the working directory)
    // and kept as written as the texture's relative name. False when no block has the
    // name (nothing changed then).
    bool Apply(char const* pName, KVynSdkManager& pManager, KVynMaterial& pMaterial, KVynTexture*& pTexture) const;

private:
    KObjMaterialLibrary(KObjMaterialLibrary const&) = delete;
    KObjMaterialLibrary& operator=(KObjMaterialLibrary const&) = delete;

    struct Library {
        uint64_t mDevice;
        uint64_t mInode;
        // The folder relative texture names are resolved against; empty
        // for a library named without one.
        std::string mDirectory;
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
