// tarvokctl check: what the loader makes of a project or settings file, in a
// fresh station without port or modem.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/json_text.h"
#include "cli/step_text.h"
#include "engine/cp1251.h"
#include "project/project_format.h"
#include "station/quiet_host.h"
#include "station/station.h"

namespace tarvok::cli {
namespace {

// Start-up messages (the missing port) are no news to a check; from the load
// on, messages go to stderr.

// An empty folder for ExeDir, so that no "default.rtp" of any real folder
// takes part in the start-up.
class ScratchFolder {
 public:
  // mkdtemp fills in the XXXXXX of the pattern's own buffer; if it fails, path_ stays empty, so
  // Ok() is false and the destructor removes nothing.
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvokctl-check-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  // Removes the folder with whatever the start-up wrote into it. The error_code overload keeps a
  // failed removal from throwing out of a destructor.
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Copying is deleted because two copies would each remove the same folder.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool Ok() const { return !path_.empty(); }
  // Returns the folder with a trailing slash, the form handed to setup.exeDir in CheckOne.
  std::string Dir() const { return path_ + "/"; }

 private:
  std::string path_;
};

std::string U(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

// Builds one JSON line for the file. Every text field passes through U, so CP1251 text comes out
// as UTF-8. The password is reported only as set or not, never as its text.
std::string JsonText(const TStation& s) {
  Json steps = Json::array();
  for (int32_t i = 0; i < s.Program().Count(); ++i) {
    const TrtStep& step = s.Program().Step(i);
    steps.push_back(Json{{"start", FileReal(step.StartTime)},
                         {"interval", FileReal(step.Interval)},
                         {"pattern", step.Pattern},
                         {"limit", step.Limit},
                         {"target", step.Target}});
  }
  Json warnings = Json::array();
  // Each warning keeps the line number the loader gave it, so a user can find the line in the
  // file.
  for (const TLoadWarning& w : s.LastLoad().warnings) warnings.push_back(Json{{"line", w.line}, {"text", U(w.text)}});

  Json o;
  o["caption"] = U(s.View().caption);
  o["steps"] = std::move(steps);
  o["loop"] = s.Settings().loop;
  o["base"] = s.Port().FBaseAddress.load();
  o["mask"] = s.Port().FMask.load();
  o["com"] = s.Link().ComPortNumber;
  o["call"] = s.Settings().call;
  o["callPhone"] = U(s.Link().CallPhone);
  o["defaultPhone"] = U(s.Link().DefaultPhone);
  o["passwordSet"] = !s.Link().SmsPassword.empty();
  o["pendingSms"] = U(s.Link().PendingSms);
  o["pendingCommand"] = U(s.Link().PendingCommand);
  o["label1"] = U(s.View().logLine);
  o["warnings"] = std::move(warnings);
  return JsonLine(o);
}

// Prints the same facts as JsonText, but as a table. Steps are numbered from 1 (i + 1), while the
// program indexes them from 0.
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
  // The log line may hold several lines. Each '\n' becomes " | " so the row stays on one line; for
  // example, "a\nb" prints as "a | b". The next search starts at at + 1, inside the inserted " |
  // ", which holds no newline.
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

// Loads `file` in a fresh station and prints what it made of it, after a
// blank line when `separate`; the exit status of that one file.
int CheckOne(const std::string& file, bool json, bool separate) {
  // Each file gets its own scratch home and its own station, so nothing from one file's load
  // carries into the next.
  ScratchFolder home;
  if (!home.Ok()) return Fail("cannot make a temporary folder");
  QuietHost host;
  TStationSetup setup;
  setup.exeDir = home.Dir();
  // This setup refuses the port, gives no channel and uses an InertTimer. The station starts with
  // no hardware, and loading the file needs none.
  setup.openPort = [] { return PortOpenResult{nullptr, "no port: checking a file"}; };
  setup.makeTimer = [](TRealTimer::ErrorHandler) -> std::unique_ptr<ITimer> { return std::make_unique<InertTimer>(); };
  setup.makeChannel = []() -> std::unique_ptr<ISerialChannel> { return nullptr; };
  TStation station(host, std::move(setup));
  station.StartUp(std::nullopt);

  // The handler is installed only after StartUp. Messages raised during start-up, such as the
  // refused port, do not reach this handler; messages from the load on are printed.
  host.onMessage = [](const std::string& title, const std::string& text) {
    PrintStationMessage(Cp1251ToUtf8(title), Cp1251ToUtf8(text));
  };
  station.LoadProject(file);
  // Only a missing file gets a message here. For every other failed status the station has already
  // reported why through onMessage, so CheckOne just returns the failure code.
  switch (station.LastLoad().status) {
    case TLoadReport::Status::kLoaded:
      break;
    case TLoadReport::Status::kMissing:
      return Fail(file + ": no such file");
    default:
      return kExitFailure;  // the station has said why
  }
  if (json) {
    std::printf("%s\n", JsonText(station).c_str());
  } else {
    // separate is true once an earlier file has printed its table, so the tables come out divided
    // by one blank line. JSON output needs no divider because each object is already its own line.
    if (separate) std::printf("\n");
    PrintTable(station);
  }
  std::fflush(stdout);  // before the next file's messages on stderr
  return 0;
}

}  // namespace

void AddCheckCommand(CLI::App& app, Commands& commands) {
  struct Options {
    std::vector<std::string> files;
    bool json = false;
  };
  // The options live in a shared_ptr because the parser fills them and the callback reads them
  // after AddCheckCommand has returned. The lambda's copy keeps them alive until then.
  auto options = std::make_shared<Options>();
  CLI::App* check = app.add_subcommand(
      "check", "What the loader makes of project or settings files: steps, settings, ignored and malformed lines");
  check->add_option("FILE", options->files, "a project (.rtp) or settings (.gsm) file")->type_name("")->required();
  check->add_flag("--json", options->json, "one JSON object per file, one per line");
  check->footer(
      "Each FILE is loaded as the window would load it. Exit status: 0 all loaded, 1 a file missing or "
      "unreadable (the others are still checked), 2 wrong usage.");
  // Every file is checked even after one fails, and the status is 1 if any file failed. printed
  // becomes true only after a success, so a failed file never causes an extra blank line.
  commands.push_back({check, [options] {
                        int status = 0;
                        bool printed = false;
                        for (const std::string& file : options->files) {
                          if (CheckOne(file, options->json, printed) == 0) {
                            printed = true;
                          } else {
                            status = kExitFailure;
                          }
                        }
                        return status;
                      }});
}

}  // namespace tarvok::cli
