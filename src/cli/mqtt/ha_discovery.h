#pragma once
// Home Assistant's MQTT discovery: one retained config per entity under
// <prefix>/<component>/<node>/<object>/config, so that the box appears by
// itself, as one device, with a switch per output line and a binary sensor
// per input line.

#include <string>
#include <vector>

namespace tarvok::cli {

struct DiscoveryConfig {
  std::string topic;
  std::string payload;  // JSON
};

// `root` is the box's topic root ("tarvok/<id>/"), `id` its id.
std::vector<DiscoveryConfig> DiscoveryConfigs(const std::string& prefix, const std::string& id,
                                              const std::string& root);

}  // namespace tarvok::cli
