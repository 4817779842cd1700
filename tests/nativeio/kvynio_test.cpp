// The front base: progress relay, error table, file name, message, version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nativeio/kvynio.h"
#include "object/kstreamoptions.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Checks the front base through Front, a thin subclass that makes SetMessage callable from a test.
// ProgressUpdate hands its text to the callback of the current stream options; Record stores what
// arrives in gReports, which is shared and therefore cleared before each case. The second test
// follows the error id, file name, message and version from setter to getter.
struct Report {
    std::string mTitle;
    bool mNullTitle;
    std::string mText;
    float mPercent;
};
std::vector<Report> gReports;

void Record(char const* pTitle, char const* pText, float pPercent) {
    // A std::string cannot be built from a null pointer, so nulls are replaced here and mNullTitle
    // remembers that the title was one.
    gReports.push_back(Report{pTitle ? pTitle : "", pTitle == nullptr, pText ? pText : "(null)", pPercent});
}

class Front : public KVynIO {
public:
    explicit Front(KVynSdkManager& pManager) : KVynIO(pManager) {}
    using KVynIO::SetMessage;
};

TEST(KVynIO, ProgressRelay) {
    // A non-empty detail is joined to the message with " - ", while a null or empty one adds
    // nothing. A null message counts as empty, so detail "x" gives " - x".
    struct Case {
        char const* mTitle;
        char const* mMessage;
        char const* mDetail;
        char const* mText;
    } const kCases[] = {
        {nullptr, "Storing models", "", "Storing models"},
        {nullptr, "Storing models", "Camera", "Storing models - Camera"},
        {nullptr, "Retrieving content information", nullptr, "Retrieving content information"},
        {"Import", "Reading", "takes", "Reading - takes"},
        {nullptr, nullptr, "x", " - x"},
    };
    KVynSdkManager lManager;
    Front lFront(lManager);
    KStreamOptions* lOptions = new KStreamOptions;
    lOptions->SetProgressCallback(&Record);
    for (Case const& lCase : kCases) {
        gReports.clear();
        // Without current options nothing is relayed.
        lFront.SetCurrentStreamOptions(nullptr);
        lFront.ProgressUpdate(lCase.mTitle, lCase.mMessage, lCase.mDetail, 10.0f);
        EXPECT_TRUE(gReports.empty());
        lFront.SetCurrentStreamOptions(lOptions);
        lFront.ProgressUpdate(lCase.mTitle, lCase.mMessage, lCase.mDetail, 42.5f);
        ASSERT_EQ(gReports.size(), 1u);
        EXPECT_EQ(gReports[0].mText, lCase.mText);
        EXPECT_EQ(gReports[0].mNullTitle, lCase.mTitle == nullptr);
        if (lCase.mTitle) {
            EXPECT_EQ(gReports[0].mTitle, lCase.mTitle);
        }
        EXPECT_EQ(gReports[0].mPercent, 42.5f);
    }
    lOptions->Destroy(0);
}

TEST(KVynIO, ErrorsNameAndMessage) {
    KVynSdkManager lManager;
    Front lFront(lManager);
    EXPECT_EQ(&lFront.GetSdkManager(), &lManager);
    EXPECT_EQ(lFront.GetLastErrorID(), -1);
    // Eleven entries make 0 to 10 the valid ids, and -1 stands for no error so far.
    EXPECT_EQ(lFront.GetError().GetErrorCount(), 11);
    lFront.GetError().SetLastErrorID(KVynIO::ePasswordError);
    EXPECT_EQ(lFront.GetLastErrorID(), 9);
    EXPECT_STREQ(lFront.GetLastErrorString(), "Password error");
    EXPECT_STREQ(KVynIO::sErrorTable[6], "Uninitialized filename, use method Initialize(kCharPtr pFilename) first");
    EXPECT_STREQ(KVynIO::sErrorTable[10], "Stream options not set");

    EXPECT_TRUE(lFront.GetFileName().IsEmpty());
    EXPECT_TRUE(lFront.Initialize("scene.vyn"));
    EXPECT_STREQ(lFront.GetFileName().ToChars(), "scene.vyn");
    // A null name is accepted and empties the stored one.
    EXPECT_TRUE(lFront.Initialize(nullptr));
    EXPECT_TRUE(lFront.GetFileName().IsEmpty());

    KString lMessage("old");
    // With no message set, the caller's old text has to be overwritten, not left standing.
    lFront.GetMessage(lMessage);
    EXPECT_TRUE(lMessage.IsEmpty());
    lFront.SetMessage("3 takes skipped");
    lFront.GetMessage(lMessage);
    EXPECT_STREQ(lMessage.ToChars(), "3 takes skipped");

    // Starting from -1 shows that each output is really written.
    int lMajor = -1, lMinor = -1, lRevision = -1;
    KVynIO::GetCurrentVersion(lMajor, lMinor, lRevision);
    EXPECT_EQ(lMajor, 6);
    EXPECT_EQ(lMinor, 0);
    EXPECT_EQ(lRevision, 0);
}

}  // namespace
