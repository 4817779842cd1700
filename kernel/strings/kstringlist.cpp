/*
 * Keeps an ordered array of heap-allocated text items that the list owns, and converts it to a
 * "~"-joined text and back. Insertions by text, by ready-made item and by rebuild all end in
 * InsertItemAt, which settles ownership, while single removals go through RemoveAt, which deletes
 * the item. FindIndex walks the array from the front, whereas FindEqual halves it and needs the
 * order that Sort leaves. KStringList adds copying, which duplicates the items instead of sharing
 * them.
 */
#include "kernel/strings/kstringlist.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

template <class T>
KStringListTemplate<T>::KStringListTemplate() : mItems(16) {}

template <class T>
KStringListTemplate<T>::~KStringListTemplate() {
    for (int i = 0; i < mItems.GetCount(); ++i) delete mItems[i];
    mItems.Clear();
}

template <class T>
bool KStringListTemplate<T>::SetStringAt(int pIndex, char const* pText) {
    if (pIndex < 0 || pIndex >= mItems.GetCount()) return false;
    mItems[pIndex]->mString = pText ? pText : "";
    return true;
}

template <class T>
int KStringListTemplate<T>::InsertAt(int pIndex, char const* pText, KStringListReference pReference) {
    // A failed allocation gives null here, which InsertItemAt turns into -1.
    return InsertItemAt(pIndex, new (std::nothrow) T(pText, pReference));
}

template <class T>
void KStringListTemplate<T>::RemoveAt(int pIndex) {
    // The item is deleted while its pointer can still be read from the array. The index is not
    // checked, so it must name an existing item.
    delete mItems[pIndex];
    mItems.RemoveAt(pIndex);
}

template <class T>
void KStringListTemplate<T>::Clear() {
    for (int i = 0; i < mItems.GetCount(); ++i) delete mItems[i];
    mItems.Clear();
}

template <class T>
int KStringListTemplate<T>::Add(char const* pText, KStringListReference pReference) {
    return InsertAt(mItems.GetCount(), pText, pReference);
}

template <class T>
int KStringListTemplate<T>::AddItem(T* pItem) {
    return InsertItemAt(mItems.GetCount(), pItem);
}

template <class T>
int KStringListTemplate<T>::InsertItemAt(int pIndex, T* pItem) {
    if (!pItem) return -1;
    // A negative index inserts at the front, so -1 does not mean the end.
    if (pIndex < 0) pIndex = 0;
    int lIndex = mItems.InsertAt(pIndex, pItem);
    // The list owns the item from here on, even when it could not be stored.
    if (lIndex < 0) delete pItem;
    return lIndex;
}

template <class T>
void KStringListTemplate<T>::RemoveLast() {
    RemoveAt(mItems.GetCount() - 1);
}

template <class T>
char const* KStringListTemplate<T>::GetStringAt(int pIndex) const {
    if (pIndex < 0 || pIndex >= mItems.GetCount()) return nullptr;
    return mItems[pIndex]->mString.ToChars();
}

template <class T>
int KStringListTemplate<T>::Find(T& pItem) const {
    return FindItem(&pItem);
}

template <class T>
int KStringListTemplate<T>::FindItem(T* pItem) const {
    return mItems.Find(pItem);
}

template <class T>
int KStringListTemplate<T>::FindIndex(KStringListReference pReference) const {
    for (int i = 0; i < mItems.GetCount(); ++i) {
        if (mItems[i]->mReference == pReference) return i;
    }
    return -1;
}

template <class T>
int KStringListTemplate<T>::FindIndex(char const* pText) const {
    if (!pText) return -1;
    for (int i = 0; i < mItems.GetCount(); ++i) {
        if (mItems[i]->mString == pText) return i;
    }
    return -1;
}

template <class T>
KStringListReference KStringListTemplate<T>::FindReference(char const* pText) const {
    // 0 comes back both for an absent text and for an item whose reference is 0; FindIndex tells
    // the two apart.
    int lIndex = FindIndex(pText);
    return lIndex < 0 ? 0 : mItems[lIndex]->mReference;
}

template <class T>
bool KStringListTemplate<T>::Remove(T& pItem) {
    int lIndex = Find(pItem);
    if (lIndex < 0) return false;
    RemoveAt(lIndex);
    return true;
}

