/*
 * Builds Home Assistant discovery configs for one box: a device block shared by every entity, then
 * a switch per data and control line and a binary sensor per input line. Each config is a topic
 * paired with a one-line JSON payload that points at the box's state, command and availability
 * topics under root.
 */
#include "cli/mqtt/ha_discovery.h"

#include "cli/json_text.h"
#include "station/station.h"

#ifndef TARVOK_VERSION
#define TARVOK_VERSION "unknown"
#endif

namespace tarvok::cli {

std::vector<DiscoveryConfig> DiscoveryConfigs(const std::string& prefix, const std::string& id,
                                              const std::string& root) {
  // Home Assistant's node and object ids take letters, digits, '_' and '-'.
  std::string node = "tarvok_" + id;
  // Dots become underscores, so id "lab.2" gives node "tarvok_lab_2".
  for (char& c : node) {
    if (c == '.') c = '_';
  }
  Json device;
  device["identifiers"] = Json::array({node});
  device["name"] = "Tarvok " + id;
  device["manufacturer"] = "Tarvok";
  device["model"] = "Parallel-port relay controller";
  device["sw_version"] = TARVOK_VERSION;

  std::vector<DiscoveryConfig> configs;
  auto add = [&](const char* component, const std::string& line, const std::string& name, bool command) {
    std::string object = line;
    // Slashes become underscores, so line "data/3" is object "data_3", with topic
    // <prefix>/switch/tarvok_<id>/data_3/config.
    for (char& c : object) {
      if (c == '/') c = '_';
    }
    Json config;
    config["name"] = name;
    config["unique_id"] = node + "_" + object;
    config["state_topic"] = root + line;
    // Only switches get a command topic, such as <root>data/3/set; input sensors have none.
    if (command) config["command_topic"] = root + line + "/set";
    config["payload_on"] = "ON";
    config["payload_off"] = "OFF";
    config["availability_topic"] = root + "availability";
    config["payload_available"] = "online";
    config["payload_not_available"] = "offline";
    config["device"] = device;
    configs.push_back({prefix + "/" + component + "/" + node + "/" + object + "/config", JsonLine(config)});
  };
  for (int n = 1; n <= TStation::kDataLines; ++n) {
    add("switch", "data/" + std::to_string(n), "Data " + std::to_string(n), true);
  }
  for (int n = 1; n <= TStation::kControlLines; ++n) {
    add("switch", "control/" + std::to_string(n), "Control " + std::to_string(n), true);
  }
  for (int n = 1; n <= TStation::kInputLines; ++n) {
    add("binary_sensor", "input/" + std::to_string(n), "Input " + std::to_string(n), false);
  }
  return configs;
}

}  // namespace tarvok::cli
