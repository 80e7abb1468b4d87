#pragma once
// An MQTT client (libmosquitto) driven by the headless event loop: its socket
// is one of the loop's watches, its keep-alive and reconnect delays run on the
// loop's timers, and nothing of it ever blocks the loop's thread. The one call
// that may wait (the connect's name lookup) runs on a short-lived thread of
// its own, which owns the client until it reports back.
//
// It speaks MQTT 5, and 3.1.1 to a broker that refuses 5. After a loss it
// reconnects with a delay that doubles up to a cap, with jitter so that a
// fleet does not come back at the same instant.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/event_loop.h"
#include "cli/mqtt/mqtt_options.h"

struct mosquitto;
struct mosquitto_message;

namespace tarvok::cli {

class MqttClient {
 public:
  struct Setup {
    MqttEndpoint endpoint;
    std::optional<std::string> password;
    std::string caFile;  // empty with mqtts://: the system's certificates
    std::string clientId;
    // The last will: published (retained, QoS 1) by the broker when the
    // connection ends without a clean disconnect.
    std::string willTopic, willPayload;
  };
  static constexpr std::chrono::milliseconds kFirstRetry{500};
  static constexpr std::chrono::milliseconds kRetryCap{30000};
  static constexpr int kKeepAliveSeconds = 30;

  // nullopt and why in `error` when the library refuses the setup (a CA file
  // it cannot use); nothing is connected yet.
  static std::unique_ptr<MqttClient> Make(EventLoop& loop, Setup setup, std::string& error);
  ~MqttClient();
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Connects, and from then on stays connected as well as it can.
  void Start();
  bool Connected() const { return state_ == State::kConnected; }
  // Published at once when connected, else dropped: whoever publishes state
  // publishes it again in OnConnected.
  void Publish(const std::string& topic, std::string_view payload, bool retain, int qos);
  void Subscribe(const std::string& pattern, int qos);
  // A last message and a clean disconnect (the broker drops the will),
  // waiting at most `patience` for them to leave. Nothing more after it.
  void Finish(const std::string& topic, std::string_view payload, std::chrono::milliseconds patience);

  // On the loop's thread, never inside the library's own callbacks.
  std::function<void()> OnConnected;
  std::function<void(const std::string& topic, const std::string& payload, bool retained)> OnMessage;
  // A change of the connection worth a log line ("connected", "lost: why").
  std::function<void(const std::string& text)> OnNotice;

 private:
  enum class State { kIdle, kStarting, kConnecting, kConnected, kWaiting, kFinished };
  struct Received {
    std::string topic, payload;
    bool retained;
  };

  MqttClient(EventLoop& loop, Setup setup);
  void BeginAttempt();
  void AttemptStarted(int rc, int error);
  void OnSocketReady(short revents);
  void Housekeeping();
  // After the library ran: the connection's end, a CONNACK, messages.
  void AfterIo(int rc);
  void Lost(const std::string& why);
  void ScheduleRetry();
  std::string Where() const;

  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnMessageArrived(mosquitto*, void* self, const mosquitto_message* message);

  EventLoop& loop_;
  Setup setup_;
  mosquitto* mosq_ = nullptr;
  State state_ = State::kIdle;
  int protocol_ = 5;
  int housekeepingTimer_ = -1, retryTimer_ = -1;
  std::thread starter_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::chrono::steady_clock::time_point attemptAt_, connectedAt_;
  std::chrono::milliseconds nextDelay_ = kFirstRetry;
  std::minstd_rand random_;
  bool failureReported_ = false;
  // What the library's callbacks saw, handled once it has returned.
  std::optional<int> connack_;
  std::vector<Received> received_;
};

}  // namespace tarvok::cli
