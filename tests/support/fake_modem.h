#pragma once
// A GSM modem for the tests, behind a pseudo-terminal: the station opens the
// slave side as its serial device while this modem answers on the master
// side from its own thread, as rudely as a real one: its output is paced at
// the line speed (9600 baud: about 1 ms a byte) and split at arbitrary
// points; it echoes commands until "ATE0", ends answers with "OK" or
// "ERROR", keeps a SIM store whose new messages are listed "REC UNREAD"
// (status 0) and read ones with status 1 at any places, announces a new
// message with "+CMTI" once "AT+CNMI" asked for it, gives the "> " prompt
// after "AT+CMGS=n" and CR and then swallows everything up to Ctrl-Z (or ESC,
// which sends nothing), answers "+CMGS: n" for a valid body, rings, answers
// and hangs up calls, and on demand fails commands, stays silent, or
// restarts (forgetting "ATE0" and "AT+CNMI", silent for a moment, then a
// banner).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvok::test {

class FakeModem {
 public:
  struct Options {
    std::string smsc = "79169989100";  // reported by "AT+CSCA?"
    int baud = 9600;                   // output pace; 0 = as fast as the pseudo-terminal takes it
    unsigned splitSeed = 1;            // where answers are split (pieces of 1 to 24 bytes)
    size_t pieceSize = 0;              // > 0: answers go out in pieces of this many bytes...
    std::chrono::milliseconds pieceGap{30};  // ...with this gap between two pieces
    // Called on the modem's thread for each body accepted ("pdu HEX") and
    // each dial ("dial NUMBER"); used by the stand-alone tool.
    std::function<void(const std::string&)> onEvent;
  };

  FakeModem();
  explicit FakeModem(Options options);
  ~FakeModem();
  FakeModem(const FakeModem&) = delete;
  FakeModem& operator=(const FakeModem&) = delete;

  // False when no pseudo-terminal could be had.
  bool Ok() const { return master_ >= 0; }
  // The slave side, for TARVOK_COMn.
  const std::string& DevicePath() const { return devicePath_; }

  // Puts a received message at `place` (0 = the first free place) with
  // status 0 (unread) or 1 (read); returns the place.
  int Store(const std::string& text, int status = 0, int place = 0, bool ucs2 = false,
            const std::string& sender = "79161234567");
  // Puts a received PDU line at `place` (0 = the first free place).
  int StorePdu(const std::string& pdu, int status = 0, int place = 0);
  // Stores a new message and announces it with "+CMTI" (when asked to by
  // "AT+CNMI").
  int Deliver(const std::string& text, bool ucs2 = false);
  // No answer at all, and no echo, while `silent`.
  void SetSilent(bool silent);
  // A restart: it forgets "ATE0" (echo on again), "AT+CNMI" and a body
  // being entered, answers nothing for `quiet`, then prints "RDY" when
  // `banner`.
  void Restart(std::chrono::milliseconds quiet, bool banner = true);
  // An incoming call: "RING" now, and "+CLCC" lists `caller` until the call
  // is answered or hung up.
  void Ring(const std::string& caller);
  // The next `count` commands that start with `prefix` are answered with
  // `answer` instead ("ERROR", "+CMS ERROR: 500").
  void FailNext(const std::string& prefix, int count, const std::string& answer = "ERROR");
  // Sends bytes as they are (an unsolicited line of the test's choice).
  void SendRaw(const std::string& bytes);
  void SetPieceSize(size_t bytes);

  struct Snapshot {
    bool echo = true;
    std::vector<std::string> commands;       // command lines received, in order
    std::vector<std::string> receivedPdus;   // message bodies accepted
    std::vector<std::string> rejectedBodies; // bodies answered with an error
    std::vector<std::string> dialled;        // what followed "ATD"
    std::map<int, int> store;                // place -> status
    bool ringing = false, inCall = false;
    bool inBody = false;                     // taking a message body
    bool indications = false;                // "+CMTI" asked for
    std::vector<std::string> escapedBodies;  // bodies dropped with ESC
    std::vector<std::string> hungUp;         // "AT+CHUP" while a placed call was up: its number
  };
  Snapshot State() const;
  // Waits until `done` holds for the state (checked on every change); false
  // after `timeout`.
  bool WaitFor(const std::function<bool(const Snapshot&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  struct Stored {
    int status;
    std::string pdu;
  };
  Snapshot StateLocked() const;
  void Serve();
  void Take(char byte);
  void Command(const std::string& line);
  void Body();
  void Answer(const std::string& text);
  void Emit(const std::string& event);
  void WriteOut(const std::string& bytes);
  void Wake();
  bool Quiet() const;  // answers nothing now (locked)

  Options options_;
  int master_ = -1;
  int slaveHolder_ = -1;  // keeps the line alive while the station has it closed
  int wake_ = -1;
  std::string devicePath_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<std::string> outbox_;  // written by the modem's thread
  bool stop_ = false;
  bool echo_ = true;
  bool inBody_ = false;
  bool indications_ = false;
  bool silent_ = false;
  std::chrono::steady_clock::time_point quietUntil_{};
  bool bannerDue_ = false;
  unsigned random_ = 1;
  std::vector<std::string> escaped_, hungUp_;
  std::string placedCall_;  // the number of the call placed last, while up
  size_t bodyLength_ = 0;
  std::string line_, body_;
  std::map<int, Stored> store_;
  std::vector<std::string> commands_, received_, rejected_, dialled_;
  struct Failure {
    std::string prefix;
    int count;
    std::string answer;
  };
  std::vector<Failure> failures_;
  std::string caller_;
  bool ringing_ = false, inCall_ = false;
  int reference_ = 0;

  std::thread thread_;
};

}  // namespace tarvok::test
