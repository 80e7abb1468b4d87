// serve's MQTT bridge against a real mosquitto broker: the retained state and
// Home Assistant's discovery configs, the commands on the simulated port, bad
// input, the last will, a broker restarted under a running station, a broker
// with passwords, TLS, and a broker that speaks only MQTT 3.1.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cli/headless_fixture.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_probe.h"

namespace tarvok::test {
namespace {

using nlohmann::json;
using testing::HasSubstr;

constexpr char kRoot[] = "tarvok/box/";

// Step 1 at once, step 2 far off: data 0x81 for the whole test.
constexpr char kPendingProgram[] =
    "P00ff#| 378\r\n"
    "SH00f#| 0.000000000 0.000000000 000081 0 0\r\n"
    "SH00f#| -30.000000000 0.000000000 0000FF 0 0\r\n";

class MqttBridge : public HeadlessTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(MosquittoBroker::Program().empty()) << "mosquitto is not installed: run scripts/install-deps";
    broker_ = MakeBroker("broker/");
    ASSERT_TRUE(broker_->Ok()) << broker_->Log();
    Port({"write", "--data", "0"});
    Port({"write", "--control", "0"});
  }

  std::unique_ptr<MosquittoBroker> MakeBroker(const std::string& name,
                                              MosquittoBroker::Options options = MosquittoBroker::Options()) {
    std::filesystem::create_directories(folder_.Dir() + name);
    return std::make_unique<MosquittoBroker>(folder_.Dir() + name, std::move(options));
  }

  std::string Url(int port, const std::string& user = {}, const char* scheme = "mqtt") const {
    return std::string(scheme) + "://" + (user.empty() ? "" : user + "@") + "127.0.0.1:" + std::to_string(port);
  }

  // serve --json with the bridge to our broker as "box", and `more`.
  std::unique_ptr<ChildProcess> Serve(std::vector<std::string> more = {}, std::vector<std::string> env = {}) {
    std::vector<std::string> args = {"serve", "--json", "--mqtt", Url(broker_->Port()), "--mqtt-id", "box"};
    args.insert(args.end(), more.begin(), more.end());
    return Start(args, env);
  }

  // A probe subscribed to the box's topics (and `more`), once the box is
  // online unless `waitOnline` is false.
  std::unique_ptr<MqttProbe> Probe(std::vector<std::string> more = {}, bool waitOnline = true) {
    auto probe = std::make_unique<MqttProbe>(broker_->Port());
    EXPECT_TRUE(probe->Connected());
    EXPECT_TRUE(probe->Subscribe(std::string(kRoot) + "#"));
    for (const std::string& pattern : more) EXPECT_TRUE(probe->Subscribe(pattern));
    if (waitOnline) {
      EXPECT_TRUE(probe->WaitForLast(std::string(kRoot) + "availability", "online")) << "the box never came online";
    }
    return probe;
  }

  // Waits until the box's state topic shows `payload`.
  static bool ShowsState(MqttProbe& probe, const std::string& subtopic, const std::string& payload) {
    return probe.WaitForLast(kRoot + subtopic, payload);
  }

  // The event topic's objects from the `from`-th message on.
  static std::vector<json> Events(MqttProbe& probe, size_t from = 0) {
    std::vector<json> events;
    std::vector<MqttProbe::Message> messages = probe.Messages();
    for (size_t i = from; i < messages.size(); ++i) {
      if (messages[i].topic == std::string(kRoot) + "event") events.push_back(json::parse(messages[i].payload));
    }
    return events;
  }
  // Waits for an event of `kind` on the event topic whose `text` holds `part`.
  static std::optional<json> WaitForEvent(MqttProbe& probe, const std::string& kind, const std::string& part = {},
                                          size_t from = 0) {
    auto message = probe.WaitFor(
        std::string(kRoot) + "event",
        [&](const std::string& payload) {
          json e = json::parse(payload);
          if (e["event"] != kind) return false;
          return part.empty() || (e.contains("text") && e["text"].get<std::string>().find(part) != std::string::npos);
        },
        from);
    if (!message) return std::nullopt;
    return json::parse(message->payload);
  }

  std::unique_ptr<MosquittoBroker> broker_;
};

