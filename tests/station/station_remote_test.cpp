// Remote control through the station: a command switches exactly the register
// it names, through the same conversion as the function keys, and honours
// "Disable".

#include <gtest/gtest.h>

#include <functional>

#include "support/station_harness.h"

namespace tarvok {
namespace {

using test::StationHarness;
using Reg = TStation::TOutputRegister;
using Switch = TStation::TLineSwitch;

constexpr uint16_t kData = 0x378;
constexpr uint16_t kControl = 0x37A;

class StationRemote : public ::testing::Test {
 protected:
  void SetUp() override {
    h.home.Write("default.rtp", "P00ff#| 378\r\n");
    s().StartUp(std::nullopt);
  }
  void SetOutputs(uint8_t data, uint8_t control) {
    std::lock_guard lock(s().Port().FRegisterLock);
    s().Port().FDataDisplay.SetState(data);
    s().Port().FControlDisplay.SetState(control);
  }
  TStation& s() { return *h.station; }

  StationHarness h;
};

TEST_F(StationRemote, CommandsSetTheNamedLines) {
  struct Case {
    const char* what;
    uint8_t data, control;  // before
    std::function<bool(TStation&)> command;
    uint8_t dataAfter, controlAfter;
  };
  const Case cases[] = {
      {"data to 0x5A", 0xFF, 0x03, [](TStation& t) { return t.SetRegisterLines(Reg::kData, 0x5A); }, 0x5A, 0x03},
      {"data to 0", 0xFF, 0x03, [](TStation& t) { return t.SetRegisterLines(Reg::kData, 0); }, 0x00, 0x03},
      // The control register's upper bits (direction, interrupt) keep their levels.
      {"control to 5", 0x11, 0xF3, [](TStation& t) { return t.SetRegisterLines(Reg::kControl, 5); }, 0x11, 0xF5},
      {"data line 3 on", 0x81, 0, [](TStation& t) { return t.SwitchLine(Reg::kData, 3, Switch::kOn); }, 0x85, 0},
      {"data line 1 off", 0x81, 0, [](TStation& t) { return t.SwitchLine(Reg::kData, 1, Switch::kOff); }, 0x80, 0},
      {"data line 8 on, already on", 0x81, 0, [](TStation& t) { return t.SwitchLine(Reg::kData, 8, Switch::kOn); },
       0x81, 0},
      {"data line 2 toggled on", 0x81, 0, [](TStation& t) { return t.SwitchLine(Reg::kData, 2, Switch::kToggle); },
       0x83, 0},
      {"data line 8 toggled off", 0x81, 0, [](TStation& t) { return t.SwitchLine(Reg::kData, 8, Switch::kToggle); },
       0x01, 0},
      {"control line 4 on", 0x81, 0x01, [](TStation& t) { return t.SwitchLine(Reg::kControl, 4, Switch::kOn); },
       0x81, 0x09},
      {"control line 1 toggled off", 0x81, 0x21,
       [](TStation& t) { return t.SwitchLine(Reg::kControl, 1, Switch::kToggle); }, 0x81, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetOutputs(c.data, c.control);
    EXPECT_TRUE(c.command(s()));
    EXPECT_EQ(h.Register(kData), c.dataAfter);
    EXPECT_EQ(h.Register(kControl), c.controlAfter);
    EXPECT_EQ(s().RegisterLines(Reg::kData), c.dataAfter);
    EXPECT_EQ(s().RegisterLines(Reg::kControl), c.controlAfter & 0x0Fu);
  }
}

// The function keys act on the register of the step fired last; a remote
// command on the one it names, whichever register the program used last.
TEST_F(StationRemote, TheNamedRegisterNotTheOneOfTheStepFiredLast) {
  h.home.Write("c.rtp", "P00ff#| 378\r\nSH00f#| -1.000000000 0.000000000 FF0001 0 1\r\n");
  s().LoadProject(h.home.File("c.rtp"));
  s().Start();
  ASSERT_TRUE(h.Fire());  // a control step
  SetOutputs(0x00, 0x01);
  EXPECT_TRUE(s().SwitchLine(Reg::kData, 2, Switch::kOn));
  EXPECT_EQ(h.Register(kData), 0x02);
  EXPECT_EQ(h.Register(kControl), 0x01);
  EXPECT_EQ(h.host.captions.back(), "Change DATA ON:- 2,/ Off:- noy bits.");

  s().Port().FDataDisplay.SetState(0x00);
  s().Program().FTarget = 0;  // as after a data step
  EXPECT_TRUE(s().SetRegisterLines(Reg::kControl, 0x0C));
  EXPECT_EQ(h.Register(kData), 0x00);
  EXPECT_EQ(h.Register(kControl), 0x0C);
  EXPECT_EQ(h.host.captions.back(), "Change CONTROL!!! ON:- 3,4,/ Off:- 1,2, bits.");
}

// The control register receives the lines XOR the mask; the lines a command
// sets and reads are the user's, before the mask.
TEST_F(StationRemote, ControlLinesAreTheUsersBeforeTheMask) {
  s().Port().FMaskDisplay.SetState(0x0B);
  SetOutputs(0, 0);
  EXPECT_TRUE(s().SetRegisterLines(Reg::kControl, 0x01));
  EXPECT_EQ(h.Register(kControl), 0x01 ^ 0x0B);
  EXPECT_EQ(s().RegisterLines(Reg::kControl), 0x01u);
  EXPECT_TRUE(s().SwitchLine(Reg::kControl, 1, Switch::kToggle));
  EXPECT_EQ(s().RegisterLines(Reg::kControl), 0x00u);
  EXPECT_EQ(h.Register(kControl), 0x0B);
}

TEST_F(StationRemote, OutOfRangeChangesNothing) {
  SetOutputs(0x42, 0x05);
  h.portState->writes.clear();
  const size_t captions = h.host.captions.size();
  EXPECT_FALSE(s().SetRegisterLines(Reg::kData, 256));
  EXPECT_FALSE(s().SetRegisterLines(Reg::kControl, 16));
  for (int line : {0, 9, -1}) EXPECT_FALSE(s().SwitchLine(Reg::kData, line, Switch::kOn)) << line;
  for (int line : {0, 5}) EXPECT_FALSE(s().SwitchLine(Reg::kControl, line, Switch::kToggle)) << line;
  EXPECT_TRUE(h.portState->Writes().empty());
  EXPECT_EQ(h.host.captions.size(), captions);
  EXPECT_EQ(h.Register(kData), 0x42);
  EXPECT_EQ(h.Register(kControl), 0x05);
}

// With "Disable" set nothing reaches the port, as with the function keys;
// the next refresh shows the port's own value again.
TEST_F(StationRemote, DisableKeepsThePortUnwritten) {
  SetOutputs(0x10, 0);
  h.portState->writes.clear();
  s().Port().Disable = true;
  EXPECT_TRUE(s().SetRegisterLines(Reg::kData, 0xFF));
  EXPECT_TRUE(s().SwitchLine(Reg::kControl, 2, Switch::kOn));
  EXPECT_TRUE(h.portState->Writes().empty());
  EXPECT_EQ(h.Register(kData), 0x10);
  s().RefreshTick();
  EXPECT_EQ(s().RegisterLines(Reg::kData), 0x10u);

  s().Port().Disable = false;
  EXPECT_TRUE(s().SwitchLine(Reg::kData, 1, Switch::kOn));
  EXPECT_EQ(h.Register(kData), 0x11);
}

TEST_F(StationRemote, StepFiredLastCountsFromStart) {
  h.home.Write("p.rtp",
               "P00ff#| 378\r\n"
               "SH00f#| -1.000000000 0.000000000 000001 0 0\r\n"
               "SH00f#| -2.000000000 0.000000000 000002 0 0\r\n");
  s().LoadProject(h.home.File("p.rtp"));
  EXPECT_EQ(s().StepFiredLast(), std::nullopt);
  s().Start();
  EXPECT_EQ(s().StepFiredLast(), std::nullopt);
  ASSERT_TRUE(h.Fire());
  EXPECT_EQ(s().StepFiredLast(), 0);
  ASSERT_TRUE(h.Fire());
  EXPECT_EQ(s().StepFiredLast(), 1);
  s().Stop();
  EXPECT_EQ(s().StepFiredLast(), 1);  // still the one fired last
  // The manual Step fires the step at the index and moves the index on;
  // the one it fired is the one fired last.
  s().StepOnce();
  EXPECT_EQ(s().StepFiredLast(), 1);
  EXPECT_EQ(h.Register(kData), 0x02);
  s().StepOnce();
  EXPECT_EQ(s().StepFiredLast(), 0);
  EXPECT_EQ(h.Register(kData), 0x01);
  s().Start();
  EXPECT_EQ(s().StepFiredLast(), std::nullopt);
}

}  // namespace
}  // namespace tarvok
