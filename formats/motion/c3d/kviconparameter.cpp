/*
 * Reads and writes one record of the parameter section: name length, id, name, length word, value
 * and description. The reading constructor takes over once the first two bytes are consumed, and
 * bounds what follows the length word with a KIScope. Write and WriteTag share WriteRecord, which
 * counts those bytes with a KOScope and goes back to fill the length word in. mFlags tells the
 * destructor which pointers this object allocated.
 */
#include "formats/motion/c3d/kviconparameter.h"

#include <cstring>

#include "formats/motion/c3d/kviconarray.h"
#include "formats/motion/c3d/kviconloaderbase.h"
#include "formats/motion/c3d/kviconscope.h"
#include "formats/motion/c3d/kvicontag.h"

namespace vynsdk_400 {

KViconParameter::KViconParameter(char* pName, int pId, int pLocked, char* pDescription, KViconArray* pArray)
    : mLocked(pLocked ? 1 : 0), mId(static_cast<int8_t>(pId)), mArray(pArray), mDescription(pDescription),
      mFlags(0) {
    mName[0] = 0;
    if (pName) {
        strncpy(mName, pName, kMaxNameLength);
        mName[kMaxNameLength] = 0;
    }
}

KViconParameter::KViconParameter(KViconLoaderBase& pLoader, signed char pNameLength, signed char pId)
    : mLocked(pNameLength < 0 ? 1 : 0), mId(pId), mArray(nullptr), mDescription(nullptr), mFlags(0) {
    // All |L| bytes are read (up to 128), the first 31 kept.
    int lLength = pNameLength < 0 ? -static_cast<int>(pNameLength) : pNameLength;
    // A length byte of -128 gives 128 characters, plus the terminator GetString adds.
    char lName[129];
    pLoader.GetString(lName, lLength);
    size_t lKept = strnlen(lName, kMaxNameLength);
    memcpy(mName, lName, lKept);
    mName[lKept] = 0;

    if (IsParameter()) {
        // Allocated before the length word is checked, so that a parameter still has an array when
        // the constructor returns early.
        mArray = new KViconArray();
        mFlags |= kOwnsArray;
    }
    unsigned short lNext;
    if (!pLoader.GetShort(lNext) || lNext < 2) {
        pLoader.SetEnd();
        return;
    }
    // The length word counts its own two bytes: a value of 3 leaves one byte, just the description
    // length.
    KIScope lScope(pLoader, static_cast<int64_t>(lNext) - 2);
    if (IsParameter()) {
        delete mArray;
        mArray = new KViconArray(lScope);
    }
    unsigned char lDescriptionLength;
    if (lScope.Covers(1) && lScope.GetChar(lDescriptionLength) && lDescriptionLength > 0) {
        char lText[256];
        int lRead = lScope.GetString(lText, lDescriptionLength);
        if (lRead > 0) {
            mDescription = new char[lRead + 1];
            memcpy(mDescription, lText, static_cast<size_t>(lRead) + 1);
            mFlags |= kOwnsDescription;
        }
    }
    // Bytes the value and description did not use are passed over, so the loader stands at the
    // next record.
    lScope.SkipRest();
}

KViconParameter::~KViconParameter() {
    if (mFlags & kOwnsArray) delete mArray;
    if (mFlags & kOwnsDescription) delete[] mDescription;
}

bool KViconParameter::Write(KViconLoaderBase& pLoader) { return WriteRecord(pLoader, false, 0, nullptr); }

KViconTag* KViconParameter::WriteTag(KViconLoaderBase& pLoader, short pValue) {
    KViconTag* lTag = nullptr;
    WriteRecord(pLoader, true, pValue, &lTag);
    return lTag;
}

bool KViconParameter::WriteRecord(KViconLoaderBase& pLoader, bool pTagged, short pValue, KViconTag** pTag) {
    int lLength = static_cast<int>(strlen(mName));
    // The sign carries the lock: a locked POINT is written as -5, an unlocked one as 5.
    bool lOk = pLoader.PutChar(static_cast<signed char>(mLocked ? -lLength : lLength));
    lOk = pLoader.PutChar(static_cast<signed char>(mId)) && lOk;
    lOk = pLoader.PutString(mName, lLength) && lOk;
    int64_t lPlaceholder = pLoader.Tell();
    lOk = pLoader.PutShort(static_cast<unsigned short>(0)) && lOk;
    KOScope lScope(pLoader);
    if (pTagged) {
        *pTag = KViconArray::WriteTag(lScope, pValue);
    } else if (IsParameter() && mArray) {
        lOk = mArray->Write(lScope) && lOk;
    }
    int lDescriptionLength = mDescription ? static_cast<int>(strlen(mDescription)) : 0;
    if (lDescriptionLength > 255) lDescriptionLength = 255;
    lOk = lScope.PutChar(static_cast<unsigned char>(lDescriptionLength)) && lOk;
    lOk = lScope.PutString(mDescription, lDescriptionLength) && lOk;

    // A group without a description puts out only its zero length byte here, so the word becomes 2
    // + 1 = 3. The word is 16 bits wide, and both positions must be known for the seeks below.
    int64_t lNext = 2 + lScope.GetCount();
    int64_t lEnd = pLoader.Tell();
    if (lPlaceholder < 0 || lEnd < 0 || lNext > 0xFFFF) return false;
    lOk = pLoader.Seek(lPlaceholder, SEEK_SET) && lOk;
    lOk = pLoader.PutShort(static_cast<unsigned short>(lNext)) && lOk;
    lOk = pLoader.Seek(lEnd, SEEK_SET) && lOk;
    return lOk && !pLoader.WriteFailed();
}

}  // namespace vynsdk_400
