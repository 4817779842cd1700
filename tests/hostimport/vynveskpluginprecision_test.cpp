// Precision on the host road: where the host and the file both hold
// doubles, a value that is not animated (a user attribute, a light's
// intensity, a camera's settings, a translation) comes back bit for bit
// after host -> file -> host, in each import mode; the host's float
// colours come back as they left; key values come back in single
// precision, the curve key's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk/mfnanimcurve.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mplug.h"
#include "vesk/veskhost.h"
#include "loadedplugin.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::NodeNamed;
using vesktest::PlugNamed;

// Values single precision does not hold.
double const kOdd = 2.2;
double const kOddToo = 0.3;

double PlugValue(std::string const& pPlug) {
    double v = -1.0;
    PlugNamed(pPlug).getValue(v);
    return v;
}

std::vector<double> Narrowed(std::vector<double> pValues) {
    for (double& v : pValues) v = static_cast<float>(v);
    return pValues;
}

class PluginPrecision : public loadedplugin::PluginTest {
protected:
    struct Static {
        char const* mPlug;
        double mValue;
        bool mDouble;  // the host holds a double (colours are floats)
    };
    static std::vector<Static> Statics() {
        return {{"base.ratio", kOdd, true},
                {"base.aimX", kOdd, true},
                {"base.aimY", kOddToo, true},
                {"base.tintR", kOddToo, false},
                {"lampShape.intensity", kOdd, true},
                {"lampShape.colorR", kOddToo, false},
                {"lampShape.colorG", 0.7, false},
                {"lampShape.coneAngle", 0.51, true},
                {"eyeShape.focalLength", 35.3, true},
                {"eyeShape.nearClipPlane", 0.3, true},
                {"base.translateX", kOdd, true}};
    }
    static void BuildScene() {
        Cmd("createNode transform -n base");
        MFnNumericAttribute n;
        MFnDependencyNode b(NodeNamed("base"));
        b.addAttribute(n.create("ratio", "ratio", MFnNumericData::kDouble, 0.0));
        b.addAttribute(n.create("pace", "pace", MFnNumericData::kDouble, 0.0));
        b.addAttribute(n.createPoint("aim", "aim"));
        b.addAttribute(n.createColor("tint", "tint"));
        Cmd("createNode transform -n lamp");
        Cmd("createNode spotLight -n lampShape -p lamp");
        CmdArray("camera");
        Cmd("rename camera1 eye");
        Cmd("rename cameraShape1 eyeShape");
        for (Static const& s : Statics()) ASSERT_TRUE(PlugNamed(s.mPlug).setValue(s.mValue)) << s.mPlug;
        // An animated channel whose keys hold doubles.
        MFnAnimCurve c;
        c.create(PlugNamed("base.pace"));
        c.addKey(MTime(0.0, MTime::kSeconds), kOdd, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
        c.addKey(MTime(1.0, MTime::kSeconds), kOddToo, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
        MFnAnimCurve i;
        i.create(PlugNamed("lampShape.colorB"));
        i.addKey(MTime(0.0, MTime::kSeconds), 0.11, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
        i.addKey(MTime(1.0, MTime::kSeconds), 0.13, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
    }
    static std::vector<double> KeyValues(std::string const& pPlug) {
        MStatus s;
        MFnAnimCurve c(PlugNamed(pPlug), &s);
        std::vector<double> v;
        if (!s) return v;
        for (unsigned k = 0; k < c.numKeys(); ++k) v.push_back(c.value(k));
        return v;
    }
};

TEST_F(PluginPrecision, ValuesAndKeysKeepDoublePrecision) {
    BuildScene();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<double> lBefore;
    for (Static const& s : Statics()) {
        lBefore.push_back(PlugValue(s.mPlug));
        if (s.mDouble) {
            EXPECT_EQ(lBefore.back(), s.mValue) << s.mPlug;
        }
    }
    std::vector<double> const lPace = KeyValues("base.pace");
    std::vector<double> const lBlue = KeyValues("lampShape.colorB");
    ASSERT_EQ(lPace, (std::vector<double>{kOdd, kOddToo}));
    ASSERT_EQ(lBlue.size(), 2u);
    std::string const lPath = Export("precise.vyn");

    for (char const* lMode : {"add", "merge", "exmerge"}) {
        SCOPED_TRACE(lMode);
        Cmd("file -f -new");
        if (std::string(lMode) == "exmerge") {
            // The exclusive merge fills only what it pairs: give it the nodes.
            BuildScene();
            for (Static const& s : Statics()) PlugNamed(s.mPlug).setValue(-5.0);
        }
        size_t const lErrors = vesk::Errors().size();
        Cmd(std::string("VYNImportMode -v ") + lMode);
        ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -t 0 -discardChanges"), "Success") << LastError();
        EXPECT_EQ(vesk::Errors().size(), lErrors) << LastError();
        std::vector<Static> const lStatics = Statics();
        for (size_t i = 0; i < lStatics.size(); ++i) EXPECT_EQ(PlugValue(lStatics[i].mPlug), lBefore[i]) << lStatics[i].mPlug;
        // Keys arrive in single precision: a curve key holds a float.
        EXPECT_EQ(KeyValues("base.pace"), Narrowed(lPace));
        EXPECT_EQ(KeyValues("lampShape.colorB"), Narrowed(lBlue));
    }
}

}  // namespace
}  // namespace vynsdk_400
