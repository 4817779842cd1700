// Imports a scene file, prints its nodes and what the import said.
#include <cstdio>
#include <vector>

#include "fronts/kvynimporter.h"
#include "nativeio/kvynimportwarnings.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

// Reads the file named by the single argument and reports on it, returning 2 for a wrong argument
// count, 1 for a failed import and 0 otherwise. A failure does not end the run: warnings and nodes
// are still printed.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter* lImporter = lManager.CreateKVynImporter();
    bool lOk = lImporter->Initialize(argv[1]) && lImporter->Import(*lScene, nullptr);
    if (!lOk) std::printf("error %d: %s\n", lImporter->GetLastErrorID(), lImporter->GetLastErrorString());
    KVynImportWarnings const& lWarnings = lImporter->GetImportWarnings();
    for (int i = 0; i < lWarnings.GetNbEntries(); ++i)
        std::printf("warning: %s\n", lWarnings.GetEntry(i)->GetDescription().ToChars());
    // Depth first, without recursion: a chain of nodes can be very deep.
    std::vector<KVynNode*> lTodo{lScene->GetRootNode()};
    while (!lTodo.empty()) {
        KVynNode* lNode = lTodo.back();
        lTodo.pop_back();
        std::printf("node %s, %d children\n", lNode->GetName(), lNode->GetChildCount());
        // Pushed last to first, because the stack hands back the newest entry: with children A and
        // B, A and all below it are printed before B.
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) lTodo.push_back(lNode->GetChild(i));
    }
    lManager.DestroyKVynImporter(lImporter);
    return lOk ? 0 : 1;
}
