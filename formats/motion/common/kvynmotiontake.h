// MotionTake_*: how the motion readers hang what they read into the scene:
// the root node their nodes go under, and the take named after the file.
#pragma once

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KStreamOptionsMotion;
class KVynNode;
class KVynScene;
class KVynSdkManager;

// A new node "<pFormat>:optical" (option 4 on) or "<pFormat>:reference"
// with an optical reference attribute, outside any scene; null when the
// node cannot be made.
KVynNode* MotionTake_CreateRoot(KVynSdkManager& pManager, KStreamOptionsMotion& pOptions, char const* pFormat);
// pNodes under such a root, the root under the scene's root; nothing when
// the root cannot be made.
void MotionTake_InsertNodes(KVynSdkManager& pManager, KStreamOptionsMotion& pOptions, KVynScene& pScene,
                            KArrayTemplate<KVynNode*>& pNodes, char const* pFormat);
// The take pName from pStart to pStop, local and reference spans alike,
// made the scene's current take.
void MotionTake_Add(KVynScene& pScene, KString const& pName, KTime pStart, KTime pStop);
// The options' time mode on the scene's global settings, unless it is 0.
void MotionTake_SetTimeMode(KVynScene& pScene, KStreamOptionsMotion& pOptions);

}  // namespace vynsdk_400
