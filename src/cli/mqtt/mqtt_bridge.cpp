/*
 * Links the headless station to an MQTT broker. Make wires the client's callbacks and the
 * station's printer and display hooks to the bridge. Connected subscribes, announces "online" and
 * discovery, and republishes all state, while Command checks a <root>.../set message and makes one
 * station call. Hooks only queue lines and post at most one loop task, whose Flush sends the
 * events and then the state through Offer; alive_ turns a task that outlives the bridge into a
 * no-op.
 */
#include "cli/mqtt/mqtt_bridge.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>

#include "cli/command_line.h"
#include "cli/json_text.h"
#include "cli/mqtt/ha_discovery.h"
#include "engine/cp1251.h"
#include "station/desktop_open.h"
#include "station/run_judge.h"

namespace tarvok::cli {
namespace {

using Reg = TStation::TOutputRegister;
using Switch = TStation::TLineSwitch;

// Longest time the destructor waits for "offline" and the disconnect to leave.
constexpr std::chrono::milliseconds kGoodbyePatience{2000};

std::string Trimmed(std::string_view text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsPrintableAscii(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// A topic or payload as a log line quotes it: printable ASCII as it is, any
// other byte as \xNN, at most 40 bytes.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Quote and backslash are escaped too, so the quoted text cannot end early.
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  if (text.size() > 40) out += "...";
  return out + "\"";
}

std::optional<int> LineNumber(std::string_view text) {
  int line = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), line);
  // Needs a whole-text decimal integer with no leading zero: "3" gives 3, while "0", "03", "3a"
  // and "" give nullopt; "-3" passes and is left to the caller's range check.
  if (error != std::errc() || end != text.data() + text.size() || text.starts_with('0')) return std::nullopt;
  return line;
}

}  // namespace

std::unique_ptr<MqttBridge> MqttBridge::Make(HeadlessStation& headless, MqttSettings settings, std::string& error) {
  std::unique_ptr<MqttBridge> bridge(new MqttBridge(headless, std::move(settings)));
  MqttClient::Setup setup;
  setup.endpoint = bridge->settings_.endpoint;
  // The password is moved out, so settings_ keeps no copy of it.
  setup.password = std::exchange(bridge->settings_.password, std::nullopt);
  setup.caFile = bridge->settings_.caFile;
  setup.clientId = "tarvok-" + bridge->settings_.id;
  // The broker publishes this retained "offline" if the connection dies without the destructor's
  // clean Finish.
  setup.willTopic = bridge->root_ + "availability";
  setup.willPayload = "offline";
  bridge->client_ = MqttClient::Make(headless.Loop(), std::move(setup), error);
  if (!bridge->client_) return nullptr;

  MqttBridge* b = bridge.get();
  b->client_->OnConnected = [b] { b->Connected(); };
  b->client_->OnMessage = [b](const std::string& topic, const std::string& payload, bool retained) {
    b->Command(topic, payload, retained);
  };
  b->client_->OnNotice = [b](const std::string& text) { b->Log("MQTT: " + text); };
  headless.Printer().OnJsonLine = [b](const std::string& line) {
    b->pendingEvents_.push_back(line);
    b->ScheduleFlush();
  };
  // A display change carries no data of its own; the flush republishes the state, and Offer sends
  // only what changed.
  headless.Host().OnShown = [b] { b->ScheduleFlush(); };
  b->client_->Start();
  return bridge;
}

MqttBridge::MqttBridge(HeadlessStation& headless, MqttSettings settings)
    : headless_(headless), station_(headless.Station()), settings_(std::move(settings)),
      root_("tarvok/" + settings_.id + "/") {}

MqttBridge::~MqttBridge() {
  // The events up to the station's "exit", and its last state.
  Flush();
  // Unhooked first, so no later print or display change queues into the bridge being torn down.
  headless_.Printer().OnJsonLine = nullptr;
  headless_.Host().OnShown = nullptr;
  // Any flush already posted to the loop now sees an expired token and does nothing.
  alive_.reset();
  client_->Finish(root_ + "availability", "offline", kGoodbyePatience);
}

void MqttBridge::Connected() {
  // After a connect or reconnect the broker's copy is unknown, so emptying the map makes
  // PublishState send every topic again.
  published_.clear();
  client_->Subscribe(root_ + "+/set", 1);
  client_->Subscribe(root_ + "+/+/set", 1);
  client_->Publish(root_ + "availability", "online", true, 1);
  if (!settings_.discoveryPrefix.empty()) {
    for (const DiscoveryConfig& config : DiscoveryConfigs(settings_.discoveryPrefix, settings_.id, root_)) {
      client_->Publish(config.topic, config.payload, true, 0);
    }
  }
  PublishState();
}

void MqttBridge::ScheduleFlush() {
  if (flushPosted_) return;
  flushPosted_ = true;
  headless_.Loop().Post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) Flush();
  });
}

void MqttBridge::Flush() {
  flushPosted_ = false;
  std::vector<std::string> events;
  events.swap(pendingEvents_);
  // Events queued while disconnected are dropped; Connected republishes the full state instead.
  if (!client_->Connected()) return;
  for (const std::string& event : events) client_->Publish(root_ + "event", event, false, 0);
  PublishState();
}

