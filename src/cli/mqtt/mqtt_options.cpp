/*
 * Turns serve's MQTT command-line options into checked bridge settings. AddMqttOptions binds the
 * flags to an MqttOptions. After parsing, ResolveMqttSettings runs ParseMqttUrl on the URL, then
 * checks the CA, id and discovery prefix with the local helpers. Last, it reads the password from
 * a file or from the environment variable, and wipes that variable in both cases. The first
 * problem found ends the checks, and both wrong usage and failures come back in
 * MqttSettingsResult, told apart by its usage flag.
 */
#include "cli/mqtt/mqtt_options.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tarvok::cli {
namespace {

// The one variable the password may come from. ResolveMqttSettings reads it and then wipes it, and
// the URL error for a password names it.
constexpr char kPasswordVariable[] = "TARVOK_MQTT_PASSWORD";

// Decodes each %XX escape of two hex digits into one byte and copies every other character. A '%'
// with fewer than two characters after it, or with non-hex ones, gives nullopt: "a%41b" gives
// "aAb", while "a%4" and "a%zz" give nullopt.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    unsigned value = 0;
    // Both digits must lie inside the text: for "%4" at the end, i + 2 equals the size.
    if (i + 2 >= text.size()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    // Skips the two digits just read.
    i += 2;
  }
  return out;
}

// Letters, digits, '_', '-' and '.': a host name, and nothing that means
// something in a topic ('/', '+', '#').
bool IsIdText(std::string_view text) {
  // An empty id is refused here, and ResolveMqttSettings relies on this when gethostname leaves it
  // empty.
  if (text.empty() || text.size() > 100) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

// A valid prefix has no leading or trailing '/', no '+' or '#' and no control character:
// "homeassistant" and "a/b" pass, "ha/" and "/ha" do not.
bool IsTopicPrefix(std::string_view text) {
  if (text.empty() || text.front() == '/' || text.back() == '/') return false;
  for (char c : text) {
    if (c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// Wipes a variable's value where the kernel shows it (/proc/PID/environ,
// `ps e`), then takes it out of the environment.
void WipeVariable(const char* name) {
  // Zeroes, in place and before unsetenv, the very string getenv points at, so a caller must copy
  // the value before calling this.
  if (char* value = std::getenv(name)) std::memset(value, 0, std::strlen(value));
  unsetenv(name);
}

}  // namespace

std::optional<MqttEndpoint> ParseMqttUrl(std::string_view url, std::string& error) {
  MqttEndpoint endpoint;
  std::string_view rest;
  if (url.starts_with("mqtt://")) {
    rest = url.substr(7);
    endpoint.port = 1883;
  } else if (url.starts_with("mqtts://")) {
    rest = url.substr(8);
    endpoint.tls = true;
    endpoint.port = 8883;
  } else {
    error = "the MQTT URL must start with mqtt:// or mqtts://";
    return std::nullopt;
  }
  // One trailing '/' is allowed and dropped; any other '/', '?' or '#' means a path, query or
  // fragment, which are refused.
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.find_first_of("/?#") != std::string_view::npos) {
    error = "the MQTT URL holds more than [user@]host[:port]";
    return std::nullopt;
  }
  // The last '@' splits off the user, so an '@' inside the user survives: "a@b@host" gives user
  // "a@b". A ':' in that part would mean user:password, which is refused so that the password
  // stays off the command line.
  if (size_t at = rest.rfind('@'); at != std::string_view::npos) {
    std::string_view user = rest.substr(0, at);
    if (user.find(':') != std::string_view::npos) {
      error = "no password in the MQTT URL: give it in " + std::string(kPasswordVariable) +
              " or --mqtt-password-file";
      return std::nullopt;
    }
    std::optional<std::string> decoded = PercentDecoded(user);
    if (!decoded || decoded->empty()) {
      error = "the MQTT URL's user name is empty or has a broken %-escape";
      return std::nullopt;
    }
    endpoint.user = std::move(*decoded);
    rest = rest.substr(at + 1);
  }
  std::string_view port;
  // Brackets set an IPv6 address apart, since its colons could not be told from the port's ':'
  // otherwise.
  if (rest.starts_with('[')) {
    size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      error = "the MQTT URL's IPv6 address has no ']'";
      return std::nullopt;
    }
    endpoint.host = std::string(rest.substr(1, close - 1));
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        error = "the MQTT URL has something after its IPv6 address";
        return std::nullopt;
      }
      port = after.substr(1);
      // An empty port after ':' becomes "-", which the number check below refuses, instead of
      // falling back to the scheme's default port.
      if (port.empty()) port = "-";
    }
  } else {
    // Without brackets the first ':' starts the port, so an unbracketed "::1" leaves an empty host
    // and is refused below.
    size_t colon = rest.find(':');
    endpoint.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      // Same "-" as in the IPv6 branch: "host:" is refused, not given the default port.
      if (port.empty()) port = "-";
    }
  }
  if (endpoint.host.empty()) {
    error = "the MQTT URL names no host";
    return std::nullopt;
  }
  // Spaces, control characters and stray brackets cannot be in a host: "a]b" reaches here through
  // the branch without brackets and is refused.
  for (char c : endpoint.host) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == '[' || c == ']') {
      error = "the MQTT URL's host is not a host name or address";
      return std::nullopt;
    }
  }
  if (!port.empty()) {
    int value = 0;
    // The whole port must be a decimal number from 1 to 65535, so "0", "65536" and "80x" are all
    // refused.
    auto [end, failed] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (failed != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
      error = "the MQTT URL's port is not a number from 1 to 65535";
      return std::nullopt;
    }
    endpoint.port = value;
  }
  return endpoint;
}

