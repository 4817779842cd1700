// KBVHJoint: one joint (or end site) of a BVH hierarchy while a file is
// read: its offset and channels as the file gives them and the scene node
// made for it; a joint with channels also has what its keys need from one
// frame to the next, in a record of their own (end sites and joints without
// channels never need it).
#pragma once

#include <cstdint>

#include "kernel/math/kvynvector4.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KVynNode;

struct KBVHJoint {
    // Channel codes, in the order of the file's channel words.
    enum EChannel : int32_t { eXposition = 0, eYposition, eZposition, eXrotation, eYrotation, eZrotation };
    static constexpr int kMaxChannels = 6;

    KBVHJoint();

    // The keys one frame gives the joint, from its values on the line (the
    // first of them for its first channel), into pKeys: translation when the
    // joint has a position channel, then the rotation made continuous with
    // the previous frame's on the curves it keys (needs the motion record).
    // The number written, KeyCount().
    int SampleFrame(double const* pValues, int pIndex, float* pKeys);
    // Keys a frame gives the joint.
    int KeyCount() const { return (KeysTranslation() ? 3 : 0) + RotationKeyedCount(); }

    // What the joint's channels key: a joint without channels keys nothing
    // (it keeps its offset), one rotation channel keys its own axis only
    // (the others of a turn about one axis stay 0), more key all three.
    bool KeysTranslation() const;
    // The first rotation curve keyed and how many follow it (0 for none).
    int FirstRotationKeyed() const;
    int RotationKeyedCount() const;

    // Names are read up to kMaxName characters.
    static constexpr int kMaxName = 127;

    // A keyed joint's state between frames: the rotation of the last frame.
    struct Motion {
        Motion();
        double mPrevR[3];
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
