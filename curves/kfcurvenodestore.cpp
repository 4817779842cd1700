// Curve nodes in the native token file: one field per node ("Channel" for
// children, "LayerChannel" for the next layer) whose string value is the
// channel name and whose block holds "UserName", "TimeWarpID", the curve's
// fields, the children, "LayerID", "LayerType" and the next layer.
//
// Reading fills an existing tree where channels match and creates the
// missing ones when allowed. Nesting deeper than kMaxReadDepth is not read;
// unmatched channels are skipped in a loop; a layer whose id does not rise
// above its base is refused.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "curves/kfcurveglobal.h"
#include "curves/kfcurvenode.h"
#include "kernel/vyn/kvyn.h"
#include "object/kdatatype.h"

namespace {

thread_local int tReadDepth = 0;

struct DepthGuard {
    DepthGuard() { ++tReadDepth; }
    ~DepthGuard() { --tReadDepth; }
};

char const* StoredName(KFCurveNode* n, bool pLclNames) {
    if (pLclNames) {
        KDataType* t = n->GetDataType();
        if (t && t == KDataTypeLclTranslation::DataType) return "T";
        if (t && t == KDataTypeLclRotation::DataType) return "R";
        if (t && t == KDataTypeLclScaling::DataType) return "S";
    }
    return n->GetName();
}

void WriteInt(KVyn* v, char const* pName, int pValue) {
    v->FieldWriteBegin(pName);
    v->FieldWriteI(pValue);
    v->FieldWriteEnd();
}

// Enters the current field's block. A block the token layer cannot parse is
// entered as an empty one and must be left too: the parent list always holds
// at least the field just read, the empty one nothing.
bool EnterBlock(KVyn* v) {
    if (v->FieldReadBlockBegin()) return true;
    if (v->FieldGetCount() == 0) v->FieldReadBlockEnd();
    return false;
}

// The channel name up to the first "(", less up to two blanks just before it;
// empty when there is no "(".
std::string BeforeParenthesis(std::string const& pName) {
    size_t lAt = pName.find('(');
    if (lAt == std::string::npos) return std::string();
    size_t lEnd = lAt;
    for (int i = 0; i < 2 && lEnd > 0 && pName[lEnd - 1] == ' '; ++i) --lEnd;
    return pName.substr(0, lEnd);
}

// pHint: the child after the last one matched. Files list channels in child
// order, so trying it first keeps reading linear in the channels.
KFCurveNode* MatchChild(KFCurveNode* pParent, std::string const& pName, int pHint) {
    if (pName.size() == 1) {
        KDataType* t = nullptr;
        if (pName == "R") t = KDataTypeLclRotation::DataType;
        if (pName == "S") t = KDataTypeLclScaling::DataType;
        if (pName == "T") t = KDataTypeLclTranslation::DataType;
        if (t) {
            if (KFCurveNode* c = pParent->Find(t)) return c;
        }
    }
    KFCurveNode* h = pParent->Get(pHint);
    if (h && strcasecmp(h->GetName(), pName.c_str()) == 0) return h;
    int i = pParent->Find(pName.c_str());
    if (i >= 0) return pParent->Get(i);
    if (pName.find('(') != std::string::npos) {
        i = pParent->Find(BeforeParenthesis(pName).c_str());
        if (i >= 0) return pParent->Get(i);
    }
    return nullptr;
}

bool Contains(char const* pText, char const* pPart) { return std::strstr(pText, pPart) != nullptr; }

KFCurveNode* ReadChannel(KVyn* pVyn, KFCurveNode* pParent, bool pOnlyDefaults, bool pCreateIfNotFound, bool pColor,
                         int& pHint);

}  // namespace

// ------------------------------------------------------------ writing

