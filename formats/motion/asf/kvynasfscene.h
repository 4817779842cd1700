// KVynAsfScene: an Acclaim skeleton as ASF and AMC files hold it, between
// the files and the toolkit scene. The ASF reader fills it and builds
// skeleton nodes from it; the AMC reader samples frames into its bones and
// merges the curves into the scene. The ASF writer derives it from a scene;
// the AMC writer binds it to the scene's curves and writes them as frames.
// It travels from the ASF reader or writer to the AMC one in the motion
// options, which own it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "formats/motion/asf/kvynasfnode.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "object/kobject.h"

namespace vynsdk_400 {

class KVynNode;
class KVynSdkManager;

class KVynAsfScene : public KObject {
    KCLASSID_DECLARE(KVynAsfScene)

public:
    // The factor "rad" gives AMC rotation values.
    static constexpr double kRadiansToDegrees = 57.29577951308232;
    // Centimetres per inch: file lengths are inches times the length unit.
    static constexpr double kCentimetresPerInch = 2.54;

    // No name, units 1, no root.
    KVynAsfScene();
    ~KVynAsfScene() override;

    char const* GetName() const { return mName.ToChars(); }
    void SetName(char const* pName) { mName = pName ? pName : ""; }
    KVynAsfNode* GetRoot() const { return mRootBone; }
    // Takes the bone; the tree held before is deleted.
    void SetRoot(KVynAsfNode* pRoot);

    // The node tree of the whole skeleton (null without a root).
    KVynNode* ASFToVYN(KVynSdkManager* pManager, char const* pTakeName, bool pLimits);
    // Merges the skeleton under pParent: into the nodes named like the bones
    // when a node named like the root is found below pParent, else as a new
    // tree. Returns 0.
    int MergeASFToVYN(KVynSdkManager* pManager, KVynNode* pParent, char const* pTakeName, bool pLimits);
    // A new skeleton from the tree under pRoot (the root bone pRoot itself),
    // bones named after the nodes without namespace prefix. pScale scales
    // the translations (the export root's parent's scaling).
    bool VYNToASF(KVynNode* pRoot, bool pTranslation, KVynVector4 pScale);
    // Binds the bones to the curves of the nodes of their names under pRoot
    // (the root bone to pRoot); bones without a node are bound to none.
    bool MergeVYNToASF(KVynNode* pRoot);

    // The steps of the two operations above.
    void CreateRoot(KVynNode* pRoot);
    // The bone's frame from a node: rotation pR over the parent frame, the
    // bone along pT scaled by pS.
    void SetupNode(KVynAsfNode* pBone, KVynVector4 pT, KVynVector4 pR, KVynVector4 pS);
    void RecursiveCreate(KVynNode* pNode, KVynAsfNode* pBone, bool pTranslation, KVynVector4 pScale);
    void RecursiveMerge(KVynNode* pNode, KVynAsfNode* pBone, KVynAsfNode* pReference);

    // The bones by name: the first bone of each name in depth-first order.
    // A snapshot of the tree as it stands.
    std::unordered_map<std::string, KVynAsfNode*> GetBonesByName() const;

    KString mName;
    double mMassUnit;    // stored, never used
    double mLengthUnit;  // one inch is this many file units
    double mAngleFactor; // AMC rotation values to degrees
    KVynAsfNode* mRootBone;

private:
    KVynAsfScene(KVynAsfScene const&) = delete;
    KVynAsfScene& operator=(KVynAsfScene const&) = delete;
};

}  // namespace vynsdk_400
