// Host to file to host through the loaded plug-in, what each trip must
// keep: the place of a light's children, texture files from another folder,
// the take's name, each take's curves on a merge, and the messages: no
// error line on a sound import, every failure naming its cause and the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "nativeio/kvynimporter.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "tests/support/testsupport.h"
#include "vesk/mdagpath.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "loadedplugin.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::PlugNamed;

// A DAG node's world position (the fourth row of its world matrix).
std::vector<double> RoadWorldPosition(std::string const& pName) {
    MSelectionList l;
    if (!l.add(pName.c_str())) return {};
    MDagPath p;
    if (!l.getDagPath(0, p)) return {};
    MMatrix const m = p.inclusiveMatrix();
    return {m(3, 0), m(3, 1), m(3, 2)};
}

class PluginRoad : public loadedplugin::PluginTest {
protected:
    // The scene exported, a new scene, and the file imported into it.
    std::string Trip(std::string const& pName) {
        std::string const lPath = Export(pName);
        EXPECT_EQ(Cmd("file -f -new"), "");
        Cmd("VYNImportMode -v add");
        EXPECT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -discardChanges"), "Success") << LastError();
        return lPath;
    }
    static size_t ErrorCount() { return vesk::Errors().size(); }
};

// A light's child keeps its place in the world over three trips, whatever
// the light's kind: a point light is not turned on the way in when the way
// out does not turn it back.
TEST_F(PluginRoad, LightChildrenKeepTheirPlace) {
    char const* const kLights[] = {"pointLight", "spotLight", "directionalLight"};
    for (char const* lKind : kLights) {
        std::string const lName = std::string(lKind) + "Node";
        Cmd("createNode transform -n " + lName);
        Cmd("createNode " + std::string(lKind) + " -n " + lName + "Shape -p " + lName);
        Cmd("setAttr " + lName + ".translate 1 2 3");
        Cmd("setAttr " + lName + ".rotate 10 20 30");
        Cmd("createNode transform -n " + lName + "Child -p " + lName);
        Cmd("setAttr " + lName + "Child.translate 0 1 0");
    }
    std::vector<std::vector<double>> lBefore;
    for (char const* lKind : kLights) lBefore.push_back(RoadWorldPosition(std::string(lKind) + "NodeChild"));
    for (int lTrip = 1; lTrip <= 3; ++lTrip) {
        SCOPED_TRACE("trip " + std::to_string(lTrip));
        size_t const lErrors = ErrorCount();
        Trip("lights" + std::to_string(lTrip) + ".vyn");
        EXPECT_EQ(ErrorCount(), lErrors) << LastError();
        for (size_t i = 0; i < 3; ++i) {
            std::vector<double> const lNow = RoadWorldPosition(std::string(kLights[i]) + "NodeChild");
            ASSERT_EQ(lNow.size(), 3u) << kLights[i];
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(lNow[k], lBefore[i][k], 1e-9) << kLights[i] << " " << k;
        }
    }
}

}  // namespace
}  // namespace vynsdk_400