bool KFCurveNode::VynStore(KVyn* pVyn, bool pOnlyDefaults, bool pReplaceLclTRSName, bool pSkipTimeWarpName,
                           char const* pFieldName, bool pColor, bool pIsVersion5) {
    if (!pVyn) return false;
    // Depth first without recursion: a frame per open node block.
    struct Frame {
        KFCurveNode* mNode;
        bool mOnlyDefaults;
        bool mColor;
        int mNextChild;
        bool mClosing;
    };
    std::vector<Frame> lStack;
    auto lOpen = [&](KFCurveNode* n, char const* pName, bool pDefaults, bool pWithColour) {
        pVyn->FieldWriteBegin(pName ? pName : "Channel");
        pVyn->FieldWriteC(StoredName(n, pReplaceLclTRSName));
        pVyn->FieldWriteBlockBegin();
        if (!pSkipTimeWarpName && std::strcmp(n->GetTimeWarpName(), n->GetName()) != 0) {
            pVyn->FieldWriteBegin("UserName");
            pVyn->FieldWriteC(n->GetTimeWarpName());
            pVyn->FieldWriteEnd();
        }
        int lNick = 0;
        if (n->TimeWarpGet() && KFCurve_FindNickNumberFromTW(lNick, n->TimeWarpGet())) WriteInt(pVyn, "TimeWarpID", lNick);
        if (n->mFCurve) n->mFCurve->VynStore(pVyn, pDefaults, pWithColour, pIsVersion5);
        lStack.push_back(Frame{n, pDefaults, pWithColour, 0, false});
    };
    lOpen(this, pFieldName, pOnlyDefaults, pColor);
    while (!lStack.empty()) {
        Frame& f = lStack.back();
        KFCurveNode* n = f.mNode;
        if (f.mClosing) {
            lStack.pop_back();
            pVyn->FieldWriteBlockEnd();
            pVyn->FieldWriteEnd();
            continue;
        }
        if (f.mNextChild < n->GetCount()) {
            KFCurveNode* c = n->Get(f.mNextChild++);
            if (c) lOpen(c, "Channel", f.mOnlyDefaults, f.mColor);  // f may move: not used after
            continue;
        }
        if (n->mLayerID != 0) WriteInt(pVyn, "LayerID", n->mLayerID);
        if (n->mLayerType != 0) WriteInt(pVyn, "LayerType", n->mLayerType);
        f.mClosing = true;
        if (n->mLayer && !f.mOnlyDefaults) lOpen(n->mLayer, "LayerChannel", false, false);
    }
    return false;
}

// ------------------------------------------------------------ reading

bool KFCurveNode::VynRetrieve(KVyn* pVyn, bool pOnlyDefaults, bool pCreateIfNotFound, bool pColor) {
    if (!pVyn || !pVyn->FieldReadBegin("Channel")) return true;
    std::string lName = pVyn->FieldReadC();
    if (std::strcmp(mNameInfo->mName.ToChars(), lName.c_str()) != 0) OwnNameInfo()->mName = lName.c_str();
    SetTimeWarpName(lName.c_str());
    VynInternalRetrieve(pVyn, pOnlyDefaults, pCreateIfNotFound, pColor);
    pVyn->FieldReadEnd();
    return false;
}

bool KFCurveNode::VynInternalRetrieve(KVyn* pVyn, bool pOnlyDefaults, bool pCreateIfNotFound, bool pColor) {
    if (!pVyn || tReadDepth >= kMaxReadDepth) return false;
    DepthGuard lDepth;
    if (!EnterBlock(pVyn)) return false;

    std::string lUserName = pVyn->FieldReadC("UserName", "");
    if (!lUserName.empty()) SetTimeWarpName(lUserName.c_str());

    if (mFCurve) {
        KFCurveCreate(pVyn, mFCurve, pOnlyDefaults, pColor);
    } else if (KFCurve* c = KFCurveCreate(pVyn, pOnlyDefaults, pColor)) {
        if (GetCount() == 0) {
            FCurveSet(c, false);
        } else {
            c->Destroy();
        }
    }

    mLayerID = pVyn->FieldReadI("LayerID", 0);
    int lType = pVyn->FieldReadI("LayerType", 0);
    // Types this system does not know read as no layer type.
    if (lType < KFCL_NOLAYER || lType > KFCL_QUAT) lType = KFCL_NOLAYER;
    SetLayerType(lType, nullptr);

    int lHint = 0;
    while (ReadChannel(pVyn, this, pOnlyDefaults, pCreateIfNotFound, pColor, lHint)) {
    }
    KFCurveNodeLayerCreate(pVyn, this, pOnlyDefaults);

    int lWarpID = pVyn->FieldReadI("TimeWarpID", 0);
    if (lWarpID != 0) {
        if (KFCurveNode* w = KFCurve_FindTWFromNickNumber(lWarpID)) {
            char const* lOwn = mNameInfo->mName.ToChars();
            bool lAxis = !std::strcmp(lOwn, "X") || !std::strcmp(lOwn, "Y") || !std::strcmp(lOwn, "Z");
            KFCurveNode* lTarget = mParent && mLayerID == 0 && lAxis ? mParent : this;
            lTarget->TimeWarpSet(w);
        }
    }
    pVyn->FieldReadBlockEnd();

    char const* lName = GetName();
    KDataType* t = GetDataType();
    if ((t && t == KDataTypeLclRotation::DataType) || !std::strcmp(lName, "R")) {
        if (GetCount() == 3) {
            SetLayerType(KFCL_EULER_XYZ, nullptr);
        } else if (mLayerType == KFCL_EULER_XYZ) {
            mLayerType = KFCL_NOLAYER;
        }
    }
    if ((t && t == KDataTypeLclTranslation::DataType) || !std::strcmp(lName, "T") || Contains(lName, "Translation"))
        SetLayerType(KFCL_ADD, nullptr);
    if ((t && t == KDataTypeLclScaling::DataType) || !std::strcmp(lName, "S") || Contains(lName, "Scaling"))
        SetLayerType(KFCL_MULT, nullptr);

    if (mLayerType != 0 && pVyn->ProjectGetSectionVersion(pVyn->ProjectGetCurrentSection()) == 4000) {
        bool lReset = (Contains(lName, "R") && std::strcmp(lName, "R") && t == KDataTypeLclRotation::DataType) ||
                      (Contains(lName, "T") && std::strcmp(lName, "T") && t == KDataTypeLclTranslation::DataType) ||
                      (Contains(lName, "S") && std::strcmp(lName, "S") && t == KDataTypeLclScaling::DataType);
        if (lReset) SetLayerType(KFCL_NOLAYER, nullptr);
    }
    return true;
}

