/*
 * Builds a grid bound to a joint chain through host commands, gathering the joints' names in a
 * select command as it goes. A refused command ends it with an empty name; nodes made before that
 * stay in the scene.
 */
#include "vesktestskin.h"

#include "vesk/mglobal.h"
#include "vesk/mstring.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace vesktest {

std::string MakeSkinnedGrid(const std::string& pName, int pNx, int pNy, int pJoints) {
    MakeQuadGrid(pName, pNx, pNy, false);
    std::string lSelect = "select -cl; select -tgl";
    std::string lParent;
    for (int j = 0; j < pJoints; ++j) {
        std::string lJoint = pName + "_j" + std::to_string(j);
        std::string lMake = "createNode joint -n " + lJoint + (lParent.empty() ? std::string() : " -p " + lParent);
        if (!MGlobal::executeCommand(MString(lMake.c_str()))) return std::string();
        // The step is relative to the parent joint, so joint 2 stands at x = 2.
        if (j > 0 && !MGlobal::executeCommand(MString(("setAttr " + lJoint + ".translateX 1").c_str()))) return std::string();
        lParent = lJoint;
        lSelect += " " + lJoint;
    }
    lSelect += " " + pName;
    if (!MGlobal::executeCommand(MString(lSelect.c_str()))) return std::string();
    MStringArray lResult;
    // The bind works on the selection made just above, joints and grid together.
    if (!MGlobal::executeCommand("newSkinCluster \"-toSelectedBones -mi 5 -dr 4\"", lResult) || lResult.length() != 1) return std::string();
    MGlobal::executeCommand("select -cl");
    return lResult[0].asChar();
}

}  // namespace vesktest
