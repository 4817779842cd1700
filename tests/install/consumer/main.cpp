// Uses one kernel and one object-model class through the installed headers.
#include <cstdio>
#include <cstring>

#include "kernel/base/kbaselib.h"
#include "kernel/strings/kstring.h"
#include "object/kobject.h"

int main() {
    if (!KBaseLib_Init()) return 1;
    KString lText("scene");
    lText += " one";
    int lResult = std::strcmp(lText.ToChars(), "scene one") == 0 ? 0 : 2;
    KObject* lObject = new KObject();
    lObject->SetObjectName("cube");
    if (std::strcmp(lObject->GetObjectName(), "cube") != 0) lResult = 3;
    lObject->Destroy(0);
    KBaseLib_Terminate();
    std::printf("consumer %s\n", lResult == 0 ? "ok" : "failed");
    return lResult;
}