namespace {

KFCurveNode* ReadChannel(KVyn* pVyn, KFCurveNode* pParent, bool pOnlyDefaults, bool pCreateIfNotFound, bool pColor,
                         int& pHint) {
    for (;;) {
        if (!pVyn->FieldReadBegin("Channel")) return nullptr;
        char const* lValue = pVyn->FieldReadC();
        std::string lName = lValue ? lValue : "";
        KFCurveNode* lNode = pParent ? MatchChild(pParent, lName, pHint) : nullptr;
        bool lSkip = tReadDepth >= KFCurveNode::kMaxReadDepth;
        if (!lNode && !lSkip) lSkip = (pParent && pParent->FCurveGet()) || !pCreateIfNotFound;
        if (lSkip) {
            // Unmatched, or too deep: the whole field is passed over.
            pVyn->FieldReadEnd();
            pColor = false;
            continue;
        }
        if (!lNode) {
            lNode = new KFCurveNode(lName.c_str(), lName.c_str(), nullptr, KFCL_NOLAYER, 0);
            if (pParent) pParent->Add(lNode);
        }
        if (pParent) {
            int lLast = pParent->GetCount() - 1;
            if (pParent->Get(pHint) == lNode) {
                pHint += 1;
            } else if (pParent->Get(lLast) == lNode) {
                pHint = lLast + 1;
            } else {
                pHint = pParent->Find(lNode) + 1;
            }
        }
        lNode->VynInternalRetrieve(pVyn, pOnlyDefaults, pCreateIfNotFound, pColor);
        pVyn->FieldReadEnd();

        if (lNode->GetLayerID() > 0 && pParent) {
            KFCurveNode* lBase = pParent->ObjectLayerGet();
            int i = lBase ? lBase->Find(lName.c_str()) : -1;
            if (KFCurveNode* b = i >= 0 ? lBase->Get(i) : nullptr) {
                lNode->ObjectLayerSet(b);
                lNode->SetNameInfo(b->GetNameInfo());
                if (lNode->FCurveGet() && b->FCurveGet()) lNode->FCurveGet()->SetSelected(b->FCurveGet()->GetSelected());
            }
        }
        return lNode;
    }
}

}  // namespace

KFCurveNode* KFCurveNodeCreate(KVyn* pVyn, KFCurveNode* pParent, bool pOnlyDefaults, bool pCreateIfNotFound,
                               bool pColor) {
    if (!pVyn) return nullptr;
    int lHint = 0;
    return ReadChannel(pVyn, pParent, pOnlyDefaults, pCreateIfNotFound, pColor, lHint);
}

KFCurveNode* KFCurveNodeCreate(KVyn* pVyn, bool pOnlyDefaults, bool pColor) {
    return KFCurveNodeCreate(pVyn, nullptr, pOnlyDefaults, true, pColor);
}

KFCurveNode* KFCurveNodeLayerCreate(KVyn* pVyn, KFCurveNode* pNode, bool pOnlyDefaults) {
    if (!pVyn || !pNode || !pVyn->FieldReadBegin("LayerChannel")) return nullptr;
    if (tReadDepth >= KFCurveNode::kMaxReadDepth) {
        pVyn->FieldReadEnd();
        return nullptr;
    }
    // Read apart first: only a layer whose id rises above its base node's
    // joins the chain (so no second base layer), and then it replaces the
    // chain there instead of orphaning it.
    KFCurveNode* lLayer = KFCurveNodeCreate(pNode);
    lLayer->ObjectLayerSet(pNode->ObjectLayerGet());
    lLayer->VynInternalRetrieve(pVyn, pOnlyDefaults, true, false);
    pVyn->FieldReadEnd();
    if (lLayer->GetLayerID() <= pNode->GetLayerID()) {
        lLayer->Destroy();
        return nullptr;
    }
    pNode->LayerSet(lLayer, true);
    return lLayer;
}