void MqttBridge::PublishState() {
  auto lines = [this](const std::string& name, uint32_t value, int count) {
    Offer(name, std::to_string(value));
    for (int n = 1; n <= count; ++n) {
      // Line n is bit n-1: a data value of 5 (binary 101) gives data=5, data/1 ON, data/2 OFF and
      // data/3 ON.
      Offer(name + "/" + std::to_string(n), (value >> (n - 1)) & 1u ? "ON" : "OFF");
    }
  };
  lines("data", station_.RegisterLines(Reg::kData), TStation::kDataLines);
  lines("control", station_.RegisterLines(Reg::kControl), TStation::kControlLines);
  // Only the low 8 bits of the status display count, and input n is bit n-1, as for the outputs.
  const uint32_t status = station_.StatusDisplay().State() & 0xFFu;
  Offer("status", std::to_string(status));
  for (int n = 1; n <= TStation::kInputLines; ++n) {
    Offer("input/" + std::to_string(n), (status >> (n - 1)) & 1u ? "ON" : "OFF");
  }
  Json program;
  program["file"] = Cp1251ToUtf8(station_.ProjectFile());
  program["running"] = station_.Program().FActive.load();
  if (std::optional<int32_t> step = station_.StepFiredLast()) {
    // The last fired step goes out 1-based, or null when none has fired.
    program["step"] = *step + 1;
  } else {
    program["step"] = nullptr;
  }
  Offer("program", JsonLine(program));
}

void MqttBridge::Offer(const std::string& subtopic, const std::string& payload) {
  // For a new subtopic try_emplace stores the payload; for a known one an equal payload returns
  // early and a different one replaces it.
  auto [known, added] = published_.try_emplace(subtopic, payload);
  if (!added) {
    if (known->second == payload) return;
    known->second = payload;
  }
  // When disconnected, Publish drops this while published_ keeps it; Connected empties the map, so
  // it is sent after reconnecting.
  client_->Publish(root_ + subtopic, payload, true, 0);
}

void MqttBridge::Command(const std::string& topic, const std::string& payload, bool retained) {
  if (!topic.starts_with(root_)) return;  // subscribed under the root only
  const std::string subtopic = topic.substr(root_.size());
  auto reject = [&](const std::string& why) {
    Log("MQTT: " + Quoted(subtopic) + " " + Quoted(payload) + ": " + why + "; nothing changed");
  };
  // A command kept by the broker would run again at every connect.
  if (retained) return reject("a retained command is not carried out");

  // Splits at every '/', keeping empty parts, so "data/3/set" gives data, 3 and set.
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    const size_t slash = subtopic.find('/', from);
    parts.push_back(std::string_view(subtopic).substr(from, slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  if (parts.back() != "set") return reject("no such command");
  parts.pop_back();
  const std::string value = Trimmed(payload);
  const bool registerTopic = !parts.empty() && (parts[0] == "data" || parts[0] == "control");
  const Reg target = registerTopic && parts[0] == "data" ? Reg::kData : Reg::kControl;
  // Each branch either rejects or stores one station call in act, which runs only after the
  // command is printed as an event.
  std::function<void()> act;

  if (registerTopic && parts.size() == 1) {
    // 255 for data; for control, all control lines set, (1 << n) - 1, so 15 for four lines.
    const uint32_t most = target == Reg::kData ? 255 : (1u << TStation::kControlLines) - 1;
    std::optional<uint8_t> lines = ParseByte(value);
    if (!lines || *lines > most) return reject("not a value from 0 to " + std::to_string(most));
    act = [this, target, lines] { station_.SetRegisterLines(target, *lines); };
  } else if (registerTopic && parts.size() == 2) {
    const int count = target == Reg::kData ? TStation::kDataLines : TStation::kControlLines;
    std::optional<int> line = LineNumber(parts[1]);
    // Lines count from 1 up to the register's line count; a negative LineNumber result also fails
    // here.
    if (!line || *line < 1 || *line > count) return reject("no such line");
    const std::string how = Lowered(value);
    Switch action;
    if (how == "on") {
      action = Switch::kOn;
    } else if (how == "off") {
      action = Switch::kOff;
    } else if (how == "toggle") {
      action = Switch::kToggle;
    } else {
      return reject("not ON, OFF or TOGGLE");
    }
    act = [this, target, line, action] { station_.SwitchLine(target, *line, action); };
  } else if (parts.size() == 1 && parts[0] == "program") {
    const std::string what = Lowered(value);
    if (what == "start") {
      act = [this] { station_.Start(); };
    } else if (what == "stop") {
      act = [this] { station_.Stop(); };
    } else if (what == "step") {
      act = [this] { station_.StepOnce(); };
    } else {
      return reject("not start, stop or step");
    }
  } else if (parts.size() == 1 && parts[0] == "run") {
    // A program of the home folder, by its bare name.
    if (value.empty() || !IsPrintableAscii(value) || value.find('/') != std::string::npos ||
        value.find("..") != std::string::npos || !IsProgramFile(value)) {
      return reject("not the name of a .rtp file in the home folder");
    }
    // The name is joined onto ExeDir for the run judge's check, and the same folder is handed to
    // ShellOpen.
    const std::string folder = station_.ExeDir();
    // A program that the run judge expects never to end unattended is refused, with the judge's
    // reason in the log line.
    if (std::string why = WhyUnattendedRunWouldNeverEnd(folder + value); !why.empty()) return reject(why);
    act = [this, value, folder] { headless_.Host().ShellOpen(value, folder); };
  } else {
    return reject("no such command");
  }
  headless_.Printer().Print("mqtt-command", EventFields().Text("topic", subtopic).Text("payload", value));
  act();
}

void MqttBridge::Log(const std::string& text) { headless_.Printer().Print("log", EventFields().Text("text", text)); }

}  // namespace tarvok::cli
