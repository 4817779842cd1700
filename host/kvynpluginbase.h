// KVynPluginBase: what every host plug-in of the toolkit recognises the same
// way: root marker nodes, scene nodes whose name carries "Vyn_Root".
#pragma once

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynNode;

class KVynPluginBase {
public:
    KVynPluginBase();
    virtual ~KVynPluginBase();

    // The name (class prefix included) holds the pattern anywhere, with
    // letter case; else what IsAlternativeVynRootNode says. False for null.
    bool IsVynRootNode(KVynNode* pNode);
    // Other root markers a plug-in knows of; none in the base.
    virtual bool IsAlternativeVynRootNode(KVynNode* pNode);

    KString const& GetRootPattern() const { return mRootPattern; }

protected:
    KString mRootPattern;

private:
    KVynPluginBase(KVynPluginBase const&) = delete;
    KVynPluginBase& operator=(KVynPluginBase const&) = delete;
};

}  // namespace vynsdk_400
