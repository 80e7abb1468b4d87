#pragma once
// The headless station on an MQTT broker, under the topic root tarvok/<id>/:
// its state as retained topics (published when it changes, all of it again
// after every connect), its events as they are printed, commands that switch
// the outputs and run programs, and Home Assistant's discovery configs.
//
// It reaches the station through its public operations only, on the main
// thread. Station notifications (which can come while the register lock is
// held) only mark what is to be sent; the network is written from a task of
// the loop's own, so a step's port write never waits for it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/headless_station.h"
#include "cli/mqtt/mqtt_client.h"
#include "cli/mqtt/mqtt_options.h"

namespace tarvok::cli {

class MqttBridge {
 public:
  // Starts connecting; nullptr, and why in `error`, when the client cannot
  // be set up.
  static std::unique_ptr<MqttBridge> Make(HeadlessStation& headless, MqttSettings settings, std::string& error);
  // Publishes what is still to go and "offline", and disconnects cleanly.
  ~MqttBridge();
  MqttBridge(const MqttBridge&) = delete;
  MqttBridge& operator=(const MqttBridge&) = delete;

 private:
  MqttBridge(HeadlessStation& headless, MqttSettings settings);
  void Connected();
  void ScheduleFlush();
  void Flush();
  void PublishState();
  void Offer(const std::string& subtopic, const std::string& payload);
  void Command(const std::string& topic, const std::string& payload, bool retained);
  void Log(const std::string& text);

  HeadlessStation& headless_;
  TStation& station_;
  MqttSettings settings_;
  std::string root_;  // "tarvok/<id>/"
  std::unique_ptr<MqttClient> client_;
  // The retained state as last published, by subtopic.
  std::map<std::string, std::string> published_;
  std::vector<std::string> pendingEvents_;
  bool flushPosted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvok::cli
