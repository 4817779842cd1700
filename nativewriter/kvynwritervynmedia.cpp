// Media section.
#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

bool KVynWriterVynCommon::WriteMedia(KVynScene&, bool, int&) { return true; }
bool KVynWriterVynCommon::WriteMediaClip(KString&, bool, bool&) { return true; }
void KVynWriterVynCommon::WriteDefaultMedia() {}
int KVynWriterVynCommon::FindString(KString pText, KArrayTemplate<KString*>& pList) {
    for (int i = 0; i < pList.GetCount(); ++i)
        if (pList[i] && pList[i]->Compare(pText.ToChars()) == 0) return i;
    return -1;
}

}  // namespace vynsdk_400