TEST_F(MqttBridge, RetainedStateAndDiscoveryConfigsAppear) {
  Home("default.rtp", kPendingProgram);
  Port({"set-status", "5"});
  auto serve = Serve();
  ASSERT_TRUE(serve->LineWhere(EventIs("step", true))) << serve->Err();
  {
    auto first = Probe();
    ASSERT_TRUE(ShowsState(*first, "data", "129")) << serve->Err();
    ASSERT_TRUE(ShowsState(*first, "status", "5"));
  }

  // A client that comes later gets all of it from the broker, retained.
  auto probe = Probe({"homeassistant/#"});
  std::map<std::string, MqttProbe::Message> retained;
  for (const MqttProbe::Message& m : probe->Messages()) {
    if (m.retained) retained[m.topic] = m;
  }
  auto state = [&](const std::string& subtopic) {
    auto found = retained.find(kRoot + subtopic);
    return found == retained.end() ? "<none>" : found->second.payload;
  };
  EXPECT_EQ(state("availability"), "online");
  EXPECT_EQ(state("data"), "129");
  EXPECT_EQ(state("control"), "0");
  EXPECT_EQ(state("status"), "5");
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(state("data/" + std::to_string(n)), n == 1 || n == 8 ? "ON" : "OFF");
    EXPECT_EQ(state("input/" + std::to_string(n)), n == 1 || n == 3 ? "ON" : "OFF");
  }
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(state("control/" + std::to_string(n)), "OFF");
  EXPECT_EQ(state("control/5"), "<none>");
  json program = json::parse(state("program"));
  EXPECT_EQ(program["file"], home_ + "default.rtp");
  EXPECT_EQ(program["running"], true);
  EXPECT_EQ(program["step"], 1);
  EXPECT_EQ(state("event"), "<none>") << "events are not retained";

  std::set<std::string> uniqueIds;
  std::set<std::string> devices;
  int switches = 0, sensors = 0;
  for (const auto& [topic, m] : retained) {
    if (!topic.starts_with("homeassistant/")) continue;
    SCOPED_TRACE(topic);
    json config = json::parse(m.payload);
    const std::string object = config["state_topic"].get<std::string>().substr(std::string(kRoot).size());
    std::string objectId = object;
    std::replace(objectId.begin(), objectId.end(), '/', '_');
    uniqueIds.insert(config["unique_id"].get<std::string>());
    devices.insert(config["device"].dump());
    EXPECT_EQ(config["availability_topic"], std::string(kRoot) + "availability");
    EXPECT_EQ(config["device"]["name"], "Tarvok box");
    EXPECT_EQ(config["device"]["identifiers"], json::array({"tarvok_box"}));
    if (topic.starts_with("homeassistant/switch/")) {
      ++switches;
      EXPECT_EQ(topic, "homeassistant/switch/tarvok_box/" + objectId + "/config");
      EXPECT_THAT(object, testing::MatchesRegex("(data/[1-8]|control/[1-4])"));
      EXPECT_EQ(config["command_topic"], std::string(kRoot) + object + "/set");
    } else {
      ++sensors;
      EXPECT_EQ(topic, "homeassistant/binary_sensor/tarvok_box/" + objectId + "/config");
      EXPECT_THAT(object, testing::MatchesRegex("input/[1-8]"));
      EXPECT_FALSE(config.contains("command_topic"));
    }
    EXPECT_EQ(config["payload_on"], "ON");
    EXPECT_EQ(config["payload_off"], "OFF");
  }
  EXPECT_EQ(switches, 12);
  EXPECT_EQ(sensors, 8);
  EXPECT_EQ(uniqueIds.size(), 20u);
  EXPECT_EQ(devices.size(), 1u) << "one device for the box";

  // An input line changing under the running box.
  Port({"set-status", "0x22"});
  EXPECT_TRUE(ShowsState(*probe, "status", "34")) << serve->Err();
  EXPECT_TRUE(ShowsState(*probe, "input/1", "OFF"));
  EXPECT_TRUE(ShowsState(*probe, "input/2", "ON"));
  EXPECT_TRUE(ShowsState(*probe, "input/3", "OFF"));
  EXPECT_TRUE(ShowsState(*probe, "input/6", "ON"));
  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0) << serve->Err();
}

