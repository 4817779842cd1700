// KVynCharacterPose: one stored posture of a character. Its content is a
// complete scene of its own, created and destroyed through the manager,
// holding a copy of the posed skeleton and the character "PoseCharacter"
// mapped onto it, so that nothing of it mixes with the holding scene.
#pragma once

#include "scene/kvynobject.h"

namespace vynsdk_400 {

class KVynCharacter;
class KVynNode;
class KVynScene;

class KVynCharacterPose : public KVynObject {
public:
    // The name comes prefixed. The pose scene is made when first asked for,
    // as Reset leaves it.
    KVynCharacterPose(KVynSdkManager& pManager, char const* pName);
    // The pose scene goes with its node tree.
    ~KVynCharacterPose() override;

    ENameSpace GetNameSpace() const override { return kNameSpaceCharacterPose; }

    // The pose scene cleared, holding only the character "PoseCharacter" at
    // index 0; its index, or -1 (also without a pose scene).
    int Reset();
    // Made on first use; null when the manager could not make a pose scene.
    KVynScene* GetPoseScene() const;
    // Whether the pose scene was made: one not made holds only the
    // character "PoseCharacter", mapped onto no node.
    bool HasPoseScene() const { return mPoseScene != nullptr; }
    KVynNode* GetRootNode() const;
    // The pose scene's character 0; null when there is none.
    KVynCharacter* GetCharacter() const;

    // The name, then a copy of pOther's node tree appended below the own
    // root, then pOther's character mapped onto the copied nodes.
    KVynCharacterPose& operator=(KVynCharacterPose& pOther);
    // Appends a copy of every descendant of pSource below pDestination, in
    // order, depth first. Walks with an explicit stack; the source subtree
    // is listed before anything is created, so a destination inside it
    // cannot make the copy run on.
    void CopyNode(KVynNode* pSource, KVynNode* pDestination);
    // Copies pSource onto pDestination, every node replaced by the first
    // node of the same name below pRoot (pRoot itself excluded); a slot
    // whose node has no namesake keeps what it had.
    void CopyCharacter(KVynCharacter* pSource, KVynCharacter* pDestination, KVynNode* pRoot);

private:
    KVynCharacterPose(KVynCharacterPose const&) = delete;

    mutable KVynScene* mPoseScene;  // owned, through the manager; null until used
};

}  // namespace vynsdk_400
