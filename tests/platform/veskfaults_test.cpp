// Injected faults, the record of API calls and the counters.
#include <gtest/gtest.h>

#include "vesk/mfndagnode.h"
#include "vesk/mfnattribute.h"
#include "vesk/mglobal.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;

// Arms faults and altered results in the host, then makes ordinary API calls and commands and
// checks which of them fail, what they leave behind and what the record and the counters say. A
// fault is armed by call name and position before the calls it is meant for, and it is used up
// when it fires.
class VeskFaults : public vesktest::VeskTest {};

TEST_F(VeskFaults, FailTheNthCallOfAKind) {
    vesk::FailNth("MFnDagNode::create", 2);
    MFnDagNode lFn;
    MStatus lStatus;
    lFn.create("transform", "first", MObject::kNullObj, &lStatus);
    EXPECT_TRUE(lStatus);
    lFn.create("transform", "second", MObject::kNullObj, &lStatus);
    EXPECT_FALSE(lStatus);
    lFn.create("transform", "third", MObject::kNullObj, &lStatus);
    EXPECT_TRUE(lStatus);
    // The failed create left no node, so ls finds only the first and the third.
    EXPECT_EQ(vesktest::CmdArray("ls first second third"), (std::vector<std::string>{"first", "third"}));

    vesk::FailNth("setAttr", 1, MStatus::kNotFound);
    MStatus lCommand = MGlobal::executeCommand("setAttr first.tx 1");
    EXPECT_EQ(lCommand.statusCode(), MStatus::kNotFound);
    // The faulted setAttr never reached the plug, which still reads 0. The same statement then
    // goes through, since the fault fired once.
    EXPECT_EQ(Cmd("getAttr first.tx"), "0");
    EXPECT_TRUE(MGlobal::executeCommand("setAttr first.tx 1"));
    bool lNoted = false;
    for (const vesk::RecordEntry& e : vesk::Record())
        if (e.kind == vesk::RecordEntry::kFault && e.text.find("setAttr") != std::string::npos) lNoted = true;
    EXPECT_TRUE(lNoted);
}

// A fault waits through the calls of other kinds, API calls and commands,
// and fires on its own kind alone; once every fault has fired, nothing fails.
TEST_F(VeskFaults, FaultsCountTheirOwnKindOnly) {
    vesk::FailNth("MFnDagNode::create", 2);
    vesk::FailNth("setAttr", 2);
    MFnDagNode lFn;
    MStatus lStatus;
    lFn.create("transform", "first", MObject::kNullObj, &lStatus);
    EXPECT_TRUE(lStatus);
    // The create fault is waiting for its second call. If calls of other kinds counted too, one of
    // these would use it up and the create below would succeed.
    for (int i = 0; i < 3; ++i) {
        lFn.name(&lStatus);
        EXPECT_TRUE(lStatus);
    }
    EXPECT_TRUE(MGlobal::executeCommand("setAttr first.tx 1"));
    lFn.create("transform", "second", MObject::kNullObj, &lStatus);
    EXPECT_FALSE(lStatus);
    // The set still answers after its create failed, so the failure does not leave it empty.
    lFn.name(&lStatus);
    EXPECT_TRUE(lStatus);
    EXPECT_FALSE(MGlobal::executeCommand("setAttr first.tx 2"));
    EXPECT_EQ(Cmd("getAttr first.tx"), "1");
    lFn.create("transform", "third", MObject::kNullObj, &lStatus);
    EXPECT_TRUE(lStatus);
    EXPECT_TRUE(MGlobal::executeCommand("setAttr first.tx 3"));
    EXPECT_EQ(Cmd("getAttr first.tx"), "3");
    EXPECT_EQ(vesktest::CmdArray("ls first second third"), (std::vector<std::string>{"first", "third"}));
}

// getAttr of a matrix answering 15 or 17 values instead of 16.
TEST_F(VeskFaults, ResultLength) {
    for (uint32_t lLength : {15u, 17u}) {
        vesk::SetNextResultLength("getAttr", lLength);
        MDoubleArray lValues;
        EXPECT_TRUE(MGlobal::executeCommand("getAttr persp.worldMatrix[0]", lValues));
        // The command reports success even with 15 or 17 values, so a caller must check the length
        // itself. The second getAttr has 16 again: the altered length serves one result.
        EXPECT_EQ(lValues.length(), lLength);
        EXPECT_TRUE(MGlobal::executeCommand("getAttr persp.worldMatrix[0]", lValues));
        EXPECT_EQ(lValues.length(), 16u);
    }
}

TEST_F(VeskFaults, EveryApiCallRecordedInOrder) {
    vesk::ClearRecord();
    vesk::ClearCounters();
    MFnDagNode lFn;
    lFn.create("transform", "a");
    lFn.name();
    // With no status pointer the caller learns nothing of the failure, but the record still keeps
    // its code.
    MFnDependencyNode lBad(MObject(), nullptr);
    std::vector<std::pair<std::string, int>> lCalls;
    for (const vesk::RecordEntry& e : vesk::Record())
        if (e.kind == vesk::RecordEntry::kApi) lCalls.emplace_back(e.text, e.status);
    // name is called on an MFnDagNode yet recorded under MFnDependencyNode, so a count or fault
    // for it must use that class name. Default construction of lFn leaves no entry.
    EXPECT_EQ(lCalls, (std::vector<std::pair<std::string, int>>{
                          {"MFnDagNode::create", 0}, {"MFnDependencyNode::name", 0}, {"MFnDependencyNode::MFnDependencyNode", 3}}));
    EXPECT_EQ(vesk::ApiCount("MFnDagNode::create"), 1u);
    EXPECT_EQ(vesk::TotalApiCalls(), 3u);
    // Off, calls are still counted.
    vesk::SetRecording(false);
    lFn.name();
    EXPECT_EQ(vesk::ApiCount("MFnDependencyNode::name"), 2u);
    // The count rose to 2 while the record kept its three entries.
    EXPECT_EQ(vesk::Record().size(), 3u);
}

}  // namespace