TEST_F(MqttBridge, DiscoveryPrefixAndNoDiscovery) {
  Home("default.rtp", "P00ff#| 378\r\n");
  struct Case {
    std::vector<std::string> options;
    std::string expected;  // a config topic, or empty: none under any prefix
  };
  const Case cases[] = {
      {{"--mqtt-discovery-prefix", "ha/site1"}, "ha/site1/switch/tarvok_box/control_4/config"},
      {{"--no-mqtt-discovery"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    auto broker = MakeBroker("broker-" + std::to_string(&c - cases) + "/");
    ASSERT_TRUE(broker->Ok());
    std::vector<std::string> args = {"serve", "--json", "--mqtt", Url(broker->Port()), "--mqtt-id", "box"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto serve = Start(args);
    auto probe = std::make_unique<MqttProbe>(broker->Port());
    ASSERT_TRUE(probe->Subscribe("#"));
    // The configs go out before the state, the program last.
    ASSERT_TRUE(probe->WaitFor(std::string(kRoot) + "program", [](const std::string&) { return true; }))
        << serve->Err();
    size_t configs = 0;
    for (const MqttProbe::Message& m : probe->Messages()) configs += m.topic.ends_with("/config");
    if (c.expected.empty()) {
      EXPECT_EQ(configs, 0u);
    } else {
      EXPECT_EQ(configs, 20u);
      EXPECT_TRUE(probe->Last(c.expected).has_value());
    }
    serve->Signal(SIGTERM);
    EXPECT_EQ(serve->Wait(), 0) << serve->Err();
  }
}

// Each command topic switches the simulated port the way the function keys
// do, on the register it names, and is reported on the event topic with the
// very object serve prints.
TEST_F(MqttBridge, CommandsSwitchThePort) {
  Home("default.rtp", "P00ff#| 378\r\n");
  auto serve = Serve();
  auto probe = Probe();
  struct Case {
    std::string subtopic, payload;
    int data, control;  // the port afterwards
  };
  const Case cases[] = {
      {"data/set", "90", 0x5A, 0},          {"data/3/set", "ON", 0x5E, 0},      {"data/2/set", "TOGGLE", 0x5C, 0},
      {"data/7/set", "off", 0x1C, 0},       {"data/set", " 0x81\n", 0x81, 0},  {"control/set", "5", 0x81, 5},
      {"control/2/set", "ON", 0x81, 7},     {"control/1/set", "toggle", 0x81, 6}, {"control/3/set", "OFF", 0x81, 2},
      {"data/8/set", "TOGGLE", 0x01, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtopic + " " + c.payload);
    const size_t from = probe->Count();
    ASSERT_TRUE(probe->Publish(kRoot + c.subtopic, c.payload));
    auto command = WaitForEvent(*probe, "mqtt-command", {}, from);
    ASSERT_TRUE(command) << serve->Err();
    EXPECT_EQ((*command)["topic"], c.subtopic);
    ASSERT_TRUE(ShowsState(*probe, "data", std::to_string(c.data)));
    ASSERT_TRUE(ShowsState(*probe, "control", std::to_string(c.control)));
    EXPECT_EQ(ShownRegisters(), Registers(c.data, 0, c.control));
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(ShowsState(*probe, "data/" + std::to_string(n), (c.data >> (n - 1)) & 1 ? "ON" : "OFF"));
    for (int n = 1; n <= 4; ++n) {
      EXPECT_TRUE(ShowsState(*probe, "control/" + std::to_string(n), (c.control >> (n - 1)) & 1 ? "ON" : "OFF"));
    }
  }
  serve->Signal(SIGTERM);
  ASSERT_EQ(serve->Wait(), 0) << serve->Err();
  const std::vector<std::string> printed = serve->RestLines();
  ASSERT_TRUE(probe->WaitFor(std::string(kRoot) + "event", [](const std::string& p) {
    return json::parse(p)["event"] == "exit";
  }));
  // Every object on the event topic is a line serve printed, the same bytes.
  std::vector<std::string> published;
  for (const MqttProbe::Message& m : probe->Messages()) {
    if (m.topic == std::string(kRoot) + "event") published.push_back(m.payload);
  }
  ASSERT_FALSE(published.empty());
  for (const std::string& event : published) EXPECT_THAT(printed, testing::Contains(event));
  std::vector<EventLine> events = ReadEvents(printed, true);
  std::vector<EventLine> commands = OfKind(events, "mqtt-command");
  ASSERT_EQ(commands.size(), std::size(cases));
  EXPECT_EQ(commands[4].Text("payload"), "0x81");  // trimmed
  EXPECT_EQ(commands[1].Text("topic"), "data/3/set");
  // The manual path's caption, as the function keys give it.
  std::vector<std::string> captions;
  for (const EventLine& e : OfKind(events, "caption")) captions.push_back(e.Text("text"));
  EXPECT_THAT(captions, testing::Contains("Change CONTROL!!! ON:- 2,/ Off:- noy bits."));
  EXPECT_THAT(captions, testing::Contains("Change DATA ON:- 3,/ Off:- noy bits."));
}

// Two boxes on one broker, each on its own port: separate roots, devices and
// client ids (a shared client id would have the broker throw one off at each
// connect of the other), and a command reaches only the box it names.
TEST_F(MqttBridge, TwoBoxesOnOneBroker) {
  Home("default.rtp", "P00ff#| 378\r\n");
  const std::string otherHome = folder_.Dir() + "home-b/";
  const std::string otherPort = folder_.Dir() + "port-b/";
  std::filesystem::create_directories(otherHome);
  std::filesystem::create_directories(otherPort);
  folder_.Write("home-b/default.rtp", "P00ff#| 378\r\n");
  const std::vector<std::string> otherEnv = {"TARVOK_HOME=" + otherHome, "TARVOK_PORT=sim:" + otherPort};
  auto otherRegisters = [&] {
    Finished shown = RunToEnd({"port", "show", "--json"}, otherEnv);
    EXPECT_EQ(shown.status, 0) << shown.err;
    return shown.lines.empty() ? std::string() : shown.lines[0] + "\n";
  };
  ASSERT_EQ(RunToEnd({"port", "write", "--data", "0"}, otherEnv).status, 0);

  auto probe = std::make_unique<MqttProbe>(broker_->Port());
  ASSERT_TRUE(probe->Subscribe("tarvok/#"));
  ASSERT_TRUE(probe->Subscribe("homeassistant/#"));
  auto a = Start({"serve", "--json", "--mqtt", Url(broker_->Port()), "--mqtt-id", "box"});
  auto b = Start({"serve", "--json", "--mqtt", Url(broker_->Port()), "--mqtt-id", "cellar.2"}, otherEnv);
  ASSERT_TRUE(probe->WaitForLast("tarvok/box/availability", "online")) << a->Err();
  ASSERT_TRUE(probe->WaitForLast("tarvok/cellar.2/availability", "online")) << b->Err();
  // The discovery configs go out before the state, the program last.
  for (const char* root : {"tarvok/box/", "tarvok/cellar.2/"}) {
    ASSERT_TRUE(probe->WaitFor(std::string(root) + "program", [](const std::string&) { return true; }));
  }

  ASSERT_TRUE(probe->Publish("tarvok/cellar.2/data/set", "165"));
  ASSERT_TRUE(probe->WaitForLast("tarvok/cellar.2/data", "165"));
  ASSERT_TRUE(probe->Publish("tarvok/box/control/2/set", "ON"));
  ASSERT_TRUE(probe->WaitForLast("tarvok/box/control", "2"));
  EXPECT_EQ(otherRegisters(), Registers(165, 0, 0));
  EXPECT_EQ(ShownRegisters(), Registers(0, 0, 2));
  EXPECT_EQ(probe->Last("tarvok/box/data"), "0");
  EXPECT_EQ(probe->Last("tarvok/cellar.2/control"), "0");

  std::set<std::string> devices, uniqueIds;
  size_t configs = 0;
  for (const MqttProbe::Message& m : probe->Messages()) {
    if (!m.topic.starts_with("homeassistant/")) continue;
    json config = json::parse(m.payload);
    ++configs;
    devices.insert(config["device"]["identifiers"][0]);
    uniqueIds.insert(config["unique_id"]);
  }
  EXPECT_EQ(configs, 40u);
  EXPECT_EQ(devices, (std::set<std::string>{"tarvok_box", "tarvok_cellar_2"}));
  EXPECT_EQ(uniqueIds.size(), 40u);

  for (auto* serve : {a.get(), b.get()}) {
    serve->Signal(SIGTERM);
    ASSERT_EQ(serve->Wait(), 0) << serve->Err();
    // Connected once: neither threw the other off the broker.
    size_t connects = 0;
    for (const EventLine& e : OfKind(ReadEvents(serve->RestLines(), true), "log")) {
      connects += e.Text("text").starts_with("MQTT: connected");
    }
    EXPECT_EQ(connects, 1u);
  }
  EXPECT_TRUE(probe->WaitForLast("tarvok/box/availability", "offline"));
  EXPECT_TRUE(probe->WaitForLast("tarvok/cellar.2/availability", "offline"));
}

TEST_F(MqttBridge, ProgramAndRunCommands) {
  Home("default.rtp", kPendingProgram);
  Home("R1.rtp", "P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 00003C 0 0\r\n");
  auto serve = Serve();
  auto probe = Probe();
  auto program = [&] { return json::parse(probe->Last(std::string(kRoot) + "program").value_or("{}")); };
  auto waitProgram = [&](bool running, json step) {
    return probe->WaitFor(std::string(kRoot) + "program", [&](const std::string& p) {
      json j = json::parse(p);
      return j["running"] == running && j["step"] == step;
    }).has_value();
  };
  ASSERT_TRUE(waitProgram(true, 1)) << program().dump();

  ASSERT_TRUE(probe->Publish(std::string(kRoot) + "program/set", "stop"));
  ASSERT_TRUE(waitProgram(false, 1)) << program().dump();
  // Step: the step at the index (the one fired last) fires again by hand.
  Port({"write", "--data", "0"});
  ASSERT_TRUE(ShowsState(*probe, "data", "0"));  // the refresh adopted it
  ASSERT_TRUE(probe->Publish(std::string(kRoot) + "program/set", "step"));
  ASSERT_TRUE(ShowsState(*probe, "data", "129"));
  ASSERT_TRUE(probe->Publish(std::string(kRoot) + "program/set", "Step"));
  ASSERT_TRUE(waitProgram(false, 2)) << program().dump();
  ASSERT_TRUE(ShowsState(*probe, "data", "255"));

  ASSERT_TRUE(probe->Publish(std::string(kRoot) + "program/set", "start"));
  ASSERT_TRUE(waitProgram(true, 1)) << program().dump();
  ASSERT_TRUE(ShowsState(*probe, "data", "129"));

  // An unattended copy of a program of the home folder.
  ASSERT_TRUE(probe->Publish(std::string(kRoot) + "run/set", "R1.rtp"));
  std::vector<std::string> lines;
  auto copyExit = [](const std::string& line) {
    auto e = ParseJsonEvent(line);
    return e && e->event == "exit" && line.find("\"copy\"") != std::string::npos;
  };
  ASSERT_TRUE(serve->LineWhere(copyExit, &lines)) << serve->Err();
  std::vector<EventLine> events = ReadEvents(lines, true);
  std::vector<EventLine> opened = OfKind(events, "open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Text("file"), "R1.rtp");
  EXPECT_EQ(opened[0].Text("folder"), home_);
  EXPECT_EQ(opened[0].Bool("started"), true);
  EXPECT_EQ(ShownRegisters(), Registers(0x3C, 0, 0));
  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0) << serve->Err();
}

// Bad input is logged and changes nothing; the box goes on working.
TEST_F(MqttBridge, BadInputChangesNothing) {
  Home("default.rtp", "P00ff#| 378\r\n");
  Home("R1.rtp", "P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 00003C 0 0\r\n");
  Home("empty.rtp", "P00ff#| 378\r\n");
  Home("notes.txt", "not a program\r\n");
  std::filesystem::create_directories(home_ + "sub");
  Home("sub/R2.rtp", "P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 00003C 0 0\r\n");
  // A command the broker keeps would run again at every connect: one that
  // comes from its store is not carried out.
  {
    MqttProbe early(broker_->Port());
    ASSERT_TRUE(early.Publish(std::string(kRoot) + "data/set", "7", true));
    ASSERT_TRUE(early.Subscribe(std::string(kRoot) + "data/set"));  // the broker has it
  }
  auto probe = Probe({}, false);
  auto serve = Serve();
  // Its own notice of the connection is the first event on the topic.
  ASSERT_TRUE(WaitForEvent(*probe, "log", "MQTT: connected to 127.0.0.1:")) << serve->Err();
  ASSERT_TRUE(WaitForEvent(*probe, "log", "a retained command is not carried out")) << serve->Err();
  ASSERT_TRUE(probe->Publish(std::string(kRoot) + "data/set", "", true));  // the broker forgets it
  ASSERT_TRUE(WaitForEvent(*probe, "log", "not a value"));
  ASSERT_TRUE(probe->Publish(std::string(kRoot) + "data/set", "66"));
  ASSERT_TRUE(ShowsState(*probe, "data", "66"));

  struct Case {
    std::string subtopic, payload, why;
    std::string shown;  // the payload as the log quotes it
  };
  const Case cases[] = {
      {"data/set", "256", "not a value from 0 to 255", "\"256\""},
      {"data/set", "-1", "not a value from 0 to 255", "\"-1\""},
      {"data/set", "ten", "not a value from 0 to 255", "\"ten\""},
      {"data/set", "", "not a value from 0 to 255", "\"\""},
      {"data/set", "1 2", "not a value from 0 to 255", "\"1 2\""},
      {"control/set", "16", "not a value from 0 to 15", "\"16\""},
      {"data/9/set", "ON", "no such line", "\"ON\""},
      {"data/0/set", "ON", "no such line", "\"ON\""},
      {"data/01/set", "ON", "no such line", "\"ON\""},
      {"control/5/set", "ON", "no such line", "\"ON\""},
      {"data/1/set", "MAYBE", "not ON, OFF or TOGGLE", "\"MAYBE\""},
      {"data/1/set", "\xFF\x01\"", "not ON, OFF or TOGGLE", "\"\\xFF\\x01\\x22\""},
      {"program/set", "jump", "not start, stop or step", "\"jump\""},
      {"run/set", "../R1.rtp", "not the name of a .rtp file in the home folder", "\"../R1.rtp\""},
      {"run/set", "sub/R2.rtp", "not the name of a .rtp file in the home folder", "\"sub/R2.rtp\""},
      {"run/set", "notes.txt", "not the name of a .rtp file in the home folder", "\"notes.txt\""},
      {"run/set", "missing.rtp", "no such file", "\"missing.rtp\""},
      {"run/set", "empty.rtp", "the file holds no steps", "\"empty.rtp\""},
      {"flag/set", "1", "no such command", "\"1\""},
      {"availability/set", "offline", "no such command", "\"offline\""},
  };
  const size_t before = probe->Count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtopic + " " + c.payload);
    const size_t from = probe->Count();
    ASSERT_TRUE(probe->Publish(kRoot + c.subtopic, c.payload));
    auto logged = WaitForEvent(*probe, "log", "nothing changed", from);
    ASSERT_TRUE(logged) << serve->Err();
    const std::string text = (*logged)["text"];
    EXPECT_THAT(text, HasSubstr("\"" + c.subtopic + "\" " + c.shown + ": " + c.why));
  }
  EXPECT_EQ(ShownRegisters(), Registers(66, 0, 0));
  std::vector<std::string> kinds;
  for (const json& e : Events(*probe, before)) kinds.push_back(e["event"]);
  EXPECT_THAT(kinds, testing::Each(testing::Not(testing::AnyOf("mqtt-command", "port", "open"))));

  // Still at work.
  ASSERT_TRUE(probe->Publish(std::string(kRoot) + "data/1/set", "ON"));
  ASSERT_TRUE(ShowsState(*probe, "data", "67"));
  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0) << serve->Err();
}

