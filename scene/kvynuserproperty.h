// KVynUserProperty: a named, typed value attached to a scene object.
//
// Three forms: detached (a description of its own: name, type, label, range,
// flags), linked (a property handler created a kernel property from the
// description; reads then come from the kernel property), and wrapping (a
// kernel property from the start, no description). The kernel property is
// held by weak handle: once it is destroyed, by whatever road, the user
// property reads as if it had never been linked.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"
#include "object/kobject.h"

class KProperty;

namespace vynsdk_400 {

class KVynSdkManager;
class KVynPropertyHandler;
class KVynColor;

class KVynUserProperty {
public:
    enum EUserPropertyType : int32_t {
        kUnidentified = 0,
        kBool = 1,
        kReal = 2,
        kColor = 3,
        kInteger = 4,
        kVector = 5
    };
    // Bits; each stands for one kernel property-info flag.
    enum EFlags : int32_t {
        kNoFlag = 0,
        kAnimatable = 1,  // info flag 2; on linking also the property's flag 8 (animated)
        kUser = 2,        // info flag 0x40
        kTemporary = 4    // info flag 0x80
    };

    // Detached, type from its name, infinite range, no flags. Null texts
    // count as empty.
    KVynUserProperty(KVynSdkManager& pManager, char const* pName, char const* pTypeName, char const* pLabel);
    KVynUserProperty(KVynSdkManager& pManager, char const* pName, EUserPropertyType pType, char const* pLabel,
                     EFlags pFlags);
    // Wraps a kernel property; no description, no handler.
    KVynUserProperty(KVynSdkManager& pManager, KProperty* pProperty);
    // Never touches the kernel property.
    ~KVynUserProperty();
    // Copies nothing.
    KVynUserProperty& operator=(KVynUserProperty const&) { return *this; }

    // ---- Links
    void SetPropertyHandler(KVynPropertyHandler* pHandler);
    // Null once the handler is gone.
    KVynPropertyHandler* GetPropertyHandler() const;
    // The linked kernel property; null while detached or once it is gone.
    KProperty* GetKProperty() const;
    bool IsLinked() const { return GetKProperty() != nullptr; }
    bool operator==(KProperty* pProperty) const { return pProperty && pProperty == GetKProperty(); }

    // ---- Name, label, type
    KString GetName() const;
    // With pNameIfEmpty, the name stands in for an empty label.
    KString GetLabel(bool pNameIfEmpty) const;
    void SetLabel(KString pLabel);
    EUserPropertyType GetPropertyType() const;
    // Null for a value outside the table.
    static char const* GetPropertyTypeName(EUserPropertyType pType);
    // The user type of a kernel type code.
    static EUserPropertyType GetPropertyTypeFromKernelType(kPropertyType pType);

    // ---- Flags
    void ModifyFlag(EFlags pFlags, bool pOn);
    // Linked: only the single bits are recognised. Detached: any bit set.
    bool GetFlag(EFlags pFlag) const;
    // The flag as a wrapper linked to pProperty reads it; false for null.
    static bool GetFlagOf(KProperty* pProperty, EFlags pFlag);
    // The same for pOwner's entry pIndex, read without making a built-in.
    static bool GetFlagOfEntry(KObject const& pOwner, int pIndex, EFlags pFlag);

    // ---- Default value. Setters do nothing while detached; a setter that
    // wrote tells the handler (DefaultValueChanged). Getters leave their
    // outputs as they were when there is nothing to read.
    void SetDefaultValue(bool pValue);
    // Only into a float or double kernel property.
    void SetDefaultValue(double pValue);
    // Only into an int or enum kernel property.
    void SetDefaultValue(int pValue);
    // Red, green, blue into a colour kernel property; alpha of an RGBA
    // property becomes 1.
    void SetDefaultValue(KVynColor& pColor);
    // A colour (x, y, z, 1) into a colour property, (x, y, z) into a vector.
    void SetDefaultValue(double pX, double pY, double pZ);
    void GetDefaultValue(bool& pValue) const;
    void GetDefaultValue(double& pValue) const;
    void GetDefaultValue(int& pValue) const;
    // Red, green and blue; the colour's alpha is left as it was.
    void GetDefaultValue(KVynColor& pColor) const;
    void GetDefaultValue(double& pX, double& pY, double& pZ) const;
    // What a wrapper linked to pProperty reads; nothing for null.
    static void GetDefaultValueOf(KProperty* pProperty, double& pValue);
    static void GetDefaultValueOf(KProperty* pProperty, double& pX, double& pY, double& pZ);

    // ---- Range
    void SetMinLimit(double pMin);
    void SetMaxLimit(double pMax);
    void SetLimits(double pMin, double pMax);
    double GetMinLimit() const;
    double GetMaxLimit() const;

    KVynSdkManager& GetSdkManager() const { return *mManager; }

private:
    friend class KVynPropertyHandler;
    friend class KVynSdkManager;

    struct Description {
        KString mName;
        EUserPropertyType mType;
        KString mLabel;
        double mMin;
        double mMax;
        int32_t mFlags;
    };

    KVynUserProperty(KVynUserProperty const&) = delete;
    void Init(char const* pName, EUserPropertyType pType, char const* pLabel, EFlags pFlags);
    void SetKProperty(KProperty* pProperty);
    // A weak handle on pPlug kept as its slot and id.
    static void Hold(KPlug* pPlug, KHdlSlot*& pSlot, int32_t& pId);
    kPropertyType GetKernelType() const;
    void Notify();
    // Four doubles through the kernel value buffer; false when the property
    // moves no value or a larger one.
    bool ReadFour(double pValues[4]) const;
    static bool ReadFourOf(KProperty* pProperty, double pValues[4]);
    bool WriteFour(double pValues[4]);
    bool WriteColor(double pRed, double pGreen, double pBlue);

    // Weak handles on the kernel property and the handler, their slots and
    // ids kept side by side: every node holds some fifty of these.
    KHdlSlot* mKPropertySlot = nullptr;
    KHdlSlot* mHandlerSlot = nullptr;
    int32_t mKPropertyId = 0;
    int32_t mHandlerId = 0;
    Description* mDescription;
    KVynSdkManager* mManager;
    // Its place in the manager's creation order.
    uint64_t mSerial = 0;
};

// The user type of a type name: exact match, case counts; 0 for null or an
// unknown name.
KVynUserProperty::EUserPropertyType GetPropertyTypeFromName(char const* pTypeName);

}  // namespace vynsdk_400
