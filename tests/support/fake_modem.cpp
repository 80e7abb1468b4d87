/*
 * Turns the master side of a pseudo-terminal into a modem: a background thread reads the bytes the
 * station writes, feeds them one at a time through the command and body parser, and writes the
 * queued answers back out paced and split. Test-thread calls such as Store, Deliver, Ring, Restart
 * and SendRaw change the shared state under `mutex_` and wake the thread through an eventfd.
 * Changes that a test may wait on notify `changed_`, which WaitFor sleeps on. Take, Command, Body,
 * Answer and Quiet expect `mutex_` to be held. WriteOut runs without it, so slow output never
 * blocks the test thread.
 */
#include "support/fake_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "support/sms_pdu.h"

namespace tarvok::test {
namespace {

// Commands are matched in upper case, while the recorded command line keeps the case it came in.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// rfind from position 0 can only match at the very start, so this is a prefix test.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

FakeModem::FakeModem() : FakeModem(Options{}) {}

// OR-ing in the low bit makes seeds 0 and 1 give the same split sequence.
FakeModem::FakeModem(Options options) : options_(std::move(options)), random_(options_.splitSeed | 1) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  char name[128] = {};
  if (ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  devicePath_ = name;
  // Non-blocking, so that a full terminal makes WriteOut's write fail with EAGAIN and poll for
  // room instead of hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  slaveHolder_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Serve(); });
}

FakeModem::~FakeModem() {
  // Only joinable when construction got as far as starting the thread; the early returns on
  // failure leave nothing to stop.
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    // Needed because Serve may be polling with no timeout at all.
    Wake();
    thread_.join();
  }
  for (int fd : {master_, slaveHolder_, wake_}) {
    if (fd >= 0) ::close(fd);
  }
}

void FakeModem::Wake() {
  uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
}

void FakeModem::Serve() {
  for (;;) {
    // With no banner pending, poll sleeps until a byte or a wake arrives. Otherwise it sleeps
    // until the quiet time ends; the +1 makes up for the truncating cast (4.6 ms left gives 4,
    // then waits 5).
    int timeout = -1;
    {
      std::lock_guard lock(mutex_);
      if (bannerDue_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(quietUntil_ -
                                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          bannerDue_ = false;
          outbox_.push_back("\r\nRDY\r\n");
          // Zero, so this pass does not block before the banner just queued is written.
          timeout = 0;
        } else {
          timeout = static_cast<int>(left.count()) + 1;
        }
      }
    }
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
    ::poll(fds, 2, timeout);
    if (fds[1].revents & POLLIN) {
      // Draining the counter keeps later polls from returning at once.
      uint64_t count;
      (void)!::read(wake_, &count, sizeof count);
    }
    if (fds[0].revents & POLLIN) {
      char buffer[512];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < n; ++i) Take(buffer[i]);
        changed_.notify_all();
      }
    }
    std::deque<std::string> out;
    {
      std::lock_guard lock(mutex_);
      // Checked before writing, so output still queued at shutdown is dropped.
      if (stop_) return;
      out.swap(outbox_);
    }
    for (const std::string& bytes : out) WriteOut(bytes);
  }
}

// Paced at the line speed (ten bits a byte) and split: each piece is written
// on its own and followed by the time the line takes to carry it.
void FakeModem::WriteOut(const std::string& bytes) {
  // Copied under the lock because SetPieceSize may change it from the test thread.
  size_t fixedPiece;
  int baud;
  std::chrono::milliseconds gap;
  {
    std::lock_guard lock(mutex_);
    fixedPiece = options_.pieceSize;
    baud = options_.baud;
    gap = options_.pieceGap;
  }
  // Paced against the start, so that late wake-ups do not add up.
  const auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < bytes.size();) {
    size_t count = fixedPiece;
    if (count == 0) {
      // A linear congruential step; bits from 16 up pick a piece of 1 to 24 bytes.
      random_ = random_ * 1103515245u + 12345u;
      count = 1 + (random_ >> 16) % 24;
    }
    count = std::min(count, bytes.size() - at);
    size_t sent = 0;
    while (sent < count) {
      const ssize_t n = ::write(master_, bytes.data() + at + sent, count - sent);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd out{master_, POLLOUT, 0};
        ::poll(&out, 1, 100);
      } else {
        // Any other write failure abandons the rest of this answer.
        return;
      }
    }
    at += count;
    if (baud > 0) {
      // The deadline is ten bits per byte at `baud`: 48 bytes at 9600 gives 48 * 10,000,000 / 9600
      // = 50,000 µs. If that time has already passed, no sleep happens.
      std::this_thread::sleep_until(start + std::chrono::microseconds(at * 10'000'000 / static_cast<size_t>(baud)));
    }
    // The gap goes only between fixed pieces, never after the last one.
    if (fixedPiece > 0 && at < bytes.size()) std::this_thread::sleep_for(gap);
  }
}