// The broker says "offline" for a box killed outright (the last will), and
// the box itself says it when it stops, after its last event.
TEST_F(MqttBridge, OfflineWhenKilledOrStopped) {
  Home("default.rtp", "P00ff#| 378\r\n");
  for (int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    auto serve = Serve();
    auto probe = Probe();
    const size_t from = probe->Count();
    serve->Signal(signal);
    serve->Wait();
    auto offline = probe->WaitFor(std::string(kRoot) + "availability", "offline", from);
    ASSERT_TRUE(offline);
    if (signal == SIGTERM) {
      auto exit = WaitForEvent(*probe, "exit", {}, from);
      ASSERT_TRUE(exit);
      EXPECT_EQ((*exit)["status"], 0);
    }
    MqttProbe later(broker_->Port());
    ASSERT_TRUE(later.Subscribe(std::string(kRoot) + "availability"));
    EXPECT_EQ(later.Last(std::string(kRoot) + "availability"), "offline") << "retained";
  }
}

// A copy the box started outlives a box killed outright: it must not hold the
// box's connection open, or the broker would say "offline" only once the
// keep-alive ran out.
TEST_F(MqttBridge, OfflineWhenKilledWhileACopyRuns) {
  Home("default.rtp", "P00ff#| 378\r\n");
  Home("R1.rtp", "P00ff#| 378\r\nSH00f#| -60.000000000 0.000000000 00003C 0 0\r\n");
  auto serve = Serve();
  auto probe = Probe();
  ASSERT_TRUE(probe->Publish(std::string(kRoot) + "run/set", "R1.rtp"));
  auto copyLine = serve->LineWhere([](const std::string& line) { return line.find("\"copy\"") != std::string::npos; });
  ASSERT_TRUE(copyLine) << serve->Err();
  const pid_t copy = static_cast<pid_t>(json::parse(*copyLine)["pid"].get<int>());
  const size_t from = probe->Count();
  serve->Signal(SIGKILL);
  serve->Wait();
  EXPECT_TRUE(probe->WaitFor(std::string(kRoot) + "availability", "offline", from));
  kill(copy, SIGTERM);
}

