// KBVHJoint: one joint (or end site) of a BVH hierarchy while a file is
// read: its offset and channels as the file gives them and the scene node
// made for it; a joint with channels also has the values of the frame being
// sampled and its curves, in a record of their own (end sites and joints
// without channels never need them).
#pragma once

#include <cstdint>

#include "kernel/math/kvynvector4.h"
#include "kernel/time/ktime.h"

class KFCurve;

namespace vynsdk_400 {

class KMotionKeyRuns;
class KVynNode;

struct KBVHJoint {
    // Channel codes, in the order of the file's channel words.
    enum EChannel : int32_t { eXposition = 0, eYposition, eZposition, eXrotation, eYrotation, eZrotation };
    static constexpr int kMaxChannels = 6;

    KBVHJoint();

    // SetFrame, AddFrame and AddRuns need the joint's motion record.
    // Translation and rotation of one frame from the joint's values (the
    // first of them for its first channel).
    void SetFrame(double const* pValues);
    // Appends the frame's keys to the runs of the joint's curves (their
    // slots set by AddRuns): translation when the joint has a position
    // channel, then the rotation made continuous with the previous frame's
    // on the curves it keys. False when the curves ran out of storage.
    bool AddFrame(int pIndex, KTime& pTime, KMotionKeyRuns& pRuns);
    // Gives the curves the joint keys their slots in pRuns.
    void AddRuns(KMotionKeyRuns& pRuns);

    // What the joint's channels key: a joint without channels keys nothing
    // (it keeps its offset), one rotation channel keys its own axis only
    // (the others of a turn about one axis stay 0), more key all three.
    bool KeysTranslation() const;
    // The first rotation curve keyed and how many follow it (0 for none).
    int FirstRotationKeyed() const;
    int RotationKeyedCount() const;

    // Names are read up to kMaxName characters.
    static constexpr int kMaxName = 127;

    // The frame being sampled and the curves it keys.
    struct Motion {
        Motion();
        KVynVector4 mFrameT;
        double mFrameR[3];
        double mPrevR[3];
        KFCurve* mTCurve[3];
        KFCurve* mRCurve[3];
        int32_t mTSlot[3];
        int32_t mRSlot[3];
    };

    KBVHJoint* mParent;
    // Joints and end sites below it, and the first of them (not owned):
    // the limits follow a single child.
    KBVHJoint* mFirstChild;
    KVynNode* mNode;
    Motion* mMotion;  // not owned; null without channels
    KVynVector4 mOffset;
    int32_t mChildCount;
    // Where the name starts in the file's name buffer (end sites have none).
    uint32_t mNameAt;
    int8_t mChannelCount;
    int8_t mChannelCodes[kMaxChannels];
    bool mEndSite;
};

}  // namespace vynsdk_400