bool FakeModem::Quiet() const { return silent_ || std::chrono::steady_clock::now() < quietUntil_; }

void FakeModem::Answer(const std::string& text) { outbox_.push_back(text); }

void FakeModem::Emit(const std::string& event) {
  if (options_.onEvent) options_.onEvent(event);
}

void FakeModem::Take(char byte) {
  // A dropped byte is lost for good, so a line typed during the quiet time never counts.
  if (Quiet()) return;  // deaf while silent or starting up
  if (inBody_) {
    if (byte == '\x1A') {
      inBody_ = false;
      Body();
    } else if (byte == '\x1B') {  // the body dropped: nothing is sent, nothing said
      inBody_ = false;
      escaped_.push_back(body_);
    } else {
      body_ += byte;
    }
    return;
  }
  // The echo is queued before any answer the byte triggers, so it reaches the station first.
  if (echo_) Answer(std::string(1, byte));
  if (byte == '\r') {
    std::string line;
    line.swap(line_);
    // LF is never stored, so the empty line between CR and the next command is ignored.
    if (!line.empty()) Command(line);
  } else if (byte != '\n') {
    line_ += byte;
  }
}

void FakeModem::Command(const std::string& line) {
  const std::string command = Upper(line);
  // Characters before "AT" are line noise to a modem.
  if (!StartsWith(command, "AT")) return;
  commands_.push_back(line);
  // Entries are tried in the order they were added. One whose count reached 0 stays in the list
  // but never matches again.
  for (Failure& f : failures_) {
    if (f.count > 0 && StartsWith(command, f.prefix)) {
      --f.count;
      Answer("\r\n" + f.answer + "\r\n");
      return;
    }
  }
  const std::string ok = "\r\nOK\r\n";
  if (command == "AT" || command == "AT+CMGF=0") {
    Answer(ok);
  } else if (command == "ATE0" || command == "ATE1") {
    echo_ = command == "ATE1";
    Answer(ok);
  } else if (StartsWith(command, "AT+CNMI=")) {
    // AT+CNMI=<mode>,<mt>,...: mt 1 announces a stored message with "+CMTI".
    const size_t comma = command.find(',');
    // atoi reads the value after the first comma: "AT+CNMI=2,1,0,0,0" gives 1 and turns
    // indications on; with no comma they stay off.
    indications_ = comma != std::string::npos && std::atoi(command.c_str() + comma + 1) >= 1;
    Answer(ok);
  } else if (command == "AT+CSCA?") {
    Answer("\r\n+CSCA: \"+" + options_.smsc + "\",145\r\n" + ok);
  } else if (command == "AT+CMGL=4") {
    std::string listing;
    for (auto& [place, stored] : store_) {
      listing += "\r\n+CMGL: " + std::to_string(place) + "," + std::to_string(stored.status) + ",," +
                 std::to_string(TpduOctets(stored.pdu)) + "\r\n" + stored.pdu;
      stored.status = 1;  // listed once, a new message counts as read
    }
    // The blank line before OK appears only when at least one message was listed.
    Answer(listing + (listing.empty() ? "" : "\r\n") + ok);
  } else if (StartsWith(command, "AT+CMGD=")) {
    // Skips the 8 characters of "AT+CMGD="; non-digits give 0, which StorePdu never uses as a
    // place.
    const int place = std::atoi(command.c_str() + 8);
    if (store_.erase(place) != 0) {
      Answer(ok);
    } else {
      Answer("\r\n+CMS ERROR: 321\r\n");  // invalid memory index
    }
  } else if (StartsWith(command, "AT+CMGS=")) {
    // Body later checks the entered PDU against this length; `inBody_` routes every following byte
    // to `body_`.
    bodyLength_ = static_cast<size_t>(std::atoi(command.c_str() + 8));
    body_.clear();
    inBody_ = true;
    Answer("\r\n> ");
  } else if (command == "AT+CLCC") {
    std::string list;
    if (ringing_ || inCall_) {
      list = "\r\n+CLCC: 1,1," + std::string(ringing_ ? "4" : "0") + ",0,0,\"+" + caller_ + "\",145\r\n";
    }
    Answer(list + ok);
  } else if (command == "ATA") {
    if (ringing_) {
      ringing_ = false;
      inCall_ = true;
      Answer(ok);
    } else {
      Answer("\r\nNO CARRIER\r\n");
    }
  } else if (command == "AT+CHUP") {
    ringing_ = inCall_ = false;
    // Only a call placed with ATD is recorded; a hung-up incoming call leaves no trace.
    if (!placedCall_.empty()) hungUp_.push_back(placedCall_);
    placedCall_.clear();
    Answer(ok);
  } else if (StartsWith(command, "ATD")) {
    // Taken from the line as typed, not the upper-cased copy.
    std::string number = line.substr(3);
    dialled_.push_back(number);
    placedCall_ = number;
    Emit("dial " + number);
    Answer(ok);
  } else {
    Answer("\r\nERROR\r\n");
  }
}

