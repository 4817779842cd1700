// KStreamOptionsBase: the option object shared by the DXF, OBJ and 3DS
// readers and writers. An indexed table of numbered options (one numbering
// across the three formats, so option 2 is "Force Triangulation" wherever it
// is used), each with a value, a valid flag, a mode, a type, a display name
// and a group, plus a few export settings and a take name. Each format's
// subclass fills its own slots in Reset.
//
// Slot 0 is never used: every accessor touches only indexes 1 to 17 and
// answers any other index with a fixed default.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"
#include "object/kstreamoptions.h"

namespace vynsdk_400 {

class KStreamOptionsBase : public KStreamOptions {
    KCLASSID_DECLARE(KStreamOptionsBase)

public:
    enum EOption : int {
        kOptionNone = 0,
        kOptionCreateReferenceNode = 1,
        kOptionForceTriangulation = 2,
        kOptionEvaluateDeformations = 3,
        kOptionWeldVertices = 4,
        kOptionObjectDerivation = 5,
        kOptionObjectDerivationList = 6,
        kOptionMaterials = 7,
        kOptionTextureMapping = 8,
        kOptionAnim = 9,
        kOptionGeometries = 10,
        kOptionLights = 11,
        kOptionCamera = 12,
        kOptionAmbientLight = 13,
        kOptionRescale = 14,
        kOptionReduceKeys = 15,
        kOptionSmoothGroup = 16,
        kOptionUVPerPolygon = 17
    };
    // Slots 0 to 17; only 1 to 17 are addressable.
    static constexpr int kOptionSlotCount = 18;

    enum EOptionMode { kModeImport = 0, kModeExport = 1, kModeBoth = 2 };
    // kTypeList: the value indexes one of the labels the name lists,
    // separated by "~".
    enum EOptionType { kTypeNone = 0, kTypeBool = 1, kTypeList = 2 };

    // No reader or writer of the geometry formats reads these two.
    enum EExportContentType : int32_t {
        kExportContentNone = 0,
        kExportContentGeometry = 1,
        kExportContentAnimation = 2,
        kExportContentGeometryAndAnimation = 3,
        kExportContentAll = 4
    };
    enum ETakeStartEnd : int32_t { kTakeStartEndFromTimeline = 0, kTakeStartEndFromTake = 1 };

    // Every slot value 0, not valid, mode both, type bool (slot 0: none),
    // empty name, group 0; export settings at their defaults. Does not call
    // Reset: each subclass constructor calls its own.
    KStreamOptionsBase();
    ~KStreamOptionsBase() override;

    // True for this class and its ancestors (KStreamOptions, KObject, KPlug).
    bool Is(int pClassId) const override;

    // Whether the options keep a take name: false here.
    virtual bool HandleTakes() const;

    // Copies the callbacks and all 18 slots; leaves the export settings and
    // the take name as they were.
    KStreamOptionsBase& operator=(KStreamOptionsBase const& pOther);

    // Indexes outside 1..17: setters ignore them; getters answer 0, false,
    // kModeBoth, kTypeNone, empty text and kOptionNone.
    void SetOption(EOption pOption, int pValue);
    int GetOption(EOption pOption) const;
    void SetValid(EOption pOption, bool pValid);
    bool IsValid(EOption pOption) const;
    void SetMode(EOption pOption, EOptionMode pMode);
    EOptionMode GetMode(EOption pOption) const;
    void SetType(EOption pOption, EOptionType pType);
    EOptionType GetType(EOption pOption) const;
    void SetName(EOption pOption, KString const& pName);
    KString GetName(EOption pOption) const;
    void SetGroupId(EOption pOption, EOption pGroupId);
    EOption GetGroupId(EOption pOption) const;

    // Plain stores, no checks.
    void SetExportContentType(EExportContentType pType) { mExportContentType = pType; }
    EExportContentType GetExportContentType() const { return mExportContentType; }
    void SetOverwriteExistingFiles(bool pOverwrite) { mOverwriteExistingFiles = pOverwrite; }
    bool GetOverwriteExistingFiles() const { return mOverwriteExistingFiles; }
    void SetAddPrefix(bool pAddPrefix) { mAddPrefix = pAddPrefix; }
    bool GetAddPrefix() const { return mAddPrefix; }
    void SetTakeStartEnd(ETakeStartEnd pTakeStartEnd) { mTakeStartEnd = pTakeStartEnd; }
    ETakeStartEnd GetTakeStartEnd() const { return mTakeStartEnd; }

    // Stored only when HandleTakes(); null text stores an empty name.
    void SetTakeName(char const* pName);
    // The stored text when HandleTakes(), else null.
    char const* GetTakeName() const;

protected:
    // Sets every field of one slot; a Reset helper for the subclasses.
    void SetSlot(EOption pOption, int pValue, EOptionMode pMode, EOptionType pType, char const* pName,
                 EOption pGroupId);

private:
    KStreamOptionsBase(KStreamOptionsBase const&) = delete;
    static bool InRange(EOption pOption) { return pOption >= 1 && pOption < kOptionSlotCount; }

    struct Slot {
        int32_t mValue;
        bool mValid;
        EOptionMode mMode;
        EOptionType mType;
        KString mName;
        EOption mGroupId;
    };
    Slot mSlots[kOptionSlotCount];

    EExportContentType mExportContentType;
    bool mOverwriteExistingFiles;
    bool mAddPrefix;
    ETakeStartEnd mTakeStartEnd;
    KString mTakeName;
};

}  // namespace vynsdk_400
