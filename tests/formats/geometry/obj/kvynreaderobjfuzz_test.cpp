// Damaged OBJ files and libraries, seeded: mutated copies of the goldens
// read without a crash, a hang or a read outside the input, and whatever
// the reader keeps is a sound scene.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/formats/geometry/obj/kvynreaderobjtest.h"

using namespace vynsdk_400;

namespace {

// Writes randomly damaged OBJ and library texts to a temporary folder, reads them into a new scene
// and judges that scene with CheckScene, whether or not the read succeeded. Mutate and the test
// draw from one seeded generator, so an added golden, token or draw shifts the inputs that follow.
// The reader and its options are gone before the scene is checked, and the scene before the next
// round. The last token is built with a length, since a literal holding just a null would convert
// to an empty string.
std::string const kTokens[] = {"-2147483648", "2147483648", "99999999999999999999", "0", "-1", "/", "//", "\\\n",
                               "\n", " ", "\t", "nan", "inf", "1e999", "#", "f ", "v ", "vn ", "vt ", "g ", "s 1\n",
                               "s off\n", "usemtl brick\n", "usemtl paint\n", "mtllib textured.mtl\n",
                               "cstype rat bspline\n", "deg 3 3\n", "deg 0 0\n", "surf 0 1 0 1 1 2 3 4\n", "end\n",
                               "parm u 0 0 1 1\n", "curv2 1 2\n", "\r", "\xEF\xBB\xBF", "map_Kd x.png\n", "newmtl ",
                               "Kd 1 2 3\n", "illum 0\n", "d -5\n", "o part\n", "o \n", "usemtl Hard Shiny \n",
                               "newmtl Hard Shiny\n", std::string(1, '\0')};

// Applies one to four edits, each to the result of the one before. Kinds 1 and 2 share a branch,
// so a token goes in two times out of five.
std::string Mutate(std::string pText, std::mt19937& pRandom) {
    std::uniform_int_distribution<int> lKind(0, 4);
    int const lSteps = 1 + static_cast<int>(pRandom() % 4);
    for (int s = 0; s < lSteps; ++s) {
        // The place may be one past the last character, so that an insertion can append; the
        // overwrite and the erasure test for it and then change nothing.
        size_t const lAt = pText.empty() ? 0 : pRandom() % (pText.size() + 1);
        switch (lKind(pRandom)) {
            case 0:
                if (lAt < pText.size()) pText[lAt] = static_cast<char>(pRandom() & 0xFF);
                break;
            case 1:
            case 2:
                pText.insert(lAt, kTokens[pRandom() % (sizeof(kTokens) / sizeof(kTokens[0]))]);
                break;
            case 3:
                if (lAt < pText.size()) pText.erase(lAt, 1 + pRandom() % 16);
                break;
            default: {
                // A whole line again, somewhere else.
                size_t const lStart = pText.rfind('\n', lAt);
                // A newline at lAt itself counts as the line's start: in "a\nb\n", lAt 1 gives
                // lBegin 2 and copies "b\n". After a final newline lBegin equals the size, which
                // substr accepts, giving an empty line.
                size_t const lBegin = lStart == std::string::npos ? 0 : lStart + 1;
                size_t const lEnd = pText.find('\n', lBegin);
                std::string const lLine = pText.substr(lBegin, lEnd == std::string::npos ? std::string::npos
                                                                                       : lEnd - lBegin + 1);
                // The place is drawn afresh and may fall inside a line, so the copy can split one.
                pText.insert(pRandom() % (pText.size() + 1), lLine);
                break;
            }
        }
    }
    return pText;
}

TEST(ObjReaderFuzz, MutatedGoldensGiveSoundScenes) {
    char const* const kGoldens[] = {"cube.obj", "textured.obj", "surface.obj", "int_min.obj",
                                    "face_out_of_range.obj", "deg_zero.obj", "bom.obj"};
    std::vector<std::string> lTexts;
    for (char const* lGolden : kGoldens) lTexts.push_back(vyntest::ReadText(vyntest::DataPath(std::string("obj/") + lGolden)));
    std::string const lLibrary = vyntest::ReadText(vyntest::DataPath("obj/textured.mtl"));
    std::mt19937 lRandom(20261216u);
    vyntest::TempDir lDir;
    std::string const lObjPath = lDir.File("input.obj");
    // One manager for every read; each read's scene goes after its check.
    KVynSdkManager lManager;
    int lRead = 0;
    for (int i = 0; i < 30; ++i) {
        for (size_t g = 0; g < lTexts.size(); ++g) {
            std::string const lObj = Mutate(lTexts[g], lRandom);
            // About half the rounds keep the library whole, so damaged OBJ text is also tried with
            // undamaged materials.
            std::string const lMtl = (lRandom() & 1) ? Mutate(lLibrary, lRandom) : lLibrary;
            ASSERT_TRUE(vyntest::WriteText(lObjPath, lObj));
            ASSERT_TRUE(vyntest::WriteText(lDir.File("textured.mtl"), lMtl));
            KVynScene* lScene = lManager.CreateKVynScene();
            {
                KVynReaderObj lReader(lManager);
                ASSERT_TRUE(lReader.FileOpen(lObjPath.c_str()));
                KStreamOptionsObj* lOptions = KStreamOptionsObjCreate();
                lOptions->SetOption(KStreamOptionsBase::kOptionCreateReferenceNode, static_cast<int>(lRandom() & 1));
                lRead += lReader.Read(*lScene, lOptions) ? 1 : 0;
                lOptions->Destroy(0);
                lReader.FileClose();
            }
            std::string const lFaults = vyntest::CheckScene(*lScene);
            ASSERT_EQ("", lFaults) << "from " << kGoldens[g] << ", iteration " << i << ":\n" << lObj;
            lManager.DestroyKVynScene(lScene, true);
        }
    }
    // Most damage still leaves a readable file.
    EXPECT_GT(lRead, 30);
}

}  // namespace
