// The stand-in host's state: one process-wide instance, built on first use.
// Everything the API and the command language touch lives here.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vesk/mdagpath.h"
#include "vesk/mfn.h"
#include "vesk/mmatrix.h"
#include "vesk/mobject.h"
#include "vesk/mplug.h"
#include "vesk/mstatus.h"
#include "vesk/veskhost.h"
#include "childindex.h"
#include "idvector.h"
#include "plugvalues.h"

class MPxFileTranslator;

namespace vesk {
namespace detail {

// ---- Attributes ------------------------------------------------------------

enum class AttrKind : uint8_t { kNumeric, kUnit, kEnum, kTyped, kMatrix, kMessage, kCompound };

struct AttrDef;
typedef std::shared_ptr<AttrDef> AttrPtr;

struct AttrDef {
    std::string longName;
    std::string shortName;
    AttrKind kind = AttrKind::kNumeric;
    int32_t dataType = 0;  // MFnNumericData::Type, MFnUnitAttribute::Type or MFnData::Type
    double defaultValue = 0.0;
    bool hasMin = false, hasMax = false;
    double minValue = 0.0, maxValue = 0.0;
    // Slider range only: values are not clamped to it.
    bool hasSoftMin = false, hasSoftMax = false;
    double softMinValue = 0.0, softMaxValue = 0.0;
    bool readable = true, writable = true, storable = true, hidden = false, connectable = true, keyable = false;
    bool array = false, usedAsColor = false;
    // Value worked out on read (world matrices, curve outputs); not settable.
    uint8_t computed = 0;
    std::vector<std::pair<std::string, int16_t>> fields;  // enum fields
    std::vector<AttrPtr> children;
    std::weak_ptr<AttrDef> parent;
    uint32_t childIndex = 0;
    bool added = false;  // added to a node or kind: its shape is fixed

    MFn::Type ApiType() const;
    bool IsLeaf() const { return children.empty(); }
    // Integral numeric kinds (bool, short, int, enum).
    bool IsIntegral() const;
};

enum Computed : uint8_t { kNotComputed = 0, kWorldMatrix, kLocalMatrix, kParentMatrix, kWorldInverseMatrix, kCurveOutput };

// Creates a definition; kind helpers for the tables and the attribute sets.
AttrPtr MakeAttr(const std::string& pLong, const std::string& pShort, AttrKind pKind, int32_t pType, double pDefault = 0.0);
// A compound of three children named long + suffix.
AttrPtr MakeTriple(const std::string& pLong, const std::string& pShort, AttrKind pKind, int32_t pType, double pDefault,
                   const char* pSuffixes = "XYZ");

// ---- Kinds -------------------------------------------------------------------

struct KindInfo {
    std::string name;
    MFn::Type type = MFn::kInvalid;
    std::vector<MFn::Type> isa;  // own type first
    uint32_t typeId = 0;
    bool dag = false, shape = false, world = false, creatable = true;
    bool transformLike = false;  // a transform or a kind derived from one
    std::vector<AttrPtr> attrs;  // flat: a compound before its children; id = position
    std::unordered_map<std::string, uint32_t> byName;
    std::unordered_map<const AttrDef*, uint32_t> byDef;

