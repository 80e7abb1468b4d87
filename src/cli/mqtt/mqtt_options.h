#pragma once
// serve's MQTT options: the broker's URL, the box's id, the CA for TLS, the
// password (from the environment or a file, never from the command line) and
// Home Assistant's discovery prefix, checked before the station starts.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tarvok::cli {

struct MqttEndpoint {
  bool tls = false;  // mqtts://
  std::string host;  // a name or an address (IPv6 without its brackets)
  int port = 0;
  std::string user;  // empty: none
};

// "mqtt://[user@]host[:port]" or "mqtts://..." (ports 1883 and 8883 unless
// given; an IPv6 address in brackets; the user name may hold %XX escapes).
// nullopt, and why in `error`, for anything else, a password in it included.
std::optional<MqttEndpoint> ParseMqttUrl(std::string_view url, std::string& error);

// The options as the command line gives them.
struct MqttOptions {
  std::string url;  // empty: no bridge
  std::string id;
  std::string caFile;
  std::string passwordFile;
  std::string discoveryPrefix = "homeassistant";
  bool noDiscovery = false;
};
void AddMqttOptions(CLI::App& serve, MqttOptions& options);

// What the bridge is built from.
struct MqttSettings {
  MqttEndpoint endpoint;
  std::optional<std::string> password;
  std::string caFile;           // empty: the system's certificates
  std::string id;               // topics under tarvok/<id>/
  std::string discoveryPrefix;  // empty: no discovery
};

struct MqttSettingsResult {
  std::optional<MqttSettings> settings;
  std::string error;
  bool usage = false;  // the error is wrong usage (exit 2), else a failure (exit 1)
};

// Checks the options and reads the password: --mqtt-password-file once, else
// TARVOK_MQTT_PASSWORD, which is then wiped from this process's environment
// (so that neither `ps e` nor the copies it starts see it). Call before any
// thread starts.
MqttSettingsResult ResolveMqttSettings(const MqttOptions& options);

}  // namespace tarvok::cli