// The broker goes away and comes back (without its retained messages) under
// a running station: the program keeps its time, and the box publishes its
// state again once it has reconnected.
TEST_F(MqttBridge, BrokerRestartGetsTheStateBackWithoutMissingAStep) {
  // A pass every 0.1 s: line 1 and 5 at 0.05 s, lines 2 and 6 at 0.1 s.
  Home("default.rtp",
       "P00ff#| 378\r\nLf0f0#| 1\r\n"
       "SH00f#| -0.050000000 0.000000000 000011 0 0\r\n"
       "SH00f#| -0.100000000 0.000000000 000022 0 0\r\n");
  auto serve = Serve();
  std::vector<std::string> lines;
  {
    auto probe = Probe();
    ASSERT_TRUE(probe->WaitFor(std::string(kRoot) + "data", "34"));
  }
  broker_->Stop();
  auto mqttLog = [](const std::string& part) {
    return [part](const std::string& line) {
      auto e = ParseJsonEvent(line);
      return e && e->event == "log" && e->Text("text").find(part) != std::string::npos;
    };
  };
  ASSERT_TRUE(serve->LineWhere(mqttLog("lost"), &lines)) << serve->Err();
  // Away for twenty steps, a second.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(serve->LineWhere(EventIs("step", true), &lines)) << serve->Err();
  ASSERT_TRUE(broker_->Start()) << broker_->Log();
  // The broker kept nothing: what the new client sees, the box sent again.
  auto probe = Probe();
  EXPECT_TRUE(probe->WaitFor(std::string(kRoot) + "data", [](const std::string& p) { return p == "17" || p == "34"; }));
  EXPECT_TRUE(probe->WaitFor(std::string(kRoot) + "input/8", "OFF"));
  EXPECT_TRUE(probe->WaitFor(std::string(kRoot) + "program", [](const std::string& p) {
    return json::parse(p)["running"] == true;
  }));
  serve->Signal(SIGTERM);
  ASSERT_EQ(serve->Wait(), 0) << serve->Err();
  for (const std::string& line : serve->RestLines()) lines.push_back(line);

  const std::vector<EventLine> events = ReadEvents(lines, true);
  auto lost = std::find_if(events.begin(), events.end(), [](const EventLine& e) {
    return e.event == "log" && e.Text("text").starts_with("MQTT: connection to 127.0.0.1:");
  });
  ASSERT_NE(lost, events.end());
  auto back = std::find_if(lost, events.end(), [](const EventLine& e) {
    return e.event == "log" && e.Text("text").starts_with("MQTT: connected to 127.0.0.1:");
  });
  ASSERT_NE(back, events.end());
  EXPECT_GE(std::count_if(lost, back, [](const EventLine& e) { return e.event == "step"; }), 5)
      << "the steps stopped while the broker was away";
  // Steps 1, 2, 1, 2, ..., 0.05 s apart within a pass: none missed.
  const std::vector<EventLine> steps = OfKind(events, "step");
  ASSERT_GE(steps.size(), 20u);
  for (size_t i = 1; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(steps[i].Int("number"), steps[i - 1].Int("number"));
    const double gap = *IsoSeconds(steps[i].Text("due")) - *IsoSeconds(steps[i - 1].Text("due"));
    if (steps[i].Int("number") == 2) {
      EXPECT_NEAR(gap, 0.05, 2e-6);
    }
    EXPECT_GE(gap, 0.05 - 2e-6);
  }
}

