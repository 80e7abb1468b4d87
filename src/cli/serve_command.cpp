// tarvokctl serve [FILE] [--modem] [--json] [--mqtt URL ...]: the unattended
// station. It runs the program as the window's Start does, watches the inputs,
// with --modem holds the dialogue with the GSM modem, and with --mqtt bridges
// to an MQTT broker, until SIGINT or SIGTERM.

#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/headless_station.h"
#include "cli/mqtt/mqtt_bridge.h"
#include "cli/mqtt/mqtt_options.h"
#include "project/program_file.h"

namespace tarvok::cli {

void AddServeCommand(CLI::App& app, Commands& commands) {
  struct Options {
    std::string file;
    bool json = false;
    bool modem = false;
    MqttOptions mqtt;
  };
  auto options = std::make_shared<Options>();
  CLI::App* serve =
      app.add_subcommand("serve", "The unattended station: runs a program, acts on input changes, talks to the modem");
  serve->add_option("FILE", options->file, "the program file (default: default.rtp of the home folder)")
      ->type_name("");
  serve->add_flag("--modem", options->modem, "hold the dialogue with the GSM modem from the start");
  serve->add_flag("--json", options->json, "one JSON object per event line");
  AddMqttOptions(*serve, options->mqtt);
  serve->footer(
      "It runs FILE with its \"Loop\" setting until SIGINT or SIGTERM, which end it with status 0 without a "
      "further port write. The home folder is TARVOK_HOME, else the program's folder when writable and not "
      "installed, else ~/.local/share/tarvok. With --mqtt the broker's password comes from TARVOK_MQTT_PASSWORD "
      "or --mqtt-password-file, never from the command line.");
  commands.push_back({serve, [options, serve] {
                        // A named file that is not a program file is a mistake, not an
                        // empty program (the home folder's "default.rtp" may be missing:
                        // that station starts empty).
                        const std::string& file = options->file;
                        if (!file.empty()) {
                          if (std::string problem = ProgramFileProblem(file); !problem.empty()) {
                            return Fail(file + ": " + problem);
                          }
                        }
                        std::optional<MqttSettings> mqtt;
                        if (serve->count("--mqtt") > 0) {
                          MqttSettingsResult resolved = ResolveMqttSettings(options->mqtt);
                          if (!resolved.settings) {
                            return resolved.usage ? UsageError(*serve, resolved.error) : Fail(resolved.error);
                          }
                          mqtt = std::move(resolved.settings);
                        }
                        HeadlessStation headless(options->json);
                        // Gone before the station: its last events and "offline" go out first.
                        std::unique_ptr<MqttBridge> bridge;
                        if (mqtt) {
                          std::string error;
                          bridge = MqttBridge::Make(headless, std::move(*mqtt), error);
                          if (!bridge) return Fail(error);
                        }
                        TStation& station = headless.Station();
                        if (file.empty()) {
                          station.StartUp(std::nullopt);  // "default.rtp" in the home folder
                        } else {
                          station.StartUpWithProject(file);
                        }
                        if (station.PortFailure().empty()) {  // else Run says why and fails
                          station.Start();  // with the file's "Loop" setting
                          if (options->modem) station.SendMessage();  // the first press of the modem's Start
                        }
                        return headless.Run();
                      }});
}

}  // namespace tarvok::cli
