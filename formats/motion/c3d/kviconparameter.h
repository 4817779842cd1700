// KViconParameter: one record of a C3D parameter section, a group (negative
// id) or a parameter (positive id: the id of its group) with its typed
// value and an optional description.
#pragma once

#include <cstdint>

namespace vynsdk_400 {

class KViconArray;
class KViconLoaderBase;
class KViconTag;

class KViconParameter {
public:
    enum { kMaxNameLength = 31 };
    enum { kOwnsArray = 1, kOwnsDescription = 2 };

    // Takes the name (copied, at most 31 characters) and the pointers,
    // owning neither the description nor the array.
    KViconParameter(char* pName, int pId, int pLocked, char* pDescription, KViconArray* pArray);
    // Reads the rest of a record whose first two bytes were pNameLength and
    // pId. A record whose length word is below 2 has no value and ends the
    // section: the loader is left at its end.
    KViconParameter(KViconLoaderBase& pLoader, signed char pNameLength, signed char pId);
    ~KViconParameter();

    char const* GetName() const { return mName; }
    bool IsGroup() const { return (mId & 0x80) != 0; }
    bool IsParameter() const { return mId > 0; }
    // The id's magnitude: a group's own id, a parameter's group.
    int Id() const { return mId < 0 ? -static_cast<int>(mId) : mId; }
    bool IsLocked() const { return mLocked != 0; }
    // Never null for a parameter read from a file (empty when it has no
    // value); null for a group.
    KViconArray* GetArray() const { return mArray; }
    char const* GetDescription() const { return mDescription; }

    // Writes the record and patches its length word; false on a failed
    // write or a record too long for it.
    bool Write(KViconLoaderBase& pLoader);
    // Writes the record with a single 16-bit value in place of the array;
    // the tag is at the value, the caller owns it.
    KViconTag* WriteTag(KViconLoaderBase& pLoader, short pValue);

private:
    KViconParameter(KViconParameter const&) = delete;
    KViconParameter& operator=(KViconParameter const&) = delete;
    bool WriteRecord(KViconLoaderBase& pLoader, bool pTagged, short pValue, KViconTag** pTag);

    char mName[kMaxNameLength + 1];
    int32_t mLocked;
    int8_t mId;
    KViconArray* mArray;
    char* mDescription;
    int32_t mFlags;
};

}  // namespace vynsdk_400