// A broker that hangs (its connections open, nothing read or answered) holds
// up neither the steps nor the box's exit; its last words wait in the socket
// and reach the broker once it goes on.
TEST_F(MqttBridge, AHangingBrokerHoldsNothingUp) {
  Home("default.rtp",
       "P00ff#| 378\r\nLf0f0#| 1\r\n"
       "SH00f#| -0.050000000 0.000000000 000011 0 0\r\n"
       "SH00f#| -0.100000000 0.000000000 000022 0 0\r\n");
  auto serve = Serve();
  {
    auto probe = Probe();
    ASSERT_TRUE(probe->WaitFor(std::string(kRoot) + "data", "34"));
  }
  broker_->Pause();
  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(serve->LineWhere(EventIs("step", true), &lines)) << serve->Err();
  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0) << serve->Err();
  broker_->Resume();
  MqttProbe later(broker_->Port());
  ASSERT_TRUE(later.Subscribe(std::string(kRoot) + "availability"));
  EXPECT_TRUE(later.WaitForLast(std::string(kRoot) + "availability", "offline"));
}

// mosquitto_passwd's password file: the box logs in with the password from
// the environment or from a file, and it shows nowhere in ps.
TEST_F(MqttBridge, PasswordFromTheEnvironmentOrAFileAndNeverInPs) {
  const std::string password = "Pw-3e9f1c-secret";
  const std::string passwords = folder_.Dir() + "passwords";
  auto made = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/mosquitto_passwd", "-b", "-c", passwords, "relay", password},
      ChildEnvironment({}));
  ASSERT_EQ(made->Wait(), 0) << made->Err();
  MosquittoBroker::Options secure;
  secure.passwordFile = passwords;
  auto broker = MakeBroker("secure/", secure);
  ASSERT_TRUE(broker->Ok()) << broker->Log();
  const std::string passwordFile = folder_.Write("password", password + "\n");
  const std::string wrongFile = folder_.Write("wrong", "not-it\n");
  Home("default.rtp", "P00ff#| 378\r\n");

  struct Case {
    const char* what;
    std::vector<std::string> options, env;
    bool online;
  };
  const Case cases[] = {
      {"TARVOK_MQTT_PASSWORD", {}, {"TARVOK_MQTT_PASSWORD=" + password}, true},
      {"--mqtt-password-file", {"--mqtt-password-file", passwordFile}, {}, true},
      {"a wrong password", {"--mqtt-password-file", wrongFile}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"serve", "--json", "--mqtt", Url(broker->Port(), "relay"), "--mqtt-id", "box"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto serve = Start(args, c.env);
    std::vector<std::string> lines;
    auto mqttLog = [](const std::string& line) {
      auto e = ParseJsonEvent(line);
      return e && e->event == "log" && e->Text("text").starts_with("MQTT: ");
    };
    auto logged = serve->LineWhere(mqttLog, &lines);
    ASSERT_TRUE(logged) << serve->Err();
    const std::string text = ParseJsonEvent(*logged)->Text("text");
    if (c.online) {
      EXPECT_THAT(text, HasSubstr("connected to")) << text;
      MqttProbe probe(broker->Port(), "relay", password);
      ASSERT_TRUE(probe.Subscribe(std::string(kRoot) + "availability"));
      EXPECT_TRUE(probe.WaitFor(std::string(kRoot) + "availability", "online"));
    } else {
      EXPECT_THAT(text, testing::AllOf(HasSubstr("cannot connect"), HasSubstr("refused"))) << text;
    }
    // Neither its arguments nor its environment show the password.
    const std::string pid = std::to_string(serve->Pid());
    ChildProcess::Result ps = ChildProcess({"/bin/ps", "-ww", "-e", "-o", "pid=,args="}, ChildEnvironment({})).Finish();
    ChildProcess::Result psEnv = ChildProcess({"/bin/ps", "eww", "-p", pid}, ChildEnvironment({})).Finish();
    EXPECT_THAT(ps.out, HasSubstr(Url(broker->Port(), "relay")));
    EXPECT_THAT(psEnv.out, HasSubstr("TARVOK_HOME="));  // ps does show the environment
    EXPECT_THAT(ps.out, testing::Not(HasSubstr(password)));
    EXPECT_THAT(psEnv.out, testing::Not(HasSubstr(password)));
    std::ifstream environ("/proc/" + pid + "/environ", std::ios::binary);
    std::string environment((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    EXPECT_THAT(environment, HasSubstr("TARVOK_HOME="));
    EXPECT_THAT(environment, testing::Not(HasSubstr(password)));
    serve->Signal(SIGTERM);
    EXPECT_EQ(serve->Wait(), 0) << serve->Err();
    for (const std::string& line : serve->RestLines()) EXPECT_THAT(line, testing::Not(HasSubstr(password)));
    EXPECT_THAT(serve->Err(), testing::Not(HasSubstr(password)));
  }
}

// A TLS listener with a certificate of a CA made for the test: the box
// trusts it through --mqtt-ca, or through the system's certificates
// (SSL_CERT_FILE stands in for them), and refuses a broker another CA vouches
// for.
TEST_F(MqttBridge, TlsWithTheBrokersCa) {
  const std::string dir = folder_.Dir() + "tls/";
  std::filesystem::create_directories(dir);
  auto openssl = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/openssl");
    ChildProcess::Result done = ChildProcess(args, ChildEnvironment({}), std::nullopt, dir).Finish();
    EXPECT_EQ(done.status, 0) << done.err;
  };
  for (const std::string ca : {"ca", "other"}) {
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
             "-keyout", ca + ".key", "-out", ca + ".pem", "-subj", "/CN=Tarvok test " + ca, "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
  }
  folder_.Write("tls/server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server.key",
           "-out", "server.csr", "-subj", "/CN=127.0.0.1"});
  openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
           "-extfile", "server.ext", "-out", "server.pem"});
  MosquittoBroker::Options tls;
  tls.caFile = dir + "ca.pem";
  tls.certFile = dir + "server.pem";
  tls.keyFile = dir + "server.key";
  auto broker = MakeBroker("tls-broker/", tls);
  ASSERT_TRUE(broker->Ok()) << broker->Log();
  Home("default.rtp", "P00ff#| 378\r\n");

  struct Case {
    const char* what;
    std::vector<std::string> options, env;
    const char* logged;
  };
  const Case cases[] = {
      {"--mqtt-ca", {"--mqtt-ca", dir + "ca.pem"}, {}, "MQTT: connected to 127.0.0.1:"},
      {"the system's certificates", {}, {"SSL_CERT_FILE=" + dir + "ca.pem"}, "MQTT: connected to 127.0.0.1:"},
      {"another CA", {"--mqtt-ca", dir + "other.pem"}, {}, "MQTT: cannot connect to 127.0.0.1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"serve", "--json", "--mqtt", Url(broker->Port(), {}, "mqtts"), "--mqtt-id",
                                     "box", "--no-mqtt-discovery"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto serve = Start(args, c.env);
    auto logged = serve->LineWhere([](const std::string& line) {
      auto e = ParseJsonEvent(line);
      return e && e->event == "log" && e->Text("text").starts_with("MQTT: ");
    });
    ASSERT_TRUE(logged) << serve->Err();
    EXPECT_THAT(ParseJsonEvent(*logged)->Text("text"), testing::StartsWith(c.logged));
    serve->Signal(SIGTERM);
    EXPECT_EQ(serve->Wait(), 0) << serve->Err();
  }
}

