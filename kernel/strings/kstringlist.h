// Ordered list of texts, each with a reference value its owner uses freely.
//
// Items live on the heap and belong to the list. The list turns into one
// text with "~" between the items and can be rebuilt from such a text.
#pragma once

#include <cstdint>

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"

// Owners keep pointers in the reference, so it is pointer-sized.
typedef uintptr_t KStringListReference;

class KStringListItem {
public:
    KStringListItem() : mReference(0) {}
    KStringListItem(char const* pText, KStringListReference pReference)
        : mString(pText ? pText : ""), mReference(pReference) {}

    KString mString;
    KStringListReference mReference;
};

template <class T>
class KStringListTemplate {
public:
    KStringListTemplate();
    virtual ~KStringListTemplate();

    // Editing. An index past the count appends; the index used is returned
    // (-1 when memory is short).
    virtual bool SetStringAt(int pIndex, char const* pText);
    virtual int InsertAt(int pIndex, char const* pText, KStringListReference pReference = 0);
    virtual void RemoveAt(int pIndex);
    virtual void Clear();
    int Add(char const* pText, KStringListReference pReference = 0);
    // The list takes ownership of caller-made items.
    int AddItem(T* pItem);
    int InsertItemAt(int pIndex, T* pItem);
    void RemoveLast();

    // Access; indexes must be valid except where null is documented.
    int GetCount() const { return mItems.GetCount(); }
    T* GetItemAt(int pIndex) const { return mItems[pIndex]; }
    T& operator[](int pIndex) const { return *mItems[pIndex]; }
    // Null when pIndex is outside the list.
    char const* GetStringAt(int pIndex) const;
    KStringListReference GetReferenceAt(int pIndex) const { return mItems[pIndex]->mReference; }
    void SetReferenceAt(int pIndex, KStringListReference pReference) { mItems[pIndex]->mReference = pReference; }

    // Searches; -1, null or 0 when absent.
    int Find(T& pItem) const;      // that very item object
    int FindItem(T* pItem) const;  // that pointer
    int FindIndex(KStringListReference pReference) const;
    int FindIndex(char const* pText) const;  // case-sensitive
    KStringListReference FindReference(char const* pText) const;
    bool Remove(T& pItem);
    bool Remove(char const* pText);
    // Removes the first item equal to pItem in text and reference.
    bool RemoveIt(T pItem);

    // Case-insensitive sort by text, and binary search in a sorted list.
    void Sort();
    T** FindEqual(char const* pText) const;

    // Text form: appends the texts joined by "~" (pText is not emptied).
    virtual void GetText(KString& pText);
    // Replaces the items by the "~"-separated pieces of pText (reference 0);
    // a trailing empty piece adds no item. Returns the last index, 0 for none.
    virtual int SetText(char const* pText);

protected:
    KArrayTemplate<T*> mItems;

private:
    KStringListTemplate(KStringListTemplate const&) = delete;
    KStringListTemplate& operator=(KStringListTemplate const&) = delete;
};

// Compares the texts of two item pointers with strcasecmp (qsort form).
int CompareKStringList(void const* pA, void const* pB);

extern template class KStringListTemplate<KStringListItem>;

class KStringList : public KStringListTemplate<KStringListItem> {
public:
    KStringList() {}
    KStringList(KStringList const& pOther);
    ~KStringList() override;

    // Copying a list onto itself keeps it as it is.
    void CopyFrom(KStringList const* pOther);
    KStringList& operator=(KStringList const& pOther);
};
