// The node kinds this host knows, with their type numbers and attributes.
#include <algorithm>
#include <cmath>

#include "host.h"
#include "vesk/mfnattribute.h"

namespace vesk {
namespace detail {

// Builds a table of node kinds on first use and answers lookups in it by name. BuildTable creates
// a kind with NewKind, which copies the base kind's attributes as they stand at that moment, and
// then appends the kind's own through AddFlat, so a base must be complete before another kind is
// derived from it. An attribute's id is its position in the kind's list; base attributes are
// copied first and in order, so an inherited attribute keeps its id. The definitions themselves
// are shared pointers, so changing one changes it for the base and for the kinds derived from it.
MFn::Type AttrDef::ApiType() const {
    switch (kind) {
    case AttrKind::kNumeric:
        // Three-part numeric parents have types of their own: "scale" reports kAttribute3Double,
        // while its child "scaleX", a plain kDouble, reports kNumericAttribute.
        if (dataType == MFnNumericData::k3Double) return MFn::kAttribute3Double;
        if (dataType == MFnNumericData::k3Float) return MFn::kAttribute3Float;
        return MFn::kNumericAttribute;
    case AttrKind::kUnit: return MFn::kUnitAttribute;
    case AttrKind::kEnum: return MFn::kEnumAttribute;
    case AttrKind::kTyped: return MFn::kTypedAttribute;
    case AttrKind::kMatrix: return MFn::kMatrixAttribute;
    case AttrKind::kMessage: return MFn::kMessageAttribute;
    case AttrKind::kCompound: return MFn::kCompoundAttribute;
    }
    // Reached only when kind matches none of the cases, so a new AttrKind without a case here
    // reports the generic type.
    return MFn::kAttribute;
}

// An enum counts as integral whatever its dataType, since enum attributes are made with type 0.
// Unit, typed and matrix attributes never do.
bool AttrDef::IsIntegral() const {
    if (kind == AttrKind::kEnum) return true;
    if (kind != AttrKind::kNumeric) return false;
    switch (dataType) {
    case MFnNumericData::kBoolean:
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kInt: return true;
    default: return false;
    }
}

// Sets just these five fields. Array, computed, writable and keyable keep the defaults of AttrDef
// until the caller changes them on the returned object.
AttrPtr MakeAttr(const std::string& pLong, const std::string& pShort, AttrKind pKind, int32_t pType, double pDefault) {
    AttrPtr lAttr = std::make_shared<AttrDef>();
    lAttr->longName = pLong;
    lAttr->shortName = pShort;
    lAttr->kind = pKind;
    lAttr->dataType = pType;
    lAttr->defaultValue = pDefault;
    return lAttr;
}

// Builds a parent with three children, whose names are the parent's plus one suffix character
// each. With the suffixes "XYZ", "translate"/"t" gets "translateX"/"tx", "translateY"/"ty" and
// "translateZ"/"tz". pSuffixes must hold at least three characters.
AttrPtr MakeTriple(const std::string& pLong, const std::string& pShort, AttrKind pKind, int32_t pType, double pDefault,
                   const char* pSuffixes) {
    // A numeric triple gets a numeric parent, k3Float for kFloat and k3Double for any other type.
    // Other kinds, such as units, get a compound parent with data type 0, and only the children
    // carry the unit.
    AttrPtr lParent = MakeAttr(pLong, pShort, pKind == AttrKind::kNumeric ? AttrKind::kNumeric : AttrKind::kCompound,
                               pKind == AttrKind::kNumeric ? (pType == MFnNumericData::kFloat ? MFnNumericData::k3Float : MFnNumericData::k3Double) : 0);
    for (uint32_t i = 0; i < 3; ++i) {
        std::string lSuffix(1, pSuffixes[i]);
        // The cast comes first because tolower is undefined for negative char values.
        std::string lShortSuffix(1, static_cast<char>(std::tolower(static_cast<unsigned char>(pSuffixes[i]))));
        AttrPtr lChild = MakeAttr(pLong + lSuffix, pShort + lShortSuffix, pKind, pType, pDefault);
        lChild->parent = lParent;
        lChild->childIndex = i;
        lParent->children.push_back(lChild);
    }
    return lParent;
}

// kInvalid matches every kind, so it works as "no filter". A caller that wants a no for kInvalid
// must test it beforehand, as MDagPath::hasFn does.
bool KindInfo::IsA(MFn::Type pType) const {
    if (pType == MFn::kInvalid) return true;
    for (MFn::Type lType : isa)
        if (lType == pType) return true;
    return false;
}

namespace {

// The vector owns the kinds; byName and world only point into it. Holding them through unique_ptr
// keeps those addresses fixed while the vector grows.
struct KindTable {
    std::vector<std::unique_ptr<KindInfo>> kinds;
    std::unordered_map<std::string, const KindInfo*> byName;
    const KindInfo* world = nullptr;
};

// Appends an attribute and then its children, depth first, so a parent directly precedes its
// children: if "scale" gets id n, scaleX, scaleY and scaleZ get n+1 to n+3. Children must be
// attached before this call, or they get no id.
void AddFlat(KindInfo& pKind, const AttrPtr& pAttr) {
    pAttr->added = true;
    uint32_t lId = static_cast<uint32_t>(pKind.attrs.size());
    pKind.attrs.push_back(pAttr);
    // Long and short names share one map, and emplace keeps the first entry. If a name is already
    // taken, perhaps by an inherited attribute, it goes on leading to the earlier id; the new
    // attribute is then found only by id or definition.
    pKind.byName.emplace(pAttr->longName, lId);
    pKind.byName.emplace(pAttr->shortName, lId);
    pKind.byDef.emplace(pAttr.get(), lId);
    for (const AttrPtr& lChild : pAttr->children) AddFlat(pKind, lChild);
}

// pIsa lists the kind's own type first, followed by its ancestors, and must not be empty. Without
// a base the kind starts with no attributes.
KindInfo* NewKind(KindTable& pTable, const char* pName, std::vector<MFn::Type> pIsa, const KindInfo* pBase) {
    std::unique_ptr<KindInfo> lKind(new KindInfo);
    lKind->name = pName;
    lKind->type = pIsa.front();
    lKind->isa = pIsa;
    lKind->transformLike = std::find(pIsa.begin(), pIsa.end(), MFn::kTransform) != pIsa.end();
    // The id depends on how many kinds exist already: dependNode gets 0x56450000, dagNode
    // 0x56450001, world 0x56450002. Inserting or moving a NewKind call therefore shifts the ids of
    // the kinds after it.
    lKind->typeId = 0x56450000u + static_cast<uint32_t>(pTable.kinds.size());
    // The dag and shape flags are inherited, but creatable and world are not. That is why a
    // locator does not take over creatable = false from its base "shape".
    if (pBase) {
        lKind->dag = pBase->dag;
        lKind->shape = pBase->shape;
        for (const AttrPtr& lAttr : pBase->attrs) {
            uint32_t lId = static_cast<uint32_t>(lKind->attrs.size());
            lKind->attrs.push_back(lAttr);
            lKind->byName.emplace(lAttr->longName, lId);
            lKind->byName.emplace(lAttr->shortName, lId);
            lKind->byDef.emplace(lAttr.get(), lId);
        }
    }
    // The raw pointer is taken before the move below leaves lKind empty.
    KindInfo* lRaw = lKind.get();
    pTable.byName.emplace(pName, lRaw);
    pTable.kinds.push_back(std::move(lKind));
    return lRaw;
}

AttrPtr Bool(const char* pLong, const char* pShort, double pDefault) { return MakeAttr(pLong, pShort, AttrKind::kNumeric, MFnNumericData::kBoolean, pDefault); }
AttrPtr Matrix(const char* pLong, const char* pShort, bool pArray, uint8_t pComputed) {
    AttrPtr lAttr = MakeAttr(pLong, pShort, AttrKind::kMatrix, 0);
    lAttr->array = pArray;
    lAttr->computed = pComputed;
    // A computed matrix is a result of the node, so it can't be written to.
    if (pComputed) lAttr->writable = false;
    return lAttr;
}

// Limits of one transform channel: minimum and maximum values, and their
// enable flags.
void AddLimits(KindInfo& pKind, const char* pChannel, const char* pShort, AttrKind pKind2, int32_t pType, double pMin, double pMax) {
    std::string lChannel(pChannel), lShort(pShort);
    // The channel goes into the middle of the names: "Translate" with "t" gives
    // minTranslateLimit/mntl, with children such as minTranslateLimitX/mntlx.
    AddFlat(pKind, MakeTriple("min" + lChannel + "Limit", "mn" + lShort + "l", pKind2, pType, pMin));
    AddFlat(pKind, MakeTriple("max" + lChannel + "Limit", "mx" + lShort + "l", pKind2, pType, pMax));
    // The enable flags default to 0, so a new node has its limits switched off.
    AddFlat(pKind, MakeTriple("min" + lChannel + "LimitEnable", "mn" + lShort + "le", AttrKind::kNumeric, MFnNumericData::kBoolean, 0.0));
    AddFlat(pKind, MakeTriple("max" + lChannel + "LimitEnable", "mx" + lShort + "le", AttrKind::kNumeric, MFnNumericData::kBoolean, 0.0));
}

#include "kinds2.inc"
#include "kindsdeform.inc"

KindTable* BuildTable() {
    KindTable* lTable = new KindTable;
    const int32_t kDist = MFnUnitAttribute::kDistance, kAng = MFnUnitAttribute::kAngle;

    // The root of the other kinds built here. Its "message" attribute comes first and so has id 0
    // in each kind derived from it.
    KindInfo* lDepend = NewKind(*lTable, "dependNode", {MFn::kDependencyNode}, nullptr);
    lDepend->creatable = false;
    AddFlat(*lDepend, MakeAttr("message", "msg", AttrKind::kMessage, 0));

    KindInfo* lDag = NewKind(*lTable, "dagNode", {MFn::kDagNode, MFn::kDependencyNode}, lDepend);
    lDag->dag = true;
    lDag->creatable = false;
    AddFlat(*lDag, Bool("visibility", "v", 1.0));
    AddFlat(*lDag, Matrix("worldMatrix", "wm", true, kWorldMatrix));
    AddFlat(*lDag, Matrix("worldInverseMatrix", "wim", true, kWorldInverseMatrix));
    AddFlat(*lDag, Matrix("parentMatrix", "pm", true, kParentMatrix));
    AddFlat(*lDag, Matrix("matrix", "m", false, kLocalMatrix));

    // The world derives from dependNode, not dagNode, so it has no visibility or matrix
    // attributes; for the same reason its dag flag has to be set by hand.
    KindInfo* lWorld = NewKind(*lTable, "world", {MFn::kWorld, MFn::kDagNode, MFn::kDependencyNode}, lDepend);
    lWorld->dag = true;
    lWorld->world = true;
    lWorld->creatable = false;
    lTable->world = lWorld;

    KindInfo* lTransform = NewKind(*lTable, "transform", {MFn::kTransform, MFn::kDagNode, MFn::kDependencyNode}, lDag);
    AttrPtr lTranslate = MakeTriple("translate", "t", AttrKind::kUnit, kDist, 0.0);
    AttrPtr lRotate = MakeTriple("rotate", "r", AttrKind::kUnit, kAng, 0.0);
    AttrPtr lScale = MakeTriple("scale", "s", AttrKind::kNumeric, MFnNumericData::kDouble, 1.0);
    // The parents and their children are marked one by one, because the flag is stored on each
    // definition and isn't passed down.
    for (const AttrPtr& lTriple : {lTranslate, lRotate, lScale}) {
        lTriple->keyable = true;
        for (const AttrPtr& lChild : lTriple->children) lChild->keyable = true;
        AddFlat(*lTransform, lTriple);
    }
    // Shear is put together by hand because its suffixes XY, XZ and YZ are two characters long and
    // MakeTriple appends just one. The parent and childIndex links must be set here as MakeTriple
    // would set them.
    AttrPtr lShear = MakeAttr("shear", "sh", AttrKind::kNumeric, MFnNumericData::k3Double);
    const char* lShearNames[3][2] = {{"shearXY", "shxy"}, {"shearXZ", "shxz"}, {"shearYZ", "shyz"}};
    for (uint32_t i = 0; i < 3; ++i) {
        AttrPtr lChild = MakeAttr(lShearNames[i][0], lShearNames[i][1], AttrKind::kNumeric, MFnNumericData::kDouble);
        lChild->parent = lShear;
        lChild->childIndex = i;
        lShear->children.push_back(lChild);
    }
    AddFlat(*lTransform, lShear);
    AttrPtr lOrder = MakeAttr("rotateOrder", "ro", AttrKind::kEnum, 0);
    const char* lOrders[6] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
    // The enum value is the position in the list: xyz is 0, zyx is 5.
    for (int16_t i = 0; i < 6; ++i) lOrder->fields.emplace_back(lOrders[i], i);
    AddFlat(*lTransform, lOrder);
    AddFlat(*lTransform, MakeTriple("rotateAxis", "ra", AttrKind::kUnit, kAng, 0.0));
    AddFlat(*lTransform, MakeTriple("rotatePivot", "rp", AttrKind::kUnit, kDist, 0.0));
    AddFlat(*lTransform, MakeTriple("rotatePivotTranslation", "rpt", AttrKind::kUnit, kDist, 0.0));
    AddFlat(*lTransform, MakeTriple("scalePivot", "sp", AttrKind::kUnit, kDist, 0.0));
    AddFlat(*lTransform, MakeTriple("scalePivotTranslation", "spt", AttrKind::kUnit, kDist, 0.0));
    AddFlat(*lTransform, Bool("inheritsTransform", "it", 1.0));
    AddLimits(*lTransform, "Translate", "t", AttrKind::kUnit, kDist, -1.0, 1.0);
    // The default range is one full turn either way, in radians.
    AddLimits(*lTransform, "Rotate", "r", AttrKind::kUnit, kAng, -6.283185307179586, 6.283185307179586);
    AddLimits(*lTransform, "Scale", "s", AttrKind::kNumeric, MFnNumericData::kDouble, -1.0, 1.0);

    KindInfo* lJoint = NewKind(*lTable, "joint", {MFn::kJoint, MFn::kTransform, MFn::kDagNode, MFn::kDependencyNode}, lTransform);
    AddFlat(*lJoint, MakeTriple("jointOrient", "jo", AttrKind::kUnit, kAng, 0.0));

    // Locator and camera get their shape flag from here through NewKind, which is what
    // extendToShape and hasFn test.
    KindInfo* lShape = NewKind(*lTable, "shape", {MFn::kShape, MFn::kDagNode, MFn::kDependencyNode}, lDag);
    lShape->shape = true;
    lShape->creatable = false;

    KindInfo* lLocator = NewKind(*lTable, "locator", {MFn::kLocator, MFn::kShape, MFn::kDagNode, MFn::kDependencyNode}, lShape);
    AddFlat(*lLocator, MakeTriple("localPosition", "lp", AttrKind::kUnit, kDist, 0.0));
    AddFlat(*lLocator, MakeTriple("localScale", "ls", AttrKind::kNumeric, MFnNumericData::kDouble, 1.0));

    KindInfo* lCamera = NewKind(*lTable, "camera", {MFn::kCamera, MFn::kShape, MFn::kDagNode, MFn::kDependencyNode}, lShape);
    AddFlat(*lCamera, MakeAttr("focalLength", "fl", AttrKind::kNumeric, MFnNumericData::kDouble, 35.0));
    AddFlat(*lCamera, Bool("orthographic", "o", 0.0));
    AddFlat(*lCamera, MakeAttr("horizontalFilmAperture", "hfa", AttrKind::kNumeric, MFnNumericData::kDouble, 1.417));
    AddFlat(*lCamera, MakeAttr("verticalFilmAperture", "vfa", AttrKind::kNumeric, MFnNumericData::kDouble, 0.945));
    AddFlat(*lCamera, MakeAttr("nearClipPlane", "ncp", AttrKind::kUnit, kDist, 0.1));
    AddFlat(*lCamera, MakeAttr("farClipPlane", "fcp", AttrKind::kUnit, kDist, 10000.0));

    KindInfo* lPose = NewKind(*lTable, "dagPose", {MFn::kDagPose, MFn::kDependencyNode}, lDepend);
    AttrPtr lMembers = MakeAttr("members", "m", AttrKind::kMessage, 0);
    lMembers->array = true;
    AddFlat(*lPose, lMembers);
    // The names "worldMatrix", "wm" and "m" also occur on dagNode. They don't collide, since
    // dagPose derives from dependNode and each kind has its own name map.
    AddFlat(*lPose, Matrix("worldMatrix", "wm", true, kNotComputed));
    AddFlat(*lPose, Matrix("xformMatrix", "xm", true, kNotComputed));
    AddFlat(*lPose, Bool("bindPose", "bp", 0.0));

    KindInfo* lCurve = NewKind(*lTable, "animCurve", {MFn::kAnimCurve, MFn::kDependencyNode}, lDepend);
    AttrPtr lTimes = MakeAttr("keyTime", "kt", AttrKind::kNumeric, MFnNumericData::kDouble);
    lTimes->array = true;
    AttrPtr lValues = MakeAttr("keyValue", "kv", AttrKind::kNumeric, MFnNumericData::kDouble);
    lValues->array = true;
    AddFlat(*lCurve, lTimes);
    AddFlat(*lCurve, lValues);
    // Connected, it makes a driven-key curve: evaluated at the input's value.
    AddFlat(*lCurve, MakeAttr("input", "i", AttrKind::kNumeric, MFnNumericData::kDouble));
    AttrPtr lOutput = MakeAttr("output", "o", AttrKind::kNumeric, MFnNumericData::kDouble);
    // Computed and not writable go together here as in Matrix, which sets both for matrix
    // attributes.
    lOutput->computed = kCurveOutput;
    lOutput->writable = false;
    AddFlat(*lCurve, lOutput);
    AddCurveTangents(*lCurve);
    // The kinds passed on must have all their attributes by now: a kind that NewKind derives from
    // them copies the list as it is at that point.
    AddSlice2Kinds(*lTable, lTransform, lShape, lCamera, lDepend);
    AddDeformerKinds(*lTable, lDepend);
    return lTable;
}

// The static is initialised once, even if several threads arrive together. The table is never
// deleted, so pointers from FindKind and WorldKind stay valid until the process ends.
const KindTable& Table() {
    static const KindTable* sTable = BuildTable();
    return *sTable;
}

}  // namespace

// The match is exact and case-sensitive, and an unknown name gives nullptr. Kinds that can't be
// created, such as "dagNode", are found too, so a caller that creates nodes has to look at
// creatable.
const KindInfo* FindKind(const std::string& pName) {
    const KindTable& lTable = Table();
    auto lIt = lTable.byName.find(pName);
    return lIt == lTable.byName.end() ? nullptr : lIt->second;
}

const KindInfo* WorldKind() { return Table().world; }

}  // namespace detail
}  // namespace vesk