// A broker of MQTT 3.1.1 only answers a CONNECT of version 5 with "unacceptable
// protocol version" and closes; the box asks again in 3.1.1.
TEST_F(MqttBridge, SpeaksMqtt311ToABrokerThatRefuses5) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin_port);
  auto ready = [](int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 10000) == 1;
  };
  // Reads a CONNECT packet and returns its protocol level.
  auto connectLevel = [&](int fd) -> int {
    std::string bytes;
    char chunk[512];
    while (bytes.size() < 9 && ready(fd)) {
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<size_t>(n));
    }
    // Fixed header 0x10, one byte of remaining length (a short CONNECT), "\0\4MQTT", the level.
    if (bytes.size() < 9 || bytes[0] != 0x10 || bytes.substr(2, 6) != std::string("\0\4MQTT", 6)) return -1;
    return bytes[8];
  };

  auto serve = Start({"serve", "--json", "--mqtt", Url(port), "--mqtt-id", "box", "--no-mqtt-discovery"});
  ASSERT_TRUE(ready(listener));
  int first = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  EXPECT_EQ(connectLevel(first), 5);
  ASSERT_EQ(write(first, "\x20\x02\x00\x01", 4), 4);  // a 3.1.1 CONNACK: unacceptable protocol version
  close(first);

  ASSERT_TRUE(ready(listener));
  int second = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  EXPECT_EQ(connectLevel(second), 4);
  ASSERT_EQ(write(second, "\x20\x02\x00\x00", 4), 4);  // accepted
  auto connected = serve->LineWhere([](const std::string& line) {
    auto e = ParseJsonEvent(line);
    return e && e->event == "log" && e->Text("text").starts_with("MQTT: connected");
  });
  ASSERT_TRUE(connected) << serve->Err();
  EXPECT_THAT(ParseJsonEvent(*connected)->Text("text"), HasSubstr("(MQTT 3.1.1)"));
  std::string sent;
  char chunk[4096];
  while (sent.find("online") == std::string::npos && ready(second)) {
    ssize_t n = read(second, chunk, sizeof chunk);
    if (n <= 0) break;
    sent.append(chunk, static_cast<size_t>(n));
  }
  // A PUBLISH of "online" to the availability topic (after it the packet id).
  const size_t topic = sent.find("\x17tarvok/box/availability");
  ASSERT_NE(topic, std::string::npos) << sent;
  EXPECT_EQ(sent.find("online", topic), topic + 24 + 2) << sent;
  close(second);
  close(listener);
  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0) << serve->Err();
}

