// Run control: start-up, ApplyState, Start/Stop/Step and the refresh tick,
// on a station with an in-memory port and a manual timer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "station/home_folder.h"
#include "support/station_harness.h"

namespace tarvok {
namespace {

using test::StationHarness;

constexpr uint16_t kData = 0x378, kStatus = 0x379, kControl = 0x37A;

std::string StepLine(double start, uint32_t pattern, int target = 0) {
  char line[128];
  std::snprintf(line, sizeof line, "SH00f#| %.9f 0.000000000 %X 0 %d\r\n", start, pattern, target);
  return line;
}

class StationRun : public ::testing::Test {
 protected:
  // A normal start with base 0x378 and the given register contents.
  void StartNormally(uint8_t data = 0, uint8_t control = 0, const std::string& extra = "") {
    h.home.Write("default.rtp", "P00ff#| 378\r\n" + extra);
    h.portState->bytes[kData] = data;
    h.portState->bytes[kControl] = control;
    h.station->StartUp(std::nullopt);
  }
  TStation& s() { return *h.station; }

  StationHarness h;
};

TEST_F(StationRun, NormalStartUpReadsAndWritesBackTheRegisters) {
  StartNormally(0x81, 0x04, "MsKf0#| B\r\n");
  EXPECT_EQ(s().RunMode(), "0");
  EXPECT_EQ(s().ProjectFile(), h.home.Dir() + "default.rtp");
  EXPECT_EQ(s().View().caption, "Tarvok");
  EXPECT_EQ(s().Port().FDataValue, 0x81);
  EXPECT_EQ(s().Port().FDataDisplay.State(), 0x81u);
  // The control word shows the user's view: raw value XOR mask.
  EXPECT_EQ(s().Port().FControlDisplay.State(), 0x04u ^ 0x0Bu);
  EXPECT_EQ(h.Register(kControl), 0x04);
  EXPECT_EQ(h.Register(kData), 0x81);
  EXPECT_TRUE(h.host.messages.empty());
}

TEST_F(StationRun, MaskWithControlZeroPutsTheMaskOnThePort) {
  StartNormally(0, 0);
  {
    std::lock_guard lock(s().Port().FRegisterLock);
    s().Port().FMaskDisplay.SetState(0x0B);
  }
  EXPECT_EQ(h.Register(kControl), 0x0B);
  EXPECT_EQ(s().Port().FControlDisplay.State(), 0u);
  // A new mask rewrites the control register with the same user value.
  {
    std::lock_guard lock(s().Port().FRegisterLock);
    s().Port().FMaskDisplay.SetState(0x01);
  }
  EXPECT_EQ(h.Register(kControl), 0x01);
  EXPECT_EQ(s().Port().FControlValue, 0x01);
}

TEST_F(StationRun, MissingPortIsReportedAndTheProgramStillRuns) {
  StationHarness noPort(false);
  noPort.home.Write("default.rtp", StepLine(-1, 0x00FE0001));
  noPort.station->StartUp(std::nullopt);
  ASSERT_EQ(noPort.host.messages.size(), 1u);
  EXPECT_EQ(noPort.host.messages[0].title, "Error");
  EXPECT_EQ(noPort.host.messages[0].text,
            "Could not load fake port. This Application won't be able to access the parallel port");
  noPort.station->Start();
  ASSERT_TRUE(noPort.Fire());
  EXPECT_EQ(noPort.station->Port().FDataDisplay.State(), 1u);
  EXPECT_EQ(noPort.station->View().caption, "Change DATA ON:- 1,/ Off:- noy bits.");
  EXPECT_TRUE(noPort.portState->Writes().empty());
  // The refresh leaves the displays alone: there is nothing to read.
  noPort.station->RefreshTick();
  EXPECT_EQ(noPort.station->StatusDisplay().State(), TFlagDisplay::kInitialState);
}

// A station nobody watches (the headless front end) must not run as if its
// relays switched: without port access it says why and never starts.
TEST_F(StationRun, ARefusingStationWithoutPortSaysWhyAndNeverStarts) {
  for (bool autoRun : {true, false}) {
    SCOPED_TRACE(autoRun ? "auto-run" : "normal start");
    StationHarness refusing(false, TWithoutPort::kRefuse);
    std::string file = refusing.home.Write("p.rtp", StepLine(0, 0x00FE0001));
    if (autoRun) {
      refusing.station->StartUp(file);
    } else {
      refusing.station->StartUpWithProject(file);
    }
    EXPECT_EQ(refusing.station->PortFailure(), "could not open fake port");
    EXPECT_TRUE(refusing.host.messages.empty());  // the front end tells
    EXPECT_FALSE(refusing.station->Program().FActive);
    refusing.station->Start();
    EXPECT_FALSE(refusing.station->Program().FActive);
    EXPECT_FALSE(refusing.Fire());
  }
  // The window's station goes on: no failure to report.
  StationHarness window(false);
  window.station->StartUp(std::nullopt);
  EXPECT_EQ(window.station->PortFailure(), "");
}

TEST_F(StationRun, ARefusingStationRefusesABaseAddressItsPortCannotReach) {
  StationHarness refusing(true, TWithoutPort::kRefuse);
  refusing.home.Write("default.rtp", "P00ff#| 0\r\n" + StepLine(0, 0x00FE0001));
  refusing.station->StartUp(std::nullopt);
  EXPECT_EQ(refusing.station->PortFailure(), "fake: " + RefusedAddressText());
  refusing.station->Start();
  EXPECT_FALSE(refusing.station->Program().FActive);
  EXPECT_TRUE(refusing.portState->Writes().empty());
}

// The old default, address 0, sent a station without a "P00ff#|" line to the
// PC's DMA controller.
TEST_F(StationRun, AStationThatNamesNoBaseAddressUsesTheFirstLptAndNeverWritesAddressZero) {
  h.station->StartUp(std::nullopt);  // no default.rtp
  EXPECT_EQ(s().Port().FBaseAddress, 0x378);
  EXPECT_EQ(s().OpenPortSettings().radio, 0);  // "LPT 1"
  s().ClosePortSettings(std::nullopt);
  s().ApplyState(0x00000001);
  EXPECT_EQ(h.Register(kData), 0x01);

  // A file may still name 0: the data register's writes and reads stop there.
  h.home.Write("zero.rtp", "P00ff#| 0\r\n");
  s().LoadProject(h.home.File("zero.rtp"));
  EXPECT_EQ(s().Port().FBaseAddress, 0);
  h.portState->bytes[0] = 0x42;
  s().ApplyState(0x000000FF);
  s().RefreshTick();
  for (const auto& write : h.portState->Writes()) EXPECT_NE(write.port, 0) << write.value;
  EXPECT_EQ(s().Port().FDataValue, 0);  // the refresh read 0 there, not the byte at 0
}

// A pass over at its start is restarted a millisecond after the one before
// began, so the new start lies ahead of the clock for that long; the elapsed
// time stays at 0 rather than showing a day less a millisecond.
TEST_F(StationRun, ElapsedTimeNeverGoesBelowZero) {
  StartNormally(0, 0, "Lf0f0#| 1\r\n" + StepLine(0, 0x00FE0001) + StepLine(0, 0x00FE0000));
  s().Start();
  ASSERT_TRUE(h.Fire());
  ASSERT_TRUE(h.Fire());  // the pass ends: the next starts 1 ms after this one did
  ASSERT_GT(s().Program().FStartTime.load(), h.clock.Local());
  s().RefreshTick();
  EXPECT_EQ(s().View().elapsedText, "00:00:00.000");
  h.clock.Advance(0.5);
  s().RefreshTick();
  EXPECT_EQ(s().View().elapsedText.substr(0, 9), "00:00:00.");
  EXPECT_NE(s().View().elapsedText, "00:00:00.000");
}

TEST_F(StationRun, ApplyStateExamples) {
  struct Case {
    uint8_t data;
    uint32_t word;
    uint8_t expected;
    const char* caption;
  };
  const Case cases[] = {
      {0x3C, 0x00F00005, 0x35, "Change DATA ON:- 1,3,/ Off:- 2,4, bits."},
      {0x5A, 0x00FF0000, 0x5A, "Change DATA ON:- noy/ Off:- noy bits."},
      {0xFF, 0x00000000, 0x00, "Change DATA ON:- noy/ Off:- 1,2,3,4,5,6,7,8, bits."},
  };
  StartNormally();
  for (const Case& c : cases) {
    {
      std::lock_guard lock(s().Port().FRegisterLock);
      s().Port().FDataDisplay.SetState(c.data);
    }
    size_t writes = h.portState->Writes().size();
    s().ApplyState(c.word);
    EXPECT_EQ(h.Register(kData), c.expected) << std::hex << c.word;
    EXPECT_EQ(s().View().caption, c.caption);
    // An unchanged value writes nothing.
    EXPECT_EQ(h.portState->Writes().size(), writes + (c.data != c.expected ? 1 : 0));
  }
}

TEST_F(StationRun, WritesCarryTheHighByteAndControlGoesThroughTheMask) {
  StartNormally(0, 0, "MsKf0#| B\r\n" + StepLine(-1, 0x00F00003, 1));
  s().Start();
  ASSERT_TRUE(h.Fire());
  EXPECT_EQ(s().Port().FControlDisplay.State(), 0x03u);
  EXPECT_EQ(h.Register(kControl), 0x03 ^ 0x0B);
  EXPECT_EQ(s().View().caption, "Change CONTROL!!! ON:- 1,2,/ Off:- 3,4, bits.");
  auto writes = h.portState->Writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().port, kControl);
  EXPECT_EQ(static_cast<uint16_t>(writes.back().value), 0xFF00 | (0x03 ^ 0x0B));
}

TEST_F(StationRun, DisableKeepsThePortButChangesTheRest) {
  StartNormally(0, 0, StepLine(-1, 0x00FE0001));
  s().Port().Disable = true;
  size_t writes = h.portState->Writes().size();
  s().Start();
  ASSERT_TRUE(h.Fire());
  EXPECT_EQ(s().Port().FDataDisplay.State(), 1u);
  EXPECT_EQ(s().Port().FDataValue, 1);
  EXPECT_EQ(s().View().caption, "Change DATA ON:- 1,/ Off:- noy bits.");
  EXPECT_EQ(h.portState->Writes().size(), writes);
}

TEST_F(StationRun, AllOnOffChoosesTheRegisterOnce) {
  StartNormally();
  s().Settings().controlRegisterChosen = true;
  s().AllOnOff();  // the register box chooses, for this one word
  EXPECT_EQ(s().Port().FControlDisplay.State(), 0xFFu);
  s().ApplyState(0x00000001);  // back to the register of the step fired last: data
  EXPECT_EQ(s().Port().FDataDisplay.State(), 1u);
  EXPECT_EQ(s().Port().FControlDisplay.State(), 0xFFu);
}

// On when the chosen register is 0, else off; the register box chooses.
TEST_F(StationRun, AllOnOffSwitchesEveryLineOfTheChosenRegister) {
  StartNormally(0, 0, "MsKf0#| 0\r\n");
  s().AllOnOff();
  EXPECT_EQ(h.Register(kData), 0xFF);
  s().AllOnOff();
  EXPECT_EQ(h.Register(kData), 0x00);
  h.portState->bytes[kData] = 0x10;  // one line on: the next press switches off
  s().RefreshTick();
  s().AllOnOff();
  EXPECT_EQ(h.Register(kData), 0x00);

  s().Settings().controlRegisterChosen = true;
  s().AllOnOff();
  EXPECT_EQ(h.Register(kControl), 0xFF);
  EXPECT_EQ(h.Register(kData), 0x00);
  s().AllOnOff();
  EXPECT_EQ(h.Register(kControl), 0x00);
}

TEST_F(StationRun, StartWhileActiveOnlyChangesTheOpacity) {
  StartNormally(0, 0, StepLine(-5, 0x00FE0001));
  s().Settings().loop = true;
  s().Start();
  TDateTime started = s().Program().FStartTime;
  EXPECT_TRUE(s().Program().FLoop);
  s().Settings().loop = false;
  s().Settings().controlRegisterChosen = true;
  h.clock.Advance(1);
  s().Start();
  EXPECT_EQ(s().View().mainOpacity, 111);
  EXPECT_EQ(s().Program().FStartTime, started);
  EXPECT_TRUE(s().Program().FLoop);
}

TEST_F(StationRun, StopEndsTheRunModeAndWritesNothing) {
  StartNormally(0, 0, StepLine(-1, 0x00FE0001) + StepLine(-2, 0x00FE0000));
  s().Start();
  ASSERT_TRUE(h.Fire());
  size_t writes = h.portState->Writes().size();
  s().Settings().controlRegisterChosen = true;
  s().Start();  // already running: only the opacity changes
  ASSERT_EQ(s().View().mainOpacity, 111);
  s().Stop();
  EXPECT_EQ(s().RunMode(), "");
  EXPECT_EQ(s().View().mainOpacity, 255);
  EXPECT_FALSE(s().Program().FActive);
  EXPECT_FALSE(h.Fire());
  EXPECT_EQ(h.portState->Writes().size(), writes);
  EXPECT_EQ(h.Register(kData), 1);
}

TEST_F(StationRun, StepReadsTheRegistersAndFiresInArrayOrder) {
  StartNormally(0, 0, StepLine(-1, 0x00FE0001) + StepLine(-2, 0x00FD0002, 1));
  h.portState->bytes[kData] = 0x80;  // changed from outside since the last reading
  s().StepOnce();
  EXPECT_EQ(h.Register(kData), 0x81);
  s().StepOnce();
  EXPECT_EQ(s().Port().FControlDisplay.State(), 0x02u);
  s().StepOnce();
  EXPECT_EQ(s().Program().FStepIndex, 1);
}

TEST_F(StationRun, RefreshAdoptsAnOutsideDataChangeForTheNextStep) {
  StartNormally(0, 0, StepLine(-1, 0x00FE0001));
  h.portState->bytes[kData] = 0x80;
  h.portState->bytes[kStatus] = 0x00;
  size_t writes = h.portState->Writes().size();
  s().RefreshTick();
  EXPECT_EQ(s().Port().FDataValue, 0x80);
  auto after = h.portState->Writes();
  ASSERT_EQ(after.size(), writes + 1);  // written back once
  s().RefreshTick();
  EXPECT_EQ(h.portState->Writes().size(), writes + 1);
  s().Start();
  ASSERT_TRUE(h.Fire());
  EXPECT_EQ(h.Register(kData), 0x81);
}

TEST_F(StationRun, RefreshShowsValuesClocksAndFadesTheModeWindowIn) {
  StartNormally(0, 0x02, "MsKf0#| B\r\n" + StepLine(-3600, 0x00FE0001));
  h.portState->bytes[kStatus] = 5;
  h.clock.SetLocal(EncodeDateTime({2026, 12, 6, 13, 5, 9}));
  for (int tick = 1; tick <= 41; ++tick) {
    s().RefreshTick();
    if (tick == 40) {
      EXPECT_EQ(s().View().modeOpacity, 250);
    }
  }
  EXPECT_EQ(s().View().modeOpacity, 255);
  EXPECT_EQ(s().View().statusLabel, "5");
  EXPECT_EQ(s().View().controlLabel, "2");
  EXPECT_EQ(s().View().maskLabel, "11");
  EXPECT_EQ(s().View().dateText, "2026-12-06");
  EXPECT_EQ(s().View().timeText, "13:05:09");
  EXPECT_EQ(s().View().elapsedText, "00:00:00.000");
  s().Start();
  h.clock.Advance(62.25);
  s().RefreshTick();
  EXPECT_EQ(s().View().elapsedText, "00:01:02.250");
}

// ---- Auto-run ----

class AutoRun : public StationRun {
 protected:
  void StartWith(const std::string& program) {
    std::string file = h.home.Write("job.rtp", "P00ff#| 378\r\n" + program);
    s().StartUp(file);
  }
  // Refresh ticks at 100 ms until the station asks to close; the ticks counted.
  int TicksUntilClose(int limit) {
    for (int tick = 1; tick <= limit; ++tick) {
      h.clock.Advance(0.1);
      while (h.timer->Armed() && h.timer->Due() <= h.clock.now) h.Fire();
      s().RefreshTick();
      if (h.host.closes > 0) return tick;
    }
    return -1;
  }
};

TEST_F(AutoRun, StartsAtOnceMinimisedAndClosesAfterTheLastStep) {
  StartWith(StepLine(-0.0, 0x00FE0001) + StepLine(-1, 0x00FD0002) + StepLine(-2, 0x00FB0004));
  EXPECT_EQ(s().RunMode(), "00");
  EXPECT_TRUE(s().View().mainMinimised);
  EXPECT_FALSE(s().View().mainEnabled);
  EXPECT_TRUE(s().Program().FActive);
  EXPECT_FALSE(s().Program().FLoop);
  int ticks = TicksUntilClose(100);
  EXPECT_EQ(ticks, 20);  // the tick at 2.0 s, right after the third step
  EXPECT_EQ(h.Register(kData), 0x07);
  EXPECT_EQ(s().View().mainOpacity, 255);
  EXPECT_EQ(h.host.closes, 1);
}

TEST_F(AutoRun, OneStepProgramWaitsForItsStep) {
  StartWith(StepLine(-10, 0x00FE0001));
  int ticks = TicksUntilClose(200);
  EXPECT_EQ(ticks, 100);
  EXPECT_EQ(h.Register(kData), 0x01);
}

TEST_F(AutoRun, TheMinimisedWindowFadesToNine) {
  StartWith(StepLine(-3600, 0x00FE0001));
  for (int tick = 0; tick < 200; ++tick) s().RefreshTick();
  EXPECT_EQ(s().View().mainOpacity, 9);
  EXPECT_EQ(h.host.closes, 0);
}

TEST_F(AutoRun, MissingFileLeavesAnEmptyProgramThatNeverCloses) {
  s().StartUp(h.home.File("absent.rtp"));
  EXPECT_TRUE(s().Program().FActive);
  EXPECT_EQ(s().Program().Count(), 0);
  EXPECT_EQ(TicksUntilClose(50), -1);
}

TEST_F(AutoRun, AfterStopReachingTheLastStepClosesNothing) {
  StartNormally(0, 0, StepLine(-1, 0x00FE0001));
  s().Stop();
  s().Start();
  EXPECT_EQ(TicksUntilClose(30), -1);
  EXPECT_EQ(h.Register(kData), 1);
  EXPECT_EQ(s().View().mainOpacity, 255);
}

}  // namespace
}  // namespace tarvok