// Every option but --mqtt needs --mqtt, so CLI11 refuses any of them given alone.
// --no-mqtt-discovery and --mqtt-discovery-prefix exclude each other.
void AddMqttOptions(CLI::App& serve, MqttOptions& options) {
  CLI::Option* mqtt = serve.add_option("--mqtt", options.url,
                                       "bridge to the MQTT broker at URL: mqtt://[user@]host[:port] or mqtts://...")
                          ->type_name("URL");
  serve.add_option("--mqtt-id", options.id, "the box's id, topics under tarvok/ID/ (default: the host name)")
      ->type_name("ID")
      ->needs(mqtt);
  serve.add_option("--mqtt-ca", options.caFile, "the CA certificates (PEM) that vouch for an mqtts:// broker")
      ->type_name("FILE")
      ->needs(mqtt);
  serve.add_option("--mqtt-password-file", options.passwordFile,
                   "read the broker password from FILE (else TARVOK_MQTT_PASSWORD)")
      ->type_name("FILE")
      ->needs(mqtt);
  // default_str only shows the default in the help; the value itself comes from MqttOptions'
  // initializer.
  CLI::Option* prefix =
      serve.add_option("--mqtt-discovery-prefix", options.discoveryPrefix, "Home Assistant's discovery prefix")
          ->type_name("P")
          ->default_str("homeassistant")
          ->needs(mqtt);
  serve.add_flag("--no-mqtt-discovery", options.noDiscovery, "announce nothing to Home Assistant")
      ->needs(mqtt)
      ->excludes(prefix);
}

MqttSettingsResult ResolveMqttSettings(const MqttOptions& options) {
  MqttSettingsResult result;
  // Marks an error as wrong usage. The file and access failures below set only error, so usage
  // stays false for them.
  auto usage = [&](std::string error) {
    result.error = std::move(error);
    result.usage = true;
    return result;
  };
  MqttSettings settings;
  std::string error;
  std::optional<MqttEndpoint> endpoint = ParseMqttUrl(options.url, error);
  if (!endpoint) return usage(error);
  settings.endpoint = std::move(*endpoint);

  if (!options.caFile.empty() && !settings.endpoint.tls) return usage("--mqtt-ca needs an mqtts:// URL");
  settings.caFile = options.caFile;

  settings.id = options.id;
  if (settings.id.empty()) {
    // The buffer is zeroed and gethostname is given one byte less, so the name stays
    // NUL-terminated even if it fills the buffer.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) settings.id = host;
    // A failed gethostname leaves the id empty, which IsIdText refuses, so the message points the
    // user to --mqtt-id.
    if (!IsIdText(settings.id)) {
      return usage("the host name \"" + settings.id + "\" cannot be an MQTT id: give one with --mqtt-id");
    }
  } else if (!IsIdText(settings.id)) {
    return usage("--mqtt-id takes letters, digits, '_', '-' and '.'");
  }

  // With --no-mqtt-discovery the prefix stays empty, which MqttSettings reads as no discovery.
  if (!options.noDiscovery) {
    if (!IsTopicPrefix(options.discoveryPrefix)) {
      return usage("--mqtt-discovery-prefix must be a topic without '+', '#' or a '/' at either end");
    }
    settings.discoveryPrefix = options.discoveryPrefix;
  }

  if (!options.passwordFile.empty()) {
    // Binary mode keeps every byte; only one final line ending is stripped below.
    std::ifstream file(options.passwordFile, std::ios::binary);
    if (!file) {
      result.error = options.passwordFile + ": cannot read the MQTT password: " + std::strerror(errno);
      return result;
    }
    std::string password{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // "\n" is stripped before "\r", so "pw\r\n" and "pw\n" both give "pw", while "pw\n\n" keeps
    // one "\n".
    if (password.ends_with('\n')) password.pop_back();
    if (password.ends_with('\r')) password.pop_back();
    settings.password = std::move(password);
  } else if (const char* password = std::getenv(kPasswordVariable)) {
    // The value is copied into the string before WipeVariable zeroes the memory getenv returned.
    settings.password = password;
  }
  // The variable is wiped even when --mqtt-password-file was used, so it does not reach the
  // processes this one starts.
  WipeVariable(kPasswordVariable);
  // A password goes only with a user name, so a password without a user in the URL is wrong usage.
  if (settings.password && settings.endpoint.user.empty()) {
    return usage("an MQTT password needs a user name in the URL (mqtt://user@host)");
  }
  // The CA file is checked for reading now; if it can't be read, that is a failure, not a usage
  // error, and errno gives the reason.
  if (!settings.caFile.empty() && access(settings.caFile.c_str(), R_OK) != 0) {
    result.error = settings.caFile + ": cannot read the CA certificates: " + std::strerror(errno);
    return result;
  }
  result.settings = std::move(settings);
  return result;
}

}  // namespace tarvok::cli