TEST_F(MqttBridge, BadOptionsAreRefusedBeforeThePortIsTouched) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string error;
  };
  const std::string url = Url(broker_->Port());
  const Case cases[] = {
      {{"--mqtt", "http://127.0.0.1"}, {}, 2, "the MQTT URL must start with mqtt:// or mqtts://"},
      {{"--mqtt", "mqtt://relay:secret@127.0.0.1"}, {}, 2, "no password in the MQTT URL"},
      {{"--mqtt", "mqtt://127.0.0.1:0"}, {}, 2, "port is not a number from 1 to 65535"},
      {{"--mqtt", "mqtt://127.0.0.1:70000"}, {}, 2, "port is not a number from 1 to 65535"},
      {{"--mqtt", "mqtt://"}, {}, 2, "names no host"},
      {{"--mqtt", "mqtt://127.0.0.1/box"}, {}, 2, "more than [user@]host[:port]"},
      {{"--mqtt", "mqtt://[::1"}, {}, 2, "no ']'"},
      {{"--mqtt-id", "box"}, {}, 2, "--mqtt-id requires --mqtt"},
      {{"--mqtt", url, "--mqtt-id", "a/b"}, {}, 2, "--mqtt-id takes letters, digits"},
      {{"--mqtt", url, "--mqtt-ca", "ca.pem"}, {}, 2, "--mqtt-ca needs an mqtts:// URL"},
      {{"--mqtt", url, "--no-mqtt-discovery", "--mqtt-discovery-prefix", "ha"}, {}, 2, "excludes"},
      {{"--mqtt", url, "--mqtt-discovery-prefix", "ha/#"}, {}, 2, "--mqtt-discovery-prefix must be a topic"},
      {{"--mqtt", url}, {"TARVOK_MQTT_PASSWORD=x"}, 2, "an MQTT password needs a user name in the URL"},
      {{"--mqtt", "mqtt://relay@127.0.0.1", "--mqtt-password-file", "/nonexistent/pw"}, {}, 1,
       "/nonexistent/pw: cannot read the MQTT password"},
      {{"--mqtt", "mqtts://127.0.0.1", "--mqtt-ca", "/nonexistent/ca.pem"}, {}, 1,
       "/nonexistent/ca.pem: cannot read the CA certificates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {"serve"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Finished serve = RunToEnd(args, c.env);
    EXPECT_EQ(serve.status, c.status);
    EXPECT_THAT(serve.err, testing::StartsWith("tarvokctl: "));
    EXPECT_THAT(serve.err, HasSubstr(c.error));
    EXPECT_THAT(serve.lines, testing::IsEmpty());
  }
  EXPECT_EQ(ShownRegisters(), Registers(0, 0, 0));
}

}  // namespace
}  // namespace tarvok::test
