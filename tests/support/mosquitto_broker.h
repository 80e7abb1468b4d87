#pragma once
// A real mosquitto broker for a test or a benchmark: its own configuration in
// a folder of the caller's, a free loopback port, no persistence, its log in
// that folder. It can be stopped and started again on the same port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace tarvok::test {

class MosquittoBroker {
 public:
  struct Options {
    std::string passwordFile;  // made with mosquitto_passwd; empty: anonymous
    // A TLS listener: the server's certificate and key, and the CA.
    std::string caFile, certFile, keyFile;
    // set_tcp_nodelay: small messages leave at once instead of waiting for
    // the ACK of the one before (mosquitto's default waits).
    bool tcpNoDelay = false;
  };

  // The broker program (Debian's mosquitto, in /usr/sbin), empty when missing.
  static std::string Program() {
    for (const char* candidate : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto", "/usr/local/sbin/mosquitto"}) {
      if (access(candidate, X_OK) == 0) return candidate;
    }
    return {};
  }

  // `dir` ends with '/'.
  explicit MosquittoBroker(std::string dir) : MosquittoBroker(std::move(dir), Options()) {}
  MosquittoBroker(std::string dir, Options options) : dir_(std::move(dir)), options_(std::move(options)) {
    // Another process may take the free port before the broker does: try again.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
      port_ = FreePort();
      if (port_ > 0) Start();
    }
  }
  ~MosquittoBroker() { Stop(); }
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  bool Ok() const { return running_; }
  int Port() const { return port_; }

  // Starts it (again) on its port; true once it accepts connections.
  bool Start() {
    if (running_) return true;
    const std::string program = Program();
    if (program.empty()) return false;
    const std::string config = dir_ + "mosquitto.conf";
    {
      std::ofstream out(config);
      out << "listener " << port_ << " 127.0.0.1\n"
          << "persistence false\n"
          << "log_dest file " << dir_ << "mosquitto.log\n"
          << "log_type error\nlog_type warning\nlog_type notice\n"
          // Started as root it would become the user "mosquitto", who cannot
          // read the test's files.
          << "user " << UserName() << "\n";
      if (options_.passwordFile.empty()) {
        out << "allow_anonymous true\n";
      } else {
        out << "allow_anonymous false\npassword_file " << options_.passwordFile << "\n";
      }
      if (options_.tcpNoDelay) out << "set_tcp_nodelay true\n";
      if (!options_.certFile.empty()) {
        out << "cafile " << options_.caFile << "\ncertfile " << options_.certFile << "\nkeyfile "
            << options_.keyFile << "\n";
      }
    }
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{program, "-c", config},
                                              ChildEnvironment({}));
    if (!process_->Started()) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline && Alive()) {
      if (Accepts()) return running_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    process_.reset();
    return false;
  }

  // SIGKILL: the broker goes as a crashed one would.
  void Stop() {
    if (!process_) return;
    process_->Signal(SIGKILL);
    process_->Wait();
    process_.reset();
    running_ = false;
  }

  // SIGSTOP and SIGCONT: a broker that hangs, its connections open and
  // unread, and comes back.
  void Pause() {
    if (process_) process_->Signal(SIGSTOP);
  }
  void Resume() {
    if (process_) process_->Signal(SIGCONT);
  }

  std::string Log() const {
    std::ifstream in(dir_ + "mosquitto.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
  }

  static std::string UserName() {
    const passwd* user = getpwuid(getuid());
    return user ? user->pw_name : "root";
  }

  bool Accepts() const {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
  }

  // Not yet exited (an exited child stays a zombie until reaped: state Z).
  bool Alive() const {
    std::ifstream stat("/proc/" + std::to_string(process_->Pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
  }

  std::string dir_;
  Options options_;
  int port_ = 0;
  bool running_ = false;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace tarvok::test