// A strict modem: the body must be the hex of a PDU whose length after the
// service-centre part is the one announced by "AT+CMGS".
void FakeModem::Body() {
  std::string error;
  // An empty body counts as not hex and is rejected.
  const bool hex = !body_.empty() && std::all_of(body_.begin(), body_.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
  const auto pdu = hex ? ParseSubmitPdu(body_, &error) : std::nullopt;
  if (!pdu || pdu->tpduLength != bodyLength_) {
    rejected_.push_back(body_);
    Answer("\r\n+CMS ERROR: 304\r\n");  // invalid PDU mode parameter
    return;
  }
  received_.push_back(body_);
  Emit("pdu " + body_);
  // References count up from 1, one per accepted body.
  Answer("\r\n+CMGS: " + std::to_string(++reference_) + "\r\n\r\nOK\r\n");
}

int FakeModem::Store(const std::string& text, int status, int place, bool ucs2, const std::string& sender) {
  return StorePdu(BuildDeliverPdu(text, sender, ucs2), status, place);
}

int FakeModem::StorePdu(const std::string& pdu, int status, int place) {
  std::lock_guard lock(mutex_);
  // The first free place is chosen: with 1, 2 and 4 taken, the message goes to 3.
  if (place == 0) {
    place = 1;
    while (store_.count(place) != 0) ++place;
  }
  store_[place] = {status, pdu};
  changed_.notify_all();
  return place;
}

int FakeModem::Deliver(const std::string& text, bool ucs2) {
  const int place = Store(text, 0, 0, ucs2);
  bool announce;
  {
    std::lock_guard lock(mutex_);
    // While the modem is quiet the message is still stored, but no announcement is made.
    announce = indications_ && !Quiet();
  }
  // Called after the lock is released, because SendRaw takes it again.
  if (announce) SendRaw("\r\n+CMTI: \"SM\"," + std::to_string(place) + "\r\n");
  return place;
}

void FakeModem::SetSilent(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
}

void FakeModem::Restart(std::chrono::milliseconds quiet, bool banner) {
  {
    std::lock_guard lock(mutex_);
    // The SIM store, command log, failures and silence survive a restart.
    echo_ = true;
    indications_ = false;
    inBody_ = false;
    body_.clear();
    line_.clear();
    outbox_.clear();
    ringing_ = inCall_ = false;
    placedCall_.clear();
    quietUntil_ = std::chrono::steady_clock::now() + quiet;
    bannerDue_ = banner;
    changed_.notify_all();
  }
  // Wakes Serve so it recomputes its timeout for the banner.
  Wake();
}

void FakeModem::Ring(const std::string& caller) {
  {
    std::lock_guard lock(mutex_);
    caller_ = caller;
    ringing_ = true;
    changed_.notify_all();
  }
  // `ringing_` is set before RING goes out, so an "AT+CLCC" sent in reply already sees the call.
  SendRaw("\r\nRING\r\n");
}

void FakeModem::FailNext(const std::string& prefix, int count, const std::string& answer) {
  std::lock_guard lock(mutex_);
  // Upper-cased to match the upper-cased command in Command.
  failures_.push_back({Upper(prefix), count, answer});
}

void FakeModem::SendRaw(const std::string& bytes) {
  {
    std::lock_guard lock(mutex_);
    outbox_.push_back(bytes);
  }
  Wake();
}

void FakeModem::SetPieceSize(size_t bytes) {
  std::lock_guard lock(mutex_);
  options_.pieceSize = bytes;
}

FakeModem::Snapshot FakeModem::State() const {
  std::lock_guard lock(mutex_);
  return StateLocked();
}

FakeModem::Snapshot FakeModem::StateLocked() const {
  Snapshot s;
  s.echo = echo_;
  s.commands = commands_;
  s.receivedPdus = received_;
  s.rejectedBodies = rejected_;
  s.dialled = dialled_;
  for (const auto& [place, stored] : store_) s.store[place] = stored.status;
  s.ringing = ringing_;
  s.inCall = inCall_;
  s.inBody = inBody_;
  s.indications = indications_;
  s.escapedBodies = escaped_;
  s.hungUp = hungUp_;
  return s;
}

bool FakeModem::WaitFor(const std::function<bool(const Snapshot&)>& done, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  // Predicate runs under the lock on a fresh snapshot; spurious wake-ups just check again, and a
  // timeout gets one last check.
  while (!done(StateLocked())) {
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return done(StateLocked());
  }
  return true;
}

}  // namespace tarvok::test