    bool IsA(MFn::Type pType) const;
};

const KindInfo* FindKind(const std::string& pName);
const KindInfo* WorldKind();

// ---- Plug values ---------------------------------------------------------------

struct PlugKey {
    uint32_t attr = 0;
    int32_t i0 = -1, i1 = -1;
    bool operator==(const PlugKey& p) const { return attr == p.attr && i0 == p.i0 && i1 == p.i1; }
};
struct PlugKeyHash {
    size_t operator()(const PlugKey& p) const {
        uint64_t h = (static_cast<uint64_t>(p.attr) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint32_t>(p.i0) * 0xC2B2AE3D27D4EB4Full) ^
                     static_cast<uint32_t>(p.i1);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// A plug holds one kind of value (its attribute says which), so the
// number and the text or matrix share one word. The word is kept as two
// 32-bit halves, so a value is 4-aligned: with its key (12 bytes) a
// transform's nine values then cost 24 bytes each in its array.
struct PlugValue {
    enum Type : uint8_t { kNone, kNumber, kString, kMatrix };
    Type type = kNone;
    bool locked = false;

    PlugValue() { Drop(); }
    PlugValue(PlugValue&& p) noexcept : type(p.type), locked(p.locked) {
        std::memcpy(mWord, p.mWord, sizeof mWord);
        p.Drop();
    }
    PlugValue& operator=(PlugValue&& p) noexcept {
        if (this != &p) {
            Free();
            type = p.type;
            locked = p.locked;
            std::memcpy(mWord, p.mWord, sizeof mWord);
            p.Drop();
        }
        return *this;
    }
    PlugValue(const PlugValue&) = delete;
    PlugValue& operator=(const PlugValue&) = delete;
    ~PlugValue() { Free(); }

    double Number() const { return type == kNumber ? Get<double>() : 0.0; }
    const std::string* Text() const { return type == kString ? Get<std::string*>() : nullptr; }
    const MMatrix* Matrix() const { return type == kMatrix ? Get<MMatrix*>() : nullptr; }
    void SetNumber(double p) {
        Free();
        type = kNumber;
        Put(p);
    }
    void SetText(const std::string& p) {
        std::string* lText = new std::string(p);
        Free();
        type = kString;
        Put(lText);
    }
    void SetMatrix(const MMatrix& p) {
        MMatrix* lMatrix = new MMatrix(p);
        Free();
        type = kMatrix;
        Put(lMatrix);
    }

private:
    template <class T>
    T Get() const {
        static_assert(sizeof(T) <= sizeof(mWord), "a value fits the word");
        T lValue;
        std::memcpy(&lValue, mWord, sizeof lValue);
        return lValue;
    }
    template <class T>
    void Put(T pValue) {
        static_assert(sizeof(T) <= sizeof(mWord), "a value fits the word");
        std::memset(mWord, 0, sizeof mWord);
        std::memcpy(mWord, &pValue, sizeof pValue);
    }
    void Free() {
        if (type == kString) delete Get<std::string*>();
        if (type == kMatrix) delete Get<MMatrix*>();
        if (type == kString || type == kMatrix) type = kNone;
        std::memset(mWord, 0, sizeof mWord);
    }
    // After a move: nothing owned, the lock kept with the value moved.
    void Drop() {
        type = kNone;
        std::memset(mWord, 0, sizeof mWord);
    }
    uint32_t mWord[2];
};
static_assert(sizeof(std::pair<PlugKey, PlugValue>) == 24, "a value and its key in 24 bytes");

struct NodeAttr {
    AttrPtr def;
    uint32_t id;
};

struct PathLink;

struct Node {
    // Nodes come from blocks of many: a scene of many nodes costs no
    // allocation of its own per node.
    static void* operator new(size_t pSize);
    static void operator delete(void* pNode, size_t pSize) noexcept;

    uint32_t id = 0;
    uint32_t nextDynId = 0;  // beside the id: no padding after either
    const KindInfo* kind = nullptr;
    std::string name;  // namespace included
    IdVector parents;
    IdVector children;
    std::vector<NodeAttr> dyn;  // dynamic attributes, flat
    PlugValues<PlugKey, PlugValue, PlugKeyHash> values;
    // Logical indices that exist, per array attribute id (first level).
    std::unique_ptr<std::unordered_map<uint32_t, std::vector<int32_t>>> elements;
    IdVector conns;  // connections touching this node
    // The first path built for the node, retained, valid while the scene's
    // dagGeneration is the one noted.
    PathLink* firstPath = nullptr;
    uint64_t firstPathGeneration = 0;
};

struct Connection {
    bool alive = false;
    uint32_t srcNode = 0, dstNode = 0;
    PlugKey src, dst;
    AttrPtr srcAttr, dstAttr;
};

// A plug as the internals pass it.
struct Plug {
    uint32_t node = 0;
    AttrPtr attr;
    uint32_t attrId = 0;
    int32_t i0 = -1, i1 = -1;
    bool IsNull() const { return node == 0 || !attr; }
    PlugKey Key() const { return PlugKey{attrId, i0, i1}; }
};

// ---- Paths -------------------------------------------------------------------

struct PathLink {
    // Links come from blocks of many, as nodes do: each node keeps one.
    static void* operator new(size_t pSize);
    static void operator delete(void* pLink, size_t pSize) noexcept;

    uint32_t node;
    PathLink* parent;
    uint32_t refs;
    uint32_t depth;
};
PathLink* NewLink(uint32_t pNode, PathLink* pParent);
void Retain(PathLink* p);
void Release(PathLink* p);

// ---- Objects -----------------------------------------------------------------

struct ObjectBody {
    enum Kind : uint8_t { kAttribute, kMatrixData, kComponent, kPlugin } kind;
    AttrPtr attr;
    MMatrix matrix;
    uint32_t plugin = 0;
    MFn::Type componentType = MFn::kInvalid;
    std::vector<int32_t> indices;
};

// Private members of the API classes.
struct Access {
    static uint32_t Node(const MObject& p) { return p.mNode; }
    static const std::shared_ptr<ObjectBody>& Body(const MObject& p) { return p.mBody; }
    static MObject FromNode(uint32_t pId) { MObject o; o.mNode = pId; return o; }
    static MObject FromBody(std::shared_ptr<ObjectBody> pBody) { MObject o; o.mBody = std::move(pBody); return o; }
    static MObject FromAttr(const AttrPtr& pAttr);
    static PathLink* Link(const MDagPath& p) { return p.mLink; }
    static MDagPath FromLink(PathLink* pLink);  // retains
    static Plug ToPlug(const MPlug& p);
    static MPlug FromPlug(const Plug& p);
};

// ---- Record, counters, faults ---------------------------------------------------

// One call site of the API: interned once, counted by index.
struct CallSite {
    explicit CallSite(const char* pName);
    const char* name;
    uint32_t id;
};

// Records and counts one API call; a fault set for it makes it fail at
// once (Failed()). Done() records the outcome and writes the status out.
class ApiCall {
public:
    ApiCall(const CallSite& pSite, MStatus* pStatus);
    bool Failed() const { return mFailed; }
    const MStatus& Status() const { return mStatus; }
    MStatus Done(const MStatus& pStatus);
    MStatus Done(MStatus::MStatusCode pCode, const std::string& pText) { return Done(MStatus(pCode, pText)); }

private:
    MStatus* mOut;
    size_t mEntry;
    bool mFailed = false;
    MStatus mStatus;
};

#define VESK_CALL(pName, pStatusOut)                        \
    static const ::vesk::detail::CallSite sCallSite(pName); \
    ::vesk::detail::ApiCall lCall(sCallSite, pStatusOut)

// ---- Interpreter values -----------------------------------------------------------

struct Value {
    enum Type : uint8_t { kNone, kInt, kDouble, kString, kStringArray, kIntArray, kDoubleArray };
    Type type = kNone;
    bool literal = false;  // a quoted string, never a flag
    int64_t i = 0;
    double d = 0.0;
    std::string s;  // string, or the source text of a number
    std::vector<std::string> sa;
    std::vector<int> ia;
    std::vector<double> da;

    static Value Int(int64_t p) { Value v; v.type = kInt; v.i = p; return v; }
    static Value Double(double p) { Value v; v.type = kDouble; v.d = p; return v; }
    static Value String(const std::string& p) { Value v; v.type = kString; v.s = p; return v; }
    bool IsNumber() const { return type == kInt || type == kDouble; }
    double Number() const { return type == kInt ? static_cast<double>(i) : d; }
    std::string Text() const;  // host number formatting for numbers
};

// ---- User interface ---------------------------------------------------------------

struct Control {
    std::string name;
    std::string kind;
    std::string parent;  // "" for windows
    std::vector<std::string> children;
    std::map<std::string, std::string> props;  // long flag name -> text
    bool shown = false;
};

// ---- Commands and plug-ins -----------------------------------------------------------

struct Invocation;
typedef MStatus (*BuiltinHandler)(Invocation& pCall, Value& pResult);

struct FlagSpec {
    const char* longName;
    const char* shortName;
    const char* args;  // one letter per argument: s string, i int, d double, b bool
    bool multi;
};

struct CommandSpec {
    const char* word;
    std::vector<FlagSpec> flags;
    bool queryMode;  // -q and -e switch modes; flags then take no arguments when queried
    int minPositional, maxPositional;  // maxPositional -1: any
    BuiltinHandler handler;
};

struct CommandEntry {
    enum Kind : uint8_t { kBuiltin, kPlugin, kProcedure } kind = kBuiltin;
    const CommandSpec* spec = nullptr;
    void* (*creator)() = nullptr;
    uint32_t plugin = 0;
    // Procedures (test-defined script procedures) only.
    std::vector<std::string> (*procedure)(const std::vector<std::string>&, void*) = nullptr;
    void* procedureData = nullptr;
};

struct TranslatorEntry {
    void* (*creator)() = nullptr;
    uint32_t plugin = 0;
    std::string name;
};

struct PluginRecord {
    uint32_t id = 0;
    std::string name;  // file name without ".so" (in-process: the given name)
    std::string path;
    void* handle = nullptr;  // null for in-process plug-ins
    std::string vendor, version, apiVersion;
    bool loaded = false;
};

struct Fault {
    uint32_t remaining;  // calls left before it fires
    MStatus::MStatusCode code;
};

struct InternalEntry {
    RecordEntry::Kind kind;
    int32_t status;
    const char* call;  // API entries
    uint32_t text;     // index into texts, other entries
};

struct CommandRecordInfo {
    std::string word;
    std::vector<std::string> flags;
};

// ---- The host -----------------------------------------------------------------------

struct SelectionItem {
    uint32_t node = 0;
    MDagPath path;
    MObject component;  // null: the whole object
};

struct Scene {
    uint32_t base = 1;  // ids below belong to earlier scenes
    std::vector<std::unique_ptr<Node>> nodes;  // index id - base
    uint32_t world = 0;
    std::unordered_map<std::string, IdVector> byName;
    // How many nodes outside the DAG hold each name: the name rule asks this
    // per new node, and thousands of shapes may share one name.
    std::unordered_map<std::string, uint32_t> nonDagByName;
    ChildIndex childByName;
    std::unordered_map<std::string, uint32_t> nextSuffix;  // name rule counters per stem
    std::unordered_set<std::string> namespaces;  // "a", "a:b"; the root is ""
    std::string currentNamespace;
    std::vector<SelectionItem> selection;
    std::vector<Connection> conns;
    std::vector<uint32_t> freeConns;
    std::unordered_map<uint64_t, std::vector<uint32_t>> connsByDst;  // hash of (node, key) -> connection ids
    // Whether a plug of this scene was ever locked: until one is, no plug
    // is, and setting a value asks nothing about locks.
    bool anyLocked = false;
    bool modified = false;
    uint32_t multiParent = 0;  // nodes with more than one parent (instances)
    // The first paths the nodes keep stand while this does: a parent
    // removed or changed, or a node deleted, moves it on.
    uint64_t dagGeneration = 1;
    // Geometry of mesh and surface shapes, by node id (geometry.h).
    std::unordered_map<uint32_t, std::shared_ptr<struct GeometryData>> geometry;
    // Weights of skin clusters, by node id (slice3skin.cpp).
    std::unordered_map<uint32_t, std::shared_ptr<struct SkinData>> skins;
    // Bases, weights and targets of blend shapes, by node id (blend.h).
    std::unordered_map<uint32_t, std::shared_ptr<struct BlendData>> blends;
    // Curve keys in time order (logical indices), by curve node id: built on
    // first use, kept on appends in time order, dropped when a key time moves.
    struct KeyOrder {
        std::vector<int32_t> logical;
        int32_t maxLogical = -1;
    };
    mutable std::unordered_map<uint32_t, KeyOrder> keyOrders;
};

struct Host {
    Host();
    ~Host();

    Scene scene;
    uint32_t nextId = 1;

    // Settings
    int32_t distanceUnit = 6, angleUnit = 2, timeUnit = 6;
    double currentTime = 0.0, minTime = 0.0, maxTime = 5.0;  // seconds
    bool zUp = false;
    bool batch = false;
    double jointScale = 1.0;  // joint display scale
    std::unordered_map<std::string, Value> optionVars;
    std::unordered_map<std::string, Value> variables;

    // Record and counters
    bool recording = true;
    std::vector<InternalEntry> record;
    std::vector<std::string> texts;
    std::unordered_map<uint32_t, CommandRecordInfo> commandInfo;  // by text index
    mutable std::vector<RecordEntry> recordView;
    mutable size_t recordViewSize = 0;
    std::vector<const char*> callNames;
    std::unordered_map<std::string, uint32_t> callIds;
    std::vector<uint64_t> callCounts;
    std::unordered_map<std::string, uint64_t> commandCounts;
    uint64_t totalApi = 0, totalCommands = 0;

    // Faults
    std::unordered_map<std::string, std::vector<Fault>> faults;
    std::unordered_map<std::string, uint32_t> nextResultLength;

    // Dialogs and test failures
    struct Answer {
        enum Kind : uint8_t { kButton, kDismiss, kFailure } kind;
        std::string button;
    };
    std::deque<Answer> answers;
    std::vector<DialogShown> dialogs;
    TestFailureHook hook = nullptr;
    std::vector<std::string> failures;
    uint32_t canaryRuns = 0;

    // User interface
    std::unordered_map<std::string, Control> controls;
    std::vector<std::string> windowOrder;
    std::string currentParent;
    std::unordered_map<std::string, uint32_t> controlCounters;
    bool channelBoxVisible = true;
    bool attributeEditorVisible = true;

    // Commands, translators, plug-ins
    std::unordered_map<std::string, CommandEntry> commands;
    std::map<std::string, TranslatorEntry> translators;
    std::vector<PluginRecord> plugins;
    uint32_t nextPlugin = 1;
    std::vector<Value*> resultStack;  // results of the plug-in commands running
    uint32_t depth = 0;  // nesting of executeCommand

    // ---- scene ----
    Node* GetNode(uint32_t pId) const {
        if (pId < scene.base) return nullptr;
        size_t lIndex = pId - scene.base;
        return lIndex < scene.nodes.size() ? scene.nodes[lIndex].get() : nullptr;
    }
    Node* World() const { return GetNode(scene.world); }
    // The child of pParent named pName, 0 when there is none.
    uint32_t ChildNamed(uint32_t pParent, const std::string& pName) const;
    void BuildNewScene();
    // Creates a node with a name under the rule; pParent 0 for no parent
    // (DAG nodes: the world).
    Node* CreateNode(const KindInfo* pKind, const std::string& pName, uint32_t pParent);
    std::string DefaultName(const KindInfo* pKind);
    // The name rule: sanitised, with the current namespace, unique in its
    // scope. pFor is the node being named (0 while it does not exist yet).
    std::string SanitiseName(const std::string& pName) const;
    std::string UniqueName(const std::string& pName, uint32_t pFor, const IdVector& pParents, bool pDag);
    bool NameTaken(const std::string& pName, uint32_t pFor, const IdVector& pParents, bool pDag) const;
    std::string Rename(Node* pNode, const std::string& pName);
    void IndexName(Node* pNode);
    void UnindexName(Node* pNode);
    void ReindexName(Node* pNode, const std::string& pName);
    MStatus Reparent(uint32_t pChild, uint32_t pParent, bool pKeepExisting, std::string* pError);
    MStatus RemoveParent(uint32_t pChild, uint32_t pParent);
    void DeleteNodes(const std::vector<uint32_t>& pRoots);
    bool IsDescendant(uint32_t pNode, uint32_t pAncestor) const;

    // Name look-up: nodes, paths, plugs. Errors: kNotFound, kInvalidParameter
    // (ambiguous or malformed), with a message.
    MStatus FindPaths(const std::string& pName, std::vector<PathLink*>& pPaths, std::string* pError);  // links retained
    MStatus ResolveNode(const std::string& pName, uint32_t& pNode, MDagPath* pPath, std::string* pError);
    MStatus ResolvePlug(const std::string& pText, Plug& pPlug, std::string* pError);
    std::string FullPathName(PathLink* pLink) const;
    std::string PartialPathName(PathLink* pLink) const;
    bool LinkValid(const PathLink* pLink) const;
    PathLink* FirstPath(uint32_t pNode);  // retained; null when not in the DAG
    std::vector<uint32_t> pathChain;  // FirstPath's nodes still to walk down
    // Drops the first paths kept (a new scene).
    void ForgetPaths();
    std::vector<PathLink*> AllPathsOf(uint32_t pNode);  // retained, instance order

    // ---- attributes and values ----
    bool FindAttr(const Node* pNode, const std::string& pName, AttrPtr& pAttr, uint32_t& pId) const;
    bool AttrId(const Node* pNode, const AttrDef* pDef, uint32_t& pId) const;
    uint32_t AttributeCount(const Node* pNode) const;
    bool AttributeAt(const Node* pNode, uint32_t pIndex, AttrPtr& pAttr, uint32_t& pId) const;
    MStatus AddAttribute(Node* pNode, const AttrPtr& pAttr);
    MStatus RemoveAttribute(Node* pNode, const AttrPtr& pAttr);
    bool IsDynamic(const Node* pNode, uint32_t pId) const;
    Plug MakePlug(uint32_t pNode, const AttrPtr& pAttr, uint32_t pId) const;
    // Ids of the attribute path's array levels, root first.
    std::vector<const AttrDef*> ArrayLevels(const AttrDef* pAttr) const;
    bool PlugComplete(const Plug& pPlug) const;  // every array level indexed
    PlugValue* FindValue(const Plug& pPlug) const;
    PlugValue& EditValue(const Plug& pPlug);
    bool IsLocked(const Plug& pPlug) const;
    MStatus SetLocked(const Plug& pPlug, bool pLocked);
    // Leaf numbers in internal units.
    MStatus GetNumber(const Plug& pPlug, double& pValue, std::string* pError) const;
    MStatus SetNumber(const Plug& pPlug, double pValue, std::string* pError);
    MStatus GetText(const Plug& pPlug, std::string& pValue, std::string* pError) const;
    MStatus SetText(const Plug& pPlug, const std::string& pValue, std::string* pError);
    MStatus GetMatrix(const Plug& pPlug, MMatrix& pValue, std::string* pError) const;
    MStatus SetMatrix(const Plug& pPlug, const MMatrix& pValue, std::string* pError);
    void NoteElement(const Plug& pPlug);
    std::vector<int32_t> ExistingElements(const Plug& pArrayPlug) const;
    // The curve's key logical indices sorted by time; empty for no curve.
    const std::vector<int32_t>& KeyOrderOf(uint32_t pCurve) const;
    void KeyTimeWritten(const Plug& pPlug, double pTime);
    void DropKeyOrder(uint32_t pCurve) { scene.keyOrders.erase(pCurve); }
    std::string PlugName(const Plug& pPlug, bool pLongNames, bool pFullPath) const;

    // Transform values
    MMatrix LocalMatrix(uint32_t pNode) const;
    MMatrix PathMatrix(const PathLink* pLink, bool pInclusive) const;
    double Leaf(uint32_t pNode, const char* pName) const;
    void SetLeaf(uint32_t pNode, const char* pName, double pValue);

    // ---- connections ----
    MStatus Connect(const Plug& pSource, const Plug& pDestination, std::string* pError);
    MStatus Disconnect(const Plug& pSource, const Plug& pDestination, std::string* pError);
    const Connection* SourceOf(const Plug& pDestination) const;
    std::vector<const Connection*> DestinationsOf(const Plug& pSource) const;
    void DropConnections(Node* pNode);

    // ---- namespaces ----
    bool NamespaceExists(const std::string& pName) const;

    // ---- record ----
    uint32_t Intern(const char* pName);
    size_t RecordApi(uint32_t pCall, int32_t pStatus);
    size_t RecordText(RecordEntry::Kind pKind, const std::string& pText, int32_t pStatus = 0);
    void SetStatus(size_t pEntry, int32_t pStatus);
    bool TakeFault(const std::string& pKind, MStatus::MStatusCode& pCode);
    void Error(const std::string& pText) { RecordText(RecordEntry::kError, pText); }
    void FailTest(const std::string& pText);
    void Touch() { scene.modified = true; }

    // ---- commands ----
    void RegisterBuiltins();
    MStatus Execute(const std::string& pText, Value& pResult, bool pDisplay);
};

Host& H();

// Registration tables of the built-in commands (scene and user interface).
void AddSceneCommands(Host& pHost);
void AddUiCommands(Host& pHost);
void AddShadingCommands(Host& pHost);  // shadingcommands.cpp
void AddSlice2Commands(Host& pHost);   // slice2commands.cpp
void AddQueryCommands(Host& pHost);    // querycommands.cpp
void AddSlice3Commands(Host& pHost);   // slice3commands.cpp
void AddProcedureCommands(Host& pHost);  // procedures.cpp
// Component names ("a.vtx[3]", "a.vtx[0:2]", "a.cv[1][2]", "a.cv[0:1][2]"):
// false, nothing touched, for a name without a component part; otherwise
// pStatus tells whether it resolved (slice3components.cpp).
bool ResolveComponent(const std::string& pName, uint32_t& pNode, MDagPath& pPath, MObject& pComponent, MStatus& pStatus,
                      std::string* pError);
// Two components of the same kind holding the same elements (null: whole).
bool SameComponent(const MObject& pA, const MObject& pB);
// Registers each of pSpecs as a built-in command.
void AddBuiltinCommands(Host& pHost, const std::vector<CommandSpec>& pSpecs);

// Parsed flags and arguments of one built-in command.
struct ParsedFlag {
    const FlagSpec* spec;
    std::vector<Value> args;
};
struct Invocation {
    std::string word;
    std::vector<ParsedFlag> flags;
    std::vector<Value> positional;
    bool query = false, edit = false;
    std::string error;  // set by a failing handler

    bool Has(const char* pLongName) const { return Get(pLongName) != nullptr; }
    const ParsedFlag* Get(const char* pLongName) const;
    std::vector<const ParsedFlag*> All(const char* pLongName) const;
    MStatus Fail(MStatus::MStatusCode pCode, const std::string& pText) { error = pText; return MStatus(pCode, pText); }
};

bool TokenizeWithOffsets(const std::string& pText, std::vector<Token>& pTokens, std::vector<size_t>& pOffsets, std::string* pError);

// Value conversions the flag parser and the handlers share.
bool ToBool(const Value& pValue, bool& pOut);
bool ToInt(const Value& pValue, int64_t& pOut);

}  // namespace detail
}  // namespace vesk