template <class T>
bool KStringListTemplate<T>::Remove(char const* pText) {
    int lIndex = FindIndex(pText);
    if (lIndex < 0) return false;
    RemoveAt(lIndex);
    return true;
}

template <class T>
bool KStringListTemplate<T>::RemoveIt(T pItem) {
    // A copy never matches by identity, so match by content instead.
    for (int i = 0; i < mItems.GetCount(); ++i) {
        T* lItem = mItems[i];
        if (lItem->mReference == pItem.mReference && lItem->mString == pItem.mString) {
            RemoveAt(i);
            return true;
        }
    }
    return false;
}

int CompareKStringList(void const* pA, void const* pB) {
    // qsort passes the addresses of array elements, and the elements are themselves item pointers,
    // hence the extra dereference.
    KStringListItem const* lA = *static_cast<KStringListItem* const*>(pA);
    KStringListItem const* lB = *static_cast<KStringListItem* const*>(pB);
    return strcasecmp(lA->mString.ToChars(), lB->mString.ToChars());
}

template <class T>
void KStringListTemplate<T>::Sort() {
    T** lBegin = mItems.GetArray();
    if (!lBegin) return;
    // Stable, so equal texts keep their order from one call to the next.
    std::stable_sort(lBegin, lBegin + mItems.GetCount(), [](T* pA, T* pB) {
        return strcasecmp(pA->mString.ToChars(), pB->mString.ToChars()) < 0;
    });
}

// Needs the order left by Sort, which later insertions do not maintain. With five items the first
// probe is index 2, and a smaller text continues in 0 to 1. Among texts that differ only in case,
// whichever is probed first is returned. The result points into the array itself, not to a copy.
template <class T>
T** KStringListTemplate<T>::FindEqual(char const* pText) const {
    if (!pText || mItems.GetCount() == 0) return nullptr;
    T** lArray = mItems.GetArray();
    int lLow = 0;
    int lHigh = mItems.GetCount() - 1;
    while (lLow <= lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        int lCmp = strcasecmp(pText, lArray[lMid]->mString.ToChars());
        if (lCmp == 0) return lArray + lMid;
        if (lCmp < 0) lHigh = lMid - 1;
        else lLow = lMid + 1;
    }
    return nullptr;
}

template <class T>
void KStringListTemplate<T>::GetText(KString& pText) {
    // Texts are joined unescaped, so an item containing "~" would come back from SetText as
    // several items.
    for (int i = 0; i < mItems.GetCount(); ++i) {
        if (i > 0) pText += "~";
        pText += mItems[i]->mString;
    }
}

template <class T>
int KStringListTemplate<T>::SetText(char const* pText) {
    // The old items are deleted before pText is read, so pText must not point into this list.
    Clear();
    if (!pText) return 0;
    int lLast = 0;
    char const* lPiece = pText;
    for (;;) {
        // "a~~b" yields "a", "" and "b" and returns 2, while "a~" yields only "a" and returns 0.
        char const* lSep = std::strchr(lPiece, '~');
        if (!lSep) {
            if (*lPiece) lLast = InsertAt(GetCount(), lPiece, 0);
            break;
        }
        KString lText(lPiece, static_cast<unsigned int>(lSep - lPiece));
        lLast = InsertAt(GetCount(), lText.ToChars(), 0);
        lPiece = lSep + 1;
    }
    return lLast;
}

// The member bodies live in this source file, so an item type used elsewhere needs its
// instantiation here, matching the extern template in the header.
template class KStringListTemplate<KStringListItem>;

// The base class cannot be copied, so the new list starts empty and CopyFrom fills it with
// duplicates of the items.
KStringList::KStringList(KStringList const& pOther) : KStringListTemplate<KStringListItem>() {
    CopyFrom(&pOther);
}

KStringList::~KStringList() {
    Clear();
}

void KStringList::CopyFrom(KStringList const* pOther) {
    // Clearing first would delete the very items about to be copied.
    if (pOther == this) return;
    Clear();
    if (!pOther) return;
    for (int i = 0; i < pOther->GetCount(); ++i) {
        KStringListItem* lItem = pOther->GetItemAt(i);
        InsertAt(GetCount(), lItem->mString.ToChars(), lItem->mReference);
    }
}

KStringList& KStringList::operator=(KStringList const& pOther) {
    CopyFrom(&pOther);
    return *this;
}