namespace tarvok {
namespace {

// A copy started by a station drives that station's port, unless its file
// names one.
TEST(StationStartUpTest, ACopyUsesTheBaseItInherits) {
  struct Case {
    std::string file;
    uint16_t base;
  };
  const Case cases[] = {
      {"SH00f#| 0.000000000 0.000000000 000001 0 0\r\n", 0x278},
      {"P00ff#| 3BC\r\nSH00f#| 0.000000000 0.000000000 000001 0 0\r\n", 0x3BC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    test::TempDir home;
    test::RecordingHost host;
    TStationSetup setup;
    setup.exeDir = home.Dir();
    setup.makeTimer = [](TRealTimer::ErrorHandler) -> std::unique_ptr<ITimer> {
      return std::make_unique<test::ManualTimer>();
    };
    setup.openPort = [] { return PortOpenResult{nullptr, "none"}; };
    setup.inheritedBase = 0x278;
    TStation station(host, std::move(setup));
    station.StartUp(home.Write("copy.rtp", c.file));
    EXPECT_EQ(station.Port().FBaseAddress.load(), c.base);
  }
}

// The home folder is absolute however TARVOK_HOME names it: the copies it
// starts run in it.
TEST(StationStartUpTest, HomeFolderIsAbsolute) {
  const char* before = std::getenv("TARVOK_HOME");
  const std::string saved = before ? before : "";
  setenv("TARVOK_HOME", "relative/home", 1);
  const std::string home = ResolveExeDir();
  if (before) {
    setenv("TARVOK_HOME", saved.c_str(), 1);
  } else {
    unsetenv("TARVOK_HOME");
  }
  EXPECT_EQ(home, (std::filesystem::current_path() / "relative/home/").string());
}

}  // namespace
}  // namespace tarvok
