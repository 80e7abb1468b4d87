#include "cli/mqtt/mqtt_client.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvok::cli {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The TCP connect, the TLS handshake and the broker's CONNACK together.
constexpr milliseconds kConnectPatience{15000};
// A connection that lived this long was no flapping one: the delays start over.
constexpr milliseconds kStableConnection{60000};

// MQTT 5's "unsupported protocol version", and 3.1.1's (which libmosquitto
// hands over as 5's when it asked for 5).
constexpr int kUnsupportedProtocol5 = 132;
constexpr int kUnsupportedProtocol311 = 1;

std::string ResultText(int rc, int error) {
  std::string text = rc == MOSQ_ERR_ERRNO ? std::strerror(error) : mosquitto_strerror(rc);
  if (text.ends_with('.')) text.pop_back();  // the library's texts end with one, ours go on
  return text;
}

}  // namespace

std::unique_ptr<MqttClient> MqttClient::Make(EventLoop& loop, Setup setup, std::string& error) {
  std::unique_ptr<MqttClient> client(new MqttClient(loop, std::move(setup)));
  mosquitto* mosq = client->mosq_;
  const Setup& s = client->setup_;
  if (!mosq) {
    error = "cannot make an MQTT client: " + std::string(std::strerror(errno));
    return nullptr;
  }
  int rc = mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  // Small messages go at once instead of waiting for the previous one's ACK.
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);
  if (rc == MOSQ_ERR_SUCCESS && !s.endpoint.user.empty()) {
    rc = mosquitto_username_pw_set(mosq, s.endpoint.user.c_str(), s.password ? s.password->c_str() : nullptr);
  }
  if (rc == MOSQ_ERR_SUCCESS && !s.willTopic.empty()) {
    rc = mosquitto_will_set(mosq, s.willTopic.c_str(), static_cast<int>(s.willPayload.size()), s.willPayload.data(),
                            1, true);
  }
  if (rc == MOSQ_ERR_SUCCESS && s.endpoint.tls) {
    rc = s.caFile.empty() ? mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                          : mosquitto_tls_set(mosq, s.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    error = "cannot set up the MQTT client: " + ResultText(rc, errno);
    return nullptr;
  }
  // The library keeps its own copy.
  if (client->setup_.password) std::fill(client->setup_.password->begin(), client->setup_.password->end(), '\0');
  return client;
}

MqttClient::MqttClient(EventLoop& loop, Setup setup)
    : loop_(loop), setup_(std::move(setup)), random_(std::random_device()()) {
  mosquitto_lib_init();
  mosq_ = mosquitto_new(setup_.clientId.c_str(), true, this);
  if (!mosq_) return;
  mosquitto_connect_callback_set(mosq_, &MqttClient::OnConnect);
  mosquitto_message_callback_set(mosq_, &MqttClient::OnMessageArrived);

  std::weak_ptr<bool> alive = alive_;
  housekeepingTimer_ = loop_.AddTimer([this, alive] {
    if (!alive.expired()) Housekeeping();
  });
  retryTimer_ = loop_.AddTimer([this, alive] {
    if (!alive.expired() && state_ == State::kWaiting) BeginAttempt();
  });
  loop_.AddWatch(
      [this, alive]() -> EventLoop::Interest {
        if (alive.expired() || (state_ != State::kConnecting && state_ != State::kConnected)) return {};
        const short out = mosquitto_want_write(mosq_) ? POLLOUT : 0;
        return {mosquitto_socket(mosq_), static_cast<short>(POLLIN | out)};
      },
      [this, alive](short revents) {
        if (!alive.expired()) OnSocketReady(revents);
      });
}

MqttClient::~MqttClient() {
  alive_.reset();
  // A connect still under way owns the client until it returns.
  if (starter_.joinable()) starter_.join();
  if (housekeepingTimer_ >= 0) loop_.SetTimer(housekeepingTimer_, 0, false);
  if (retryTimer_ >= 0) loop_.SetTimer(retryTimer_, 0, false);
  if (mosq_) mosquitto_destroy(mosq_);
  mosquitto_lib_cleanup();
}

void MqttClient::Start() {
  if (state_ == State::kIdle) BeginAttempt();
}

std::string MqttClient::Where() const {
  const std::string& host = setup_.endpoint.host;
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
         std::to_string(setup_.endpoint.port);
}

void MqttClient::BeginAttempt() {
  state_ = State::kStarting;
  attemptAt_ = Clock::now();
  // The connect looks the host name up, which can take the resolver's
  // time-outs: not on the loop's thread, which must keep serving the station.
  std::weak_ptr<bool> alive = alive_;
  starter_ = std::thread([this, alive] {
    const int rc = mosquitto_connect_async(mosq_, setup_.endpoint.host.c_str(), setup_.endpoint.port,
                                           kKeepAliveSeconds);
    const int error = errno;
    loop_.Post([this, alive, rc, error] {
      if (!alive.expired()) AttemptStarted(rc, error);
    });
  });
}

void MqttClient::AttemptStarted(int rc, int error) {
  starter_.join();
  if (state_ != State::kStarting) return;
  if (rc != MOSQ_ERR_SUCCESS) {
    Lost(ResultText(rc, error));
    return;
  }
  state_ = State::kConnecting;
  loop_.SetTimer(housekeepingTimer_, 1000, true);
}

