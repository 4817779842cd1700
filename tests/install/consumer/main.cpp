// Uses one kernel, one object-model and one scene class through the
// installed headers.
#include <cstdio>
#include <cstring>

#include "kernel/base/kbaselib.h"
#include "kernel/strings/kstring.h"
#include "object/kobject.h"
#include "scene/kvynsdkmanager.h"

int main() {
    if (!KBaseLib_Init()) return 1;
    KString lText("scene");
    lText += " one";
    int lResult = std::strcmp(lText.ToChars(), "scene one") == 0 ? 0 : 2;
    KObject* lObject = new KObject();
    lObject->SetObjectName("cube");
    if (std::strcmp(lObject->GetObjectName(), "cube") != 0) lResult = 3;
    lObject->Destroy(0);
    if (vynsdk_400::KVynSdkManager::PrefixName("Model::", "Texture::Wood") != "Model::Wood") lResult = 4;
    KBaseLib_Terminate();
    std::printf("consumer %s\n", lResult == 0 ? "ok" : "failed");
    return lResult;
}
