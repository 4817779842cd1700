/*
 * Recognises root marker nodes by name; the virtual hook is asked only when the name fails, so an
 * override can add markers but not veto one.
 */
#include "host/kvynpluginbase.h"

#include <cstring>

#include "scene/kvynnode.h"

namespace vynsdk_400 {

KVynPluginBase::KVynPluginBase() : mRootPattern("Vyn_Root") {}

KVynPluginBase::~KVynPluginBase() {}

bool KVynPluginBase::IsVynRootNode(KVynNode* pNode) {
    if (!pNode) return false;
    char const* lName = pNode->GetName();
    if (lName && std::strstr(lName, mRootPattern.ToChars())) return true;
    return IsAlternativeVynRootNode(pNode);
}

bool KVynPluginBase::IsAlternativeVynRootNode(KVynNode*) { return false; }

}  // namespace vynsdk_400
