#pragma once
// An MQTT client on the test's side of a real broker (libmosquitto on a thread
// of its own): it subscribes, publishes, and keeps every message it received,
// for the test to wait on.

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvok::test {

class MqttProbe {
 public:
  struct Message {
    std::string topic, payload;
    bool retained = false;
    std::chrono::steady_clock::time_point at;
  };

  // Connects to the broker on 127.0.0.1:`port` (with a user name and
  // password when given) and waits for its CONNACK; see Connected.
  explicit MqttProbe(int port, const std::string& user = {}, const std::string& password = {}) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(nullptr, true, this);
    if (!mosq_) return;
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    if (!user.empty()) mosquitto_username_pw_set(mosq_, user.c_str(), password.c_str());
    mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
      auto* probe = static_cast<MqttProbe*>(self);
      std::lock_guard lock(probe->mutex_);
      probe->connack_ = rc;
      probe->changed_.notify_all();
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* probe = static_cast<MqttProbe*>(self);
      Message message;
      message.topic = m->topic;
      if (m->payloadlen > 0) message.payload.assign(static_cast<const char*>(m->payload), m->payloadlen);
      message.retained = m->retain;
      message.at = std::chrono::steady_clock::now();
      std::lock_guard lock(probe->mutex_);
      probe->messages_.push_back(std::move(message));
      probe->changed_.notify_all();
    });
    if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return;
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) return;
    started_ = true;
    {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, std::chrono::seconds(5), [this] { return connack_.has_value(); });
    }
    // The probe's own pings (see Subscribe).
    mosquitto_subscribe(mosq_, nullptr, "tarvok-probe/#", 1);
  }

  ~MqttProbe() {
    if (mosq_) {
      if (started_) {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
      }
      mosquitto_destroy(mosq_);
    }
    mosquitto_lib_cleanup();
  }
  MqttProbe(const MqttProbe&) = delete;
  MqttProbe& operator=(const MqttProbe&) = delete;

  bool Connected() {
    std::lock_guard lock(mutex_);
    return connack_ == 0;
  }

  // Subscribes and waits until the broker has taken the subscription (its
  // retained messages then follow).
  bool Subscribe(const std::string& pattern) {
    int mid = 0;
    if (mosquitto_subscribe(mosq_, &mid, pattern.c_str(), 1) != MOSQ_ERR_SUCCESS) return false;
    // A ping after the subscription: it comes back after the SUBACK and the
    // retained messages the subscription brings.
    const size_t from = Count();
    return Publish("tarvok-probe/ping", pattern, false) && WaitFor("tarvok-probe/ping", pattern, from).has_value();
  }

  // At QoS 1.
  bool Publish(const std::string& topic, const std::string& payload, bool retain = false) {
    int mid = 0;
    return mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                             retain) == MOSQ_ERR_SUCCESS;
  }

  // The first message on `topic` from the `from`-th received on (0: all of
  // them) whose payload `match` accepts; nullopt when none came in time.
  std::optional<Message> WaitFor(const std::string& topic, const std::function<bool(const std::string&)>& match,
                                 size_t from = 0, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    std::optional<Message> found;
    changed_.wait_for(lock, patience, [&] {
      for (size_t i = from; i < messages_.size(); ++i) {
        if (messages_[i].topic == topic && match(messages_[i].payload)) {
          found = messages_[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }
  std::optional<Message> WaitFor(const std::string& topic, const std::string& payload, size_t from = 0,
                                 std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    return WaitFor(topic, [&](const std::string& p) { return p == payload; }, from, patience);
  }

  // Waits until the message last received on `topic` has `payload`.
  bool WaitForLast(const std::string& topic, const std::string& payload,
                   std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [&] {
      for (auto m = messages_.rbegin(); m != messages_.rend(); ++m) {
        if (m->topic == topic) return m->payload == payload;
      }
      return false;
    });
  }

  // The payload last received on `topic`.
  std::optional<std::string> Last(const std::string& topic) {
    std::lock_guard lock(mutex_);
    for (auto m = messages_.rbegin(); m != messages_.rend(); ++m) {
      if (m->topic == topic) return m->payload;
    }
    return std::nullopt;
  }

  std::vector<Message> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }

 private:
  mosquitto* mosq_ = nullptr;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<int> connack_;
  std::vector<Message> messages_;
};

}  // namespace tarvok::test
