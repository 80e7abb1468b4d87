// tarvokctl check: what the loader makes of a project or settings file, in a
// fresh station without port or modem.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "station/quiet_host.h"
#include "cli/json.h"
#include "cli/step_text.h"
#include "engine/cp1251.h"
#include "station/station.h"
#include "project/project_format.h"

namespace tarvok::cli {
namespace {

constexpr const char* kUsage =
    "usage: tarvokctl check FILE [--json]\n"
    "Loads FILE (.rtp or .gsm) as the window would and prints the steps, the settings\n"
    "and the lines it ignored or found malformed. Exit status: 0 loaded, 1 no such\n"
    "file or unreadable, 2 bad usage.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "tarvokctl check: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Start-up messages (the missing port) are no news to a check; from the load
// on, messages go to stderr (QuietHost::report).

// An empty folder for ExeDir, so that no "default.rtp" of any real folder
// takes part in the start-up.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvokctl-check-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool Ok() const { return !path_.empty(); }
  std::string Dir() const { return path_ + "/"; }

 private:
  std::string path_;
};

std::string U(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

std::string JsonText(const TStation& s) {
  std::string steps = "[";
  for (int32_t i = 0; i < s.Program().Count(); ++i) {
    const TrtStep& step = s.Program().Step(i);
    JsonObject o;
    o.AddRaw("start", NineDecimals(step.StartTime))
        .AddRaw("interval", NineDecimals(step.Interval))
        .Add("pattern", step.Pattern)
        .Add("limit", step.Limit)
        .Add("target", step.Target);
    steps += (i ? "," : "") + o.Text();
  }
  steps += "]";
  std::string warnings = "[";
  for (size_t i = 0; i < s.LastLoad().warnings.size(); ++i) {
    JsonObject o;
    o.Add("line", s.LastLoad().warnings[i].line).Add("text", U(s.LastLoad().warnings[i].text));
    warnings += (i ? "," : "") + o.Text();
  }
  warnings += "]";

  JsonObject o;
  o.Add("caption", U(s.View().caption))
      .AddRaw("steps", steps)
      .Add("loop", s.Settings().loop)
      .Add("base", int{s.Port().FBaseAddress.load()})
      .Add("mask", s.Port().FMask.load())
      .Add("com", int{s.Link().ComPortNumber})
      .Add("call", s.Settings().call)
      .Add("callPhone", U(s.Link().CallPhone))
      .Add("defaultPhone", U(s.Link().DefaultPhone))
      .Add("passwordSet", !s.Link().SmsPassword.empty())
      .Add("pendingSms", U(s.Link().PendingSms))
      .Add("pendingCommand", U(s.Link().PendingCommand))
      .Add("label1", U(s.View().logLine))
      .AddRaw("warnings", warnings);
  return o.Text();
}

void PrintTable(const TStation& s) {
  std::printf("%s\n\n", U(s.View().caption).c_str());
  std::printf("%4s  %-22s  %-20s  %-4s  %s\n", "Step", "Start time", "Repeat interval", "Line", "State change");
  for (int32_t i = 0; i < s.Program().Count(); ++i) {
    const TrtStep& step = s.Program().Step(i);
    std::printf("%4d  %22s  %20s  %-4s  %s\n", i + 1, StartText(step.StartTime).c_str(),
                RepeatText(step.Interval, step.Limit).c_str(), RegisterText(step.Target),
                FlagsText(step.Pattern).c_str());
  }
  if (s.Program().Count() == 0) std::printf("  (no steps)\n");
  std::printf("\n");
  auto row = [](const char* name, const std::string& value) { std::printf("%-16s %s\n", name, value.c_str()); };
  row("Loop", s.Settings().loop ? "on" : "off");
  row("Base address", WriteHex(s.Port().FBaseAddress.load()));
  row("Mask", WriteHex(static_cast<uint32_t>(s.Port().FMask.load())));
  row("COM port", "COM" + std::to_string(s.Link().ComPortNumber));
  row("Action", s.Settings().call ? "call" : "short message");
  row("Call phone", U(s.Link().CallPhone));
  row("Default phone", U(s.Link().DefaultPhone));
  row("Password", s.Link().SmsPassword.empty() ? "not set" : "set");
  row("Pending SMS", U(s.Link().PendingSms));
  row("Pending command", U(s.Link().PendingCommand));
  std::string label = U(s.View().logLine);
  for (size_t at = label.find('\n'); at != std::string::npos; at = label.find('\n', at + 1)) {
    label.replace(at, 1, " | ");
  }
  row("Log line", label);
  if (s.LastLoad().warnings.empty()) {
    std::printf("\nNo warnings.\n");
    return;
  }
  std::printf("\nWarnings:\n");
  for (const TLoadWarning& w : s.LastLoad().warnings) std::printf("  line %d: %s\n", w.line, U(w.text).c_str());
}

}  // namespace

int RunCheckCommand(const Args& args) {
  bool json = false;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg.size() > 1 && arg.starts_with("-")) {
      return Usage("unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 1) return Usage(files.empty() ? "no FILE given" : "one FILE only");

  ScratchFolder home;
  if (!home.Ok()) {
    std::fprintf(stderr, "tarvokctl check: cannot make a temporary folder\n");
    return 1;
  }
  QuietHost host;
  TStationSetup setup;
  setup.exeDir = home.Dir();
  setup.openPort = [] { return PortOpenResult{nullptr, "no port: checking a file"}; };
  setup.makeTimer = [](TRealTimer::ErrorHandler) -> std::unique_ptr<ITimer> { return std::make_unique<InertTimer>(); };
  setup.makeChannel = []() -> std::unique_ptr<ISerialChannel> { return nullptr; };
  TStation station(host, std::move(setup));
  station.StartUp(std::nullopt);

  host.report = true;
  station.LoadProject(files[0]);
  switch (station.LastLoad().status) {
    case TLoadReport::Status::kLoaded:
      break;
    case TLoadReport::Status::kMissing:
      std::fprintf(stderr, "tarvokctl check: %s: no such file\n", files[0].c_str());
      return 1;
    default:
      return 1;  // the station has said why
  }
  if (json) {
    std::printf("%s\n", JsonText(station).c_str());
  } else {
    PrintTable(station);
  }
  return 0;
}

}  // namespace tarvok::cli
