// Input events of the status lines over a temporary ExeDir, and the user's
// modem controls: Start/Send, "Call" and the phone box.

#include <gtest/gtest.h>

#include "support/scripted_channel.h"
#include "support/station_harness.h"

namespace tarvok::test {
namespace {

constexpr uint16_t kBase = 0x378;
constexpr char kProgram[] =
    "SH00f#| -1.000000000 0.000000000 FF0001 0 0\r\n"
    "SH00f#| -2.000000000 0.000000000 FF0000 0 0\r\n";

struct EventStation {
  explicit EventStation(std::optional<std::string> project = std::nullopt) {
    S().Port().FBaseAddress = kBase;
    if (project) project = h.home.Write("project.rtp", *project);
    S().StartUp(project);
  }
  TStation& S() { return *h.station; }
  // The inputs read `value` at the next refresh tick.
  void Inputs(uint8_t value) {
    h.portState->bytes[kBase + 1] = value;
    S().RefreshTick();
  }
  StationHarness h;
};

TEST(InputEventsTest, CaptionAndEventFiles) {
  struct Case {
    uint8_t from, to;
    std::string caption, program;
  };
  const Case cases[] = {
      {0, 5, "On: 1,3,. Off: noy", "Hex51.rtp"},
      {5, 4, "On: noy. Off: 1,", "Hex10.rtp"},
      {1, 2, "On: 2,. Off: 1,", "Hex10.rtp"},  // lines went off too: their files
      {0, 0x80, "On: 8,. Off: noy", "Hex1281.rtp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EventStation e;
    e.h.home.Write("Dfl51.gsm", "defd#| pw 111\r\n");
    e.h.home.Write("Dfl10.gsm", "defd#| pw 222\r\n");
    e.Inputs(c.from);
    e.h.host.shellOpens.clear();
    e.Inputs(c.to);
    EXPECT_EQ(e.S().View().caption, c.caption);
    EXPECT_EQ(e.S().PrevStatus(), c.to);
    const std::vector<ShellOpenCall> opened = {{c.program, e.S().ExeDir()}};
    EXPECT_EQ(e.h.host.shellOpens, opened);
    const std::string expectedPhone = c.program == "Hex51.rtp" ? "111" : c.program == "Hex10.rtp" ? "222" : "";
    EXPECT_EQ(e.S().Link().DefaultPhone, expectedPhone);
  }
}

TEST(InputEventsTest, DefaultSettingsWhenTheEventHasNoFile) {
  EventStation e;
  e.h.home.Write("Rdef.gsm", "defd#| pw 333\r\n");
  e.Inputs(0);
  EXPECT_EQ(e.S().Link().DefaultPhone, "333");
  e.S().Link().DefaultPhone.clear();
  e.Inputs(2);  // no Dfl21.gsm
  EXPECT_EQ(e.S().Link().DefaultPhone, "333");

  EventStation bare;  // neither file: nothing changes
  bare.S().Link().DefaultPhone = "444";
  bare.Inputs(2);
  EXPECT_EQ(bare.S().Link().DefaultPhone, "444");
}

// An event loads its settings file as settings: the program, its run and
// FPrevStatus stay, so later changes are taken against the real inputs.
TEST(InputEventsTest, EventSettingsLeaveTheProgramAndThePreviousInputs) {
  EventStation e;
  e.S().LoadProject(e.h.home.Write("program.rtp", kProgram));
  e.S().Start();
  e.h.home.Write("Rdef.gsm", "defd#| pw 333\r\nSmcf#| 0 79160000001 alarm\r\n");
  e.h.home.Write("Dfl51.gsm", "defd#| pw 111\r\n");
  ASSERT_TRUE(e.S().Program().FActive);
  ASSERT_EQ(e.S().Program().Count(), 2);

  e.Inputs(0);  // the first refresh always raises an event
  EXPECT_TRUE(e.S().Program().FActive);
  EXPECT_EQ(e.S().Program().Count(), 2);
  EXPECT_EQ(e.S().Link().PendingSms, "alarm");
  EXPECT_TRUE(e.h.host.shellOpens.empty()) << "no line changed: no program to open";

  e.Inputs(5);
  EXPECT_EQ(e.S().Program().Count(), 2);
  EXPECT_EQ(e.S().PrevStatus(), 5);
  e.Inputs(4);
  EXPECT_EQ(e.S().View().caption, "On: noy. Off: 1,");

  // A settings file that holds steps is loaded whole.
  e.h.home.Write("Dfl21.gsm", "SH00f#| -1.000000000 0.000000000 FF0001 0 0\r\n");
  e.Inputs(6);
  EXPECT_EQ(e.S().Program().Count(), 1);
  EXPECT_FALSE(e.S().Program().FActive);
}

// An event acts once: its settings file loads and its program opens at once,
// and nothing of it runs again later. While the dialogue runs, each event's
// message waits in the queue, first in, first out; before it runs, the last
// one handed over is what the first press of Start sends.
TEST(InputEventsTest, EachEventActsOnce) {
  for (bool dialogue : {false, true}) {
    SCOPED_TRACE(dialogue ? "dialogue running" : "dialogue not started");
    EventStation e;
    e.h.home.Write("Dfl11.gsm", "defd#| pw 79161112233\r\nSmcf#| 0 79160000001 ON\r\n");
    e.h.home.Write("Dfl10.gsm", "defd#| pw 79161112233\r\nSmcf#| 0 79160000001 OFF\r\n");
    e.S().Modem().SetChannel(std::make_unique<ScriptedChannel>());  // answers nothing
    e.Inputs(0);
    if (dialogue) {
      e.S().Link().ModemReady = true;
      e.S().PollTick();
    }
    for (int i = 1; i <= 9; ++i) {
      e.Inputs(i % 2 ? 1 : 0);
      if (dialogue) e.S().PollTick();
    }
    for (int i = 0; i < 50 && dialogue; ++i) e.S().PollTick();
    ASSERT_EQ(e.h.host.shellOpens.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_EQ(e.h.host.shellOpens[i].document, i % 2 ? "Hex10.rtp" : "Hex11.rtp");
    }
    if (dialogue) {
      std::vector<std::string> queued;
      for (const auto& m : e.S().Link().Outbox) queued.push_back(m.text);
      EXPECT_EQ(queued, (std::vector<std::string>{"ON", "OFF", "ON", "OFF", "ON", "OFF", "ON", "OFF", "ON"}));
    } else {
      EXPECT_EQ(e.S().Link().PendingSms, "ON");
      EXPECT_TRUE(e.S().Link().Outbox.empty());
    }
  }
}

TEST(ModemControlsTest, SendSms) {
  struct Case {
    std::string callPhone, smsc;
    bool ready, call;
    std::string label, pendingSms, pendingCommand;
  };
  const Case cases[] = {
      {"", "", false, false, "Noy # tel. SMSC!", "", ""},
      {"79160000001", "", false, false, "Noy # tel. SMSC!", "", ""},
      {"", "", true, false, "Send: text", "text", ""},
      {"79160000001", "79169989100", false, false, "Send: text", "text", ""},
      {"79160000001", "79169989100", true, true, "Send: text", "", "text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callPhone + "/" + c.smsc + (c.ready ? " ready" : "") + (c.call ? " call" : ""));
    EventStation e(kProgram);
    e.h.home.Write("Rdef.gsm", "defd#| pw 333\r\n");
    TModemLink& link = e.S().Link();
    link.CallPhone = c.callPhone;
    link.SmscNumber = c.smsc;
    link.ModemReady = c.ready;
    e.S().Settings().call = c.call;
    e.S().Settings().messageText = "text";
    e.S().SendMessage();
    EXPECT_EQ(e.S().View().logLine, c.label);
    EXPECT_EQ(e.S().PollInterval(), 500);
    EXPECT_EQ(link.PendingSms, c.pendingSms);
    EXPECT_EQ(link.PendingCommand, c.pendingCommand);
    // Without both numbers, and while the link is not ready, Rdef.gsm is
    // read, as settings only.
    const bool loaded = (c.callPhone.empty() || c.smsc.empty()) && !c.ready;
    EXPECT_EQ(link.DefaultPhone, loaded ? "333" : "");
    EXPECT_TRUE(e.S().Program().FActive);
  }
}

TEST(ModemControlsTest, CallBoxPromptsNeverShowThePassword) {
  struct Case {
    bool call;
    std::string callPhone, defaultPhone, password, edit1, edit2;
  };
  const Case cases[] = {
      {false, "", "", "", "SMS text", "# Fone"},
      {false, "79160000001", "", "", "SMS text", "79160000001"},
      {true, "", "", "", "Run Password by SMS/#Tel(default)", "# Fone"},
      {true, "", "79161112233", "", "Run Password by SMS/#Tel(default)", "# Fone"},
      {true, "79160000001", "79161112233", "secret", "***** on tel. 79161112233", "79160000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit1);
    EventStation e;
    e.S().Settings().phoneEnabled = false;
    e.S().Link().CallPhone = c.callPhone;
    e.S().Link().DefaultPhone = c.defaultPhone;
    e.S().Link().SmsPassword = c.password;
    e.S().SetCall(c.call);
    EXPECT_TRUE(e.S().Settings().phoneEnabled);
    EXPECT_EQ(e.S().Settings().messageText, c.edit1);
    EXPECT_EQ(e.S().Settings().phoneText, c.edit2);
    EXPECT_EQ(e.S().Settings().messageText.find("secret"), std::string::npos);
  }
}

TEST(ModemControlsTest, PhoneBoxTakesDigitsDashDotAndControlKeys) {
  for (int key = 0; key < 256; ++key) {
    const char c = static_cast<char>(key);
    const bool passes = key < 32 || c == '-' || c == '.' || (c >= '0' && c <= '9');
    EXPECT_EQ(TStation::AcceptPhoneKey(c), passes) << key;
  }
}

}  // namespace
}  // namespace tarvok::test

namespace tarvok::test {
namespace {

TEST(InputEventsTest, AnUnattendedCopyLeavesTheInputsToItsStarter) {
  // An input on while a copy starts: acting on it would start the next copy.
  EventStation e{std::string(kProgram)};
  e.h.home.Write("Dfl11.gsm", "defd#| pw 111\r\n");
  e.h.home.Write("Hex11.rtp", kProgram);
  ASSERT_EQ(e.S().RunMode(), "00");
  e.Inputs(1);
  EXPECT_EQ(e.S().View().caption, "On: 1,. Off: noy");
  EXPECT_TRUE(e.h.host.shellOpens.empty());
  EXPECT_EQ(e.S().Link().DefaultPhone, "");
  EXPECT_EQ(e.S().Program().Count(), 2);

  // Once the user stopped it, it is a station like any other.
  e.S().Stop();
  e.Inputs(0);
  e.Inputs(1);
  const std::vector<ShellOpenCall> opened = {{"Hex10.rtp", e.S().ExeDir()},
                                             {"Hex11.rtp", e.S().ExeDir()}};
  EXPECT_EQ(e.h.host.shellOpens, opened);
  EXPECT_EQ(e.S().Link().DefaultPhone, "111");
}

}  // namespace
}  // namespace tarvok::test
