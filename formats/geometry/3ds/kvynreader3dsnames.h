// KVynReader3DSNames: the names a 3DS file holds, whole. The file toolkit
// keeps names in the format's fixed fields (10 characters for objects and
// key-frame nodes, 12 for maps), but the chunks hold text of any length, and
// other software writes longer names; two objects whose names share their
// first 10 characters would otherwise fall together. One pass over the
// chunk headers, seeking past everything but the name chunks, gives the
// names in the order the toolkit keeps its records; each list is used only
// where it agrees with the toolkit's records (same count, same cut names).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vynsdk_400 {

class KVynReader3DSNames {
public:
    // The longest name kept; a longer one is cut there.
    static constexpr size_t kMaxName = 255;

    // One key-frame node of a kind the reader makes nodes of: its name, its
    // instance name (object nodes), and the names its parent and its
    // target's parent are known by, empty for none; the last two also as
    // the toolkit forms them from cut names.
    struct KMotion {
        std::string mName;
        std::string mInstance;
        std::string mParent;
        std::string mTargetParent;
        std::string mCutParent;
        std::string mCutTargetParent;
    };

    // False when the file cannot be walked (the lists are then empty).
    bool Scan(char const* pPath);

    // In file order, as the toolkit counts them.
    std::vector<std::string> mMeshes;
    std::vector<std::string> mOmnis;
    std::vector<std::string> mSpots;
    std::vector<std::string> mCameras;
    // Per material: the file names of its first and second map.
    std::vector<std::pair<std::string, std::string>> mMaps;
    std::vector<KMotion> mObjectMotions;
    std::vector<KMotion> mOmniMotions;
    std::vector<KMotion> mSpotMotions;
    std::vector<KMotion> mCameraMotions;

    // Whether a whole name is the one a toolkit field of pSize bytes holds.
    static bool Agrees(std::string const& pWhole, char const* pField, size_t pSize);

private:
    struct KRawNode {
        uint16_t mKind = 0;
        int64_t mId = -1;
        uint16_t mParent = 0xFFFF;
        std::string mName;
        std::string mInstance;
        int mParentAt = -1;
    };
    void Resolve(std::vector<KRawNode>& pNodes);
};

}  // namespace vynsdk_400
