// fake_modem: the test modem as a program, for trying the modem link by hand
// and for process-level tests. Prints the pseudo-terminal's device path (for
// TARVOK_COMn) on its first line, then one line per message body accepted
// ("pdu HEX"), per dial ("dial NUMBER") and per message delivered ("deliver
// PLACE TEXT"), and serves until SIGINT or SIGTERM.
//
//   fake_modem [--smsc DIGITS] [--baud N] [--pieces N] [--deliver-every SECONDS]
//              [--message TEXT]... [--ucs2-message TEXT]...
//
// --baud paces the output at that line speed (default 9600; 0 = unpaced).
//
// Each message (UTF-8) waits in the SIM store as new, unread; with
// --deliver-every they arrive instead one every SECONDS, announced with
// "+CMTI", in turn and round again until the modem is stopped.

#include <signal.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/cp1251.h"
#include "support/fake_modem.h"

int main(int argc, char** argv) {
  tarvok::test::FakeModem::Options options;
  struct Message {
    std::string text;
    bool ucs2;
  };
  std::vector<Message> messages;
  double deliverEvery = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "fake_modem: %s needs a value\n", arg.c_str());
      return 2;
    }
    const std::string value = argv[++i];
    if (arg == "--smsc") {
      options.smsc = value;
    } else if (arg == "--deliver-every") {
      deliverEvery = std::strtod(value.c_str(), nullptr);
      if (!(deliverEvery > 0)) {
        std::fprintf(stderr, "fake_modem: --deliver-every needs a number of seconds\n");
        return 2;
      }
    } else if (arg == "--baud") {
      options.baud = std::atoi(value.c_str());
    } else if (arg == "--pieces") {
      options.pieceSize = static_cast<size_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (arg == "--message" || arg == "--ucs2-message") {
      const auto text = tarvok::Utf8ToCp1251(value);
      if (!text) {
        std::fprintf(stderr, "fake_modem: %s is not Windows-1251 text\n", value.c_str());
        return 2;
      }
      messages.push_back({*text, arg == "--ucs2-message"});
    } else {
      std::fprintf(stderr, "fake_modem: unknown option %s\n", arg.c_str());
      return 2;
    }
  }

  // Signals are taken by sigwait below, not by the modem's thread.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::mutex output;
  options.onEvent = [&output](const std::string& event) {
    std::lock_guard lock(output);
    std::printf("%s\n", event.c_str());
    std::fflush(stdout);
  };
  tarvok::test::FakeModem modem(options);
  if (!modem.Ok()) {
    std::fprintf(stderr, "fake_modem: no pseudo-terminal\n");
    return 1;
  }
  if (deliverEvery == 0) {
    for (const Message& m : messages) modem.Store(m.text, 0, 0, m.ucs2);
  }
  {
    std::lock_guard lock(output);
    std::printf("%s\n", modem.DevicePath().c_str());
    std::fflush(stdout);
  }
  if (deliverEvery == 0 || messages.empty()) {
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
  }
  // The pause between deliveries is the wait for a stop signal.
  const auto period = static_cast<long long>(deliverEvery * 1e9);
  const timespec pause{static_cast<time_t>(period / 1'000'000'000), static_cast<long>(period % 1'000'000'000)};
  for (size_t next = 0;; next = (next + 1) % messages.size()) {
    int signal = sigtimedwait(&stop, nullptr, &pause);
    if (signal == SIGINT || signal == SIGTERM) return 0;
    const Message& m = messages[next];
    const int place = modem.Deliver(m.text, m.ucs2);
    std::lock_guard lock(output);
    std::printf("deliver %d %s\n", place, tarvok::Cp1251ToUtf8(m.text).c_str());
    std::fflush(stdout);
  }
}