void MqttClient::OnSocketReady(short revents) {
  int rc = MOSQ_ERR_SUCCESS;
  if (revents & (POLLIN | POLLHUP | POLLERR)) rc = mosquitto_loop_read(mosq_, 1);
  if (rc == MOSQ_ERR_SUCCESS && (revents & POLLOUT) && mosquitto_socket(mosq_) >= 0) {
    rc = mosquitto_loop_write(mosq_, 1);
  }
  AfterIo(rc);
}

void MqttClient::Housekeeping() {
  if (state_ != State::kConnecting && state_ != State::kConnected) return;
  if (state_ == State::kConnecting && Clock::now() - attemptAt_ > kConnectPatience) {
    // The library closes a socket once a read fails.
    if (int fd = mosquitto_socket(mosq_); fd >= 0) shutdown(fd, SHUT_RDWR);
    mosquitto_loop_read(mosq_, 1);
    Lost("no answer within " + std::to_string(kConnectPatience.count() / 1000) + " s");
    return;
  }
  AfterIo(mosquitto_loop_misc(mosq_));  // keep-alive: a ping, or the end of a silent connection
}

void MqttClient::AfterIo(int rc) {
  std::optional<std::string> refused;
  bool fallBack = false;
  if (connack_) {
    const int code = *std::exchange(connack_, std::nullopt);
    if (code == 0) {
      state_ = State::kConnected;
      connectedAt_ = Clock::now();
      failureReported_ = false;
      if (OnNotice) OnNotice("connected to " + Where() + (protocol_ == 5 ? " (MQTT 5)" : " (MQTT 3.1.1)"));
      if (OnConnected) OnConnected();
    } else if (protocol_ == 5 && (code == kUnsupportedProtocol5 || code == kUnsupportedProtocol311)) {
      protocol_ = 4;
      mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
      fallBack = true;
    } else {
      refused = std::string("refused: ") +
                (protocol_ == 5 ? mosquitto_reason_string(code) : mosquitto_connack_string(code));
    }
  }
  std::vector<Received> received;
  received.swap(received_);
  for (const Received& r : received) {
    if (OnMessage && state_ == State::kConnected) OnMessage(r.topic, r.payload, r.retained);
  }
  if ((state_ == State::kConnecting || state_ == State::kConnected) && mosquitto_socket(mosq_) < 0) {
    if (fallBack) {
      // A 3.1.1 broker: ask again at once in its version.
      state_ = State::kWaiting;
      loop_.SetTimer(housekeepingTimer_, 0, false);
      BeginAttempt();
      return;
    }
    Lost(refused ? *refused : ResultText(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : rc, errno));
  }
}

void MqttClient::Lost(const std::string& why) {
  const bool wasConnected = state_ == State::kConnected;
  if (wasConnected && Clock::now() - connectedAt_ >= kStableConnection) nextDelay_ = kFirstRetry;
  state_ = State::kWaiting;
  loop_.SetTimer(housekeepingTimer_, 0, false);
  // One line per trouble, not one per attempt.
  if (!failureReported_ && OnNotice) {
    OnNotice(wasConnected ? "connection to " + Where() + " lost: " + why + "; reconnecting"
                          : "cannot connect to " + Where() + ": " + why + "; trying again");
  }
  failureReported_ = true;
  ScheduleRetry();
}

void MqttClient::ScheduleRetry() {
  // Full jitter over the upper half: between half the delay and the delay.
  const auto delay = nextDelay_.count();
  std::uniform_int_distribution<long long> pick(delay / 2, delay);
  loop_.SetTimer(retryTimer_, static_cast<int>(std::max<long long>(pick(random_), 1)), false);
  nextDelay_ = std::min(nextDelay_ * 2, kRetryCap);
}

void MqttClient::Publish(const std::string& topic, std::string_view payload, bool retain, int qos) {
  if (state_ != State::kConnected) return;
  // A write that fails here shows on the socket, where the loop sees it.
  mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos, retain);
}

void MqttClient::Subscribe(const std::string& pattern, int qos) {
  if (state_ != State::kConnected) return;
  mosquitto_subscribe(mosq_, nullptr, pattern.c_str(), qos);
}

void MqttClient::Finish(const std::string& topic, std::string_view payload, milliseconds patience) {
  if (state_ == State::kConnected) {
    Publish(topic, payload, true, 1);
    mosquitto_disconnect(mosq_);
    // Out with what is queued, then read until the broker closes: input left
    // unread at close would reset the connection, and could cost the last
    // bytes sent.
    const auto deadline = Clock::now() + patience;
    for (int fd; (fd = mosquitto_socket(mosq_)) >= 0;) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      pollfd ready{fd, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0};
      if (poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
      if (ready.revents & POLLOUT) mosquitto_loop_write(mosq_, 1);
      if (ready.revents & (POLLIN | POLLHUP | POLLERR)) mosquitto_loop_read(mosq_, 1);
    }
  }
  state_ = State::kFinished;
  loop_.SetTimer(housekeepingTimer_, 0, false);
  loop_.SetTimer(retryTimer_, 0, false);
}

void MqttClient::OnConnect(mosquitto*, void* self, int rc) { static_cast<MqttClient*>(self)->connack_ = rc; }

void MqttClient::OnMessageArrived(mosquitto*, void* self, const mosquitto_message* message) {
  std::string payload;
  if (message->payload && message->payloadlen > 0) {
    payload.assign(static_cast<const char*>(message->payload), static_cast<size_t>(message->payloadlen));
  }
  static_cast<MqttClient*>(self)->received_.push_back({message->topic, std::move(payload), message->retain});
}

}  // namespace tarvok::cli
