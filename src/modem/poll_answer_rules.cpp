// What the modem's answers do: the answer to each kind of command, the lines
// the modem sends of its own accord, the message listing with its remote
// commands, and the course of sent messages and placed calls.

#include <algorithm>
#include <map>

#include "modem/pdu_codec.h"
#include "modem/poll_cycle.h"
#include "modem/remote_command.h"

namespace tarvok {
namespace {

bool Contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

std::string_view Trim(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == '\r' || line.front() == '\n')) line.remove_prefix(1);
  return line;
}

// The last line of an answer: its final result.
std::string_view FinalLine(std::string_view answer) {
  answer = Trim(answer);
  const size_t start = answer.find_last_of("\r\n");
  return start == std::string_view::npos ? answer : answer.substr(start + 1);
}

std::string_view FirstLine(std::string_view answer) {
  answer = Trim(answer);
  return answer.substr(0, answer.find_first_of("\r\n"));
}

bool IsErrorResult(std::string_view line) {
  return line == "ERROR" || line.rfind("+CMS ERROR:", 0) == 0 || line.rfind("+CME ERROR:", 0) == 0;
}

// The service-centre number of a "+CSCA" answer: the quoted number without
// its "+"; empty when the answer holds none.
std::string ServiceCentre(const std::string& answer) {
  const size_t header = answer.find("+CSCA:");
  if (header == std::string::npos) return {};
  const size_t open = answer.find('"', header);
  const size_t close = open == std::string::npos ? open : answer.find('"', open + 1);
  if (close == std::string::npos) return {};
  std::string number = answer.substr(open + 1, close - open - 1);
  if (!number.empty() && number.front() == '+') number.erase(0, 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
  return number;
}

// The numbers of the incoming calls in a "+CLCC" list (direction 1).
std::vector<std::string> IncomingCallers(const std::string& answer) {
  std::vector<std::string> callers;
  for (size_t at = answer.find("+CLCC:"); at != std::string::npos; at = answer.find("+CLCC:", at + 1)) {
    const size_t end = answer.find_first_of("\r\n", at);
    const std::string line = answer.substr(at, end == std::string::npos ? end : end - at);
    const size_t first = line.find(',');
    if (first == std::string::npos || line.substr(first + 1, 1) != "1") continue;
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    callers.push_back(close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1));
  }
  return callers;
}

}  // namespace

void TPollCycle::Unsolicited(const std::string& line) {
  const std::string_view word = Trim(line);
  if (word == "RING" || word.rfind("+CRING:", 0) == 0) {
    link_.CallerCheckDue = true;
  } else if (word.rfind("+CMTI:", 0) == 0) {
    link_.ListingDue = true;
  } else if (IsRestartNotice(word)) {
    // The modem started afresh: what was under way is lost, and it is set
    // up again.
    const TModemCommandKind kind = link_.Command.kind;
    link_.Command = {};
    if (kind == TModemCommandKind::Announce || kind == TModemCommandKind::Body) MessageFailed("the modem restarted");
    if (kind == TModemCommandKind::Dial) CallFailed("the modem restarted");
    link_.CallUp = false;
    link_.InitStep = 0;
    link_.ListingDue = true;
  } else if (IsCallEnd(word) && link_.CallUp) {
    link_.CallUp = false;
    if (word == "NO CARRIER") {
      link_.ListingDue = true;  // the call is over: look for what came meanwhile
    } else {
      CallFailed(std::string(word));
    }
  }
}

void TPollCycle::Answered(const std::string& answer) {
  const TModemCommand command = link_.Command;
  link_.Command = {};
  link_.ModemAnswer = answer;
  link_.ModemReady = true;
  link_.FailureCount = 0;
  const std::string_view final = FinalLine(answer);
  const bool error = IsErrorResult(final);
  // An echo after the set-up: the modem restarted and forgot "ATE0".
  const bool echoed = !command.line.empty() && FirstLine(answer) == command.line;
  const bool restarted = link_.InitStep >= 1 && echoed && command.kind != TModemCommandKind::Echo &&
                         command.kind != TModemCommandKind::Body;
  if (!error) link_.ErrorCount = 0;
  // An error answer to a command that is tried again; false once it has had
  // its tries, and the count starts anew.
  const auto tryAgain = [this] {
    if (++link_.ErrorCount < kMaxErrors) return true;
    link_.ErrorCount = 0;
    return false;
  };

  switch (command.kind) {
    case TModemCommandKind::Echo:
      if (!error) {
        link_.InitStep = 1;
      } else if (!tryAgain()) {
        link_.InitStep = 0;  // start over
      }
      break;
    case TModemCommandKind::Indications:
      // A modem without the indications is listed periodically instead.
      if (!error || !tryAgain()) link_.InitStep = 2;
      break;
    case TModemCommandKind::Centre:
      if (!error) link_.SmscNumber = ServiceCentre(answer);
      if (!error || !tryAgain()) link_.InitStep = 3;
      break;
    case TModemCommandKind::List:
      if (!error) {
        Listing(answer);
      } else if (tryAgain()) {
        link_.ListingDue = true;
      }
      break;
    case TModemCommandKind::Delete: {
      std::erase(link_.DeleteQueue, command.place);
      // 321: nothing at that place (any more).
      if (!error || final == "+CMS ERROR: 321") {
        std::erase_if(link_.Ran, [&](const TRanMessage& r) { return r.place == command.place; });
      } else {
        // Still stored, and remembered as run: the next listing, soon,
        // deletes it again instead of running it again.
        link_.LastListingAt = std::min(link_.LastListingAt, Now() - timings_.listing + timings_.retry);
      }
      break;
    }
    case TModemCommandKind::Announce:
      if (Contains(answer, "> ")) {
        Send(TModemCommandKind::Body, command.body);
        return;  // the body's "Send: " stays in the log
      }
      MessageFailed(std::string(final));
      break;
    case TModemCommandKind::Body:
      if (Contains(answer, "+CMGS")) {
        MessageConfirmed();
      } else {
        MessageFailed(std::string(final));
      }
      break;
    case TModemCommandKind::Callers:
      for (const std::string& caller : IncomingCallers(answer)) {
        if (!link_.CallPhone.empty() && SameTelephoneNumber(caller, link_.CallPhone)) {
          link_.AnswerDue = true;
        } else {
          link_.HangUpDue = true;
        }
      }
      if (link_.HangUpDue) link_.AnswerDue = false;
      break;
    case TModemCommandKind::HangUp:
      link_.CallUp = false;
      break;
    case TModemCommandKind::Dial:
      if (final == "OK") {
        CallPlaced();
      } else {
        CallFailed(std::string(final));
      }
      break;
    default:
      break;
  }
  if (restarted) {
    link_.InitStep = 0;
    link_.ListingDue = true;
  }
  station_.SetLogLine(link_.ModemAnswer + " /End Read.");
}

// Every message of the listing runs once, in listing order; the parts of a
// concatenated message run once all of them are there, as one text. A
// message that ran before and whose deletion failed is only deleted.
void TPollCycle::Listing(const std::string& answer) {
  const std::vector<TListedMessage> messages = ReadMessageListing(answer);
  // What is no longer stored needs no remembering.
  std::erase_if(link_.Ran, [&](const TRanMessage& ran) {
    return std::none_of(messages.begin(), messages.end(), [&](const TListedMessage& m) {
      return m.place == ran.place && m.pdu == ran.pdu;
    });
  });

  struct Unit {
    std::vector<const TListedMessage*> parts;  // in sequence order once complete
    bool complete = false;
  };
  std::vector<Unit> units;
  std::map<std::string, size_t> unitOfKey;
  for (const TListedMessage& m : messages) {
    if (!m.part || m.part->total < 2) {
      units.push_back({{&m}, true});
      continue;
    }
    const std::string key = m.sender + "/" + std::to_string(m.part->reference) + "/" + std::to_string(m.part->total);
    auto [it, added] = unitOfKey.emplace(key, units.size());
    if (added) units.emplace_back();
    Unit& unit = units[it->second];
    const bool duplicate = std::any_of(unit.parts.begin(), unit.parts.end(), [&](const TListedMessage* p) {
      return p->part->sequence == m.part->sequence;
    });
    if (!duplicate) unit.parts.push_back(&m);
  }
  for (Unit& unit : units) {
    if (unit.complete) continue;
    const int total = unit.parts.front()->part->total;
    std::sort(unit.parts.begin(), unit.parts.end(), [](const TListedMessage* a, const TListedMessage* b) {
      return a->part->sequence < b->part->sequence;
    });
    unit.complete = static_cast<int>(unit.parts.size()) == total &&
                    unit.parts.front()->part->sequence == 1 && unit.parts.back()->part->sequence == total;
  }

  for (const Unit& unit : units) {
    if (!unit.complete) continue;  // the other parts are still on their way
    const auto ran = [this](const TListedMessage* m) {
      return std::find(link_.Ran.begin(), link_.Ran.end(), TRanMessage{m->place, m->pdu}) != link_.Ran.end();
    };
    if (!std::all_of(unit.parts.begin(), unit.parts.end(), ran)) {
      std::string text;
      for (const TListedMessage* m : unit.parts) text += m->text;
      link_.ModemAnswer = text;
      station_.ShowReceivedText(text);
      RunRemoteCommand(text);
      for (const TListedMessage* m : unit.parts) {
        if (!ran(m)) link_.Ran.push_back({m->place, m->pdu});
      }
    }
  }
  // Deleted in listing order, once run.
  for (const TListedMessage& m : messages) {
    const bool ran = std::any_of(link_.Ran.begin(), link_.Ran.end(), [&](const TRanMessage& r) {
      return r.place == m.place && r.pdu == m.pdu;
    });
    if (ran && std::find(link_.DeleteQueue.begin(), link_.DeleteQueue.end(), m.place) == link_.DeleteQueue.end()) {
      link_.DeleteQueue.push_back(m.place);
    }
  }
}

void TPollCycle::RunRemoteCommand(const std::string& text) {
  const auto command = ParseRemoteCommand(text);
  if (!command) return;
  station_.SetOutputs(command->data, command->control);
  if (!command->programFile.empty()) station_.OpenDocument(command->programFile);
}

// A part confirmed; once all are, the message is sent and DefaultPhone is
// called.
void TPollCycle::MessageConfirmed() {
  if (link_.Outbox.empty()) return;
  TOutgoingMessage& message = link_.Outbox.front();
  if (++message.partsSent < message.parts) return;
  link_.Outbox.pop_front();
  if (link_.DefaultPhone.empty()) return;
  TCallJob call;
  call.number = link_.DefaultPhone;
  call.thenCallPhone = true;
  link_.Calls.push_back(call);
}

void TPollCycle::MessageFailed(const std::string& why) {
  if (link_.Outbox.empty()) return;
  TOutgoingMessage& message = link_.Outbox.front();
  if (++message.attempts < kMaxAttempts) {
    message.notBefore = Now() + timings_.retry;
    return;
  }
  Notice("Message dropped after " + std::to_string(kMaxAttempts) + " attempts (" + why +
                      "): " + message.text);
  link_.Outbox.pop_front();
}

void TPollCycle::CallPlaced() {
  link_.CallUp = true;
  link_.CallEndsAt = Now() + (link_.ActiveCall.thenCallPhone ? timings_.alarmRing : timings_.callHold);
}

// The placed call rang unanswered for its time: an alarm call goes on to
// CallPhone.
void TPollCycle::CallEnded(bool unanswered) {
  if (!unanswered || !link_.ActiveCall.thenCallPhone || link_.CallPhone.empty()) return;
  TCallJob next;
  next.number = link_.CallPhone;
  link_.Calls.push_front(next);
}

// Busy, not answered, or the dial failed: the call is hung up; an alarm call
// goes on to CallPhone, any other is tried again a few times.
void TPollCycle::CallFailed(const std::string& why) {
  link_.HangUpDue = true;
  link_.CallUp = false;
  TCallJob call = link_.ActiveCall;
  if (call.thenCallPhone && !link_.CallPhone.empty()) {
    CallEnded(true);
    return;
  }
  if (++call.attempts < kMaxAttempts) {
    call.notBefore = Now() + timings_.retry;
    link_.Calls.push_front(call);
    return;
  }
  Notice("Call to +" + call.number + " given up after " + std::to_string(kMaxAttempts) +
                      " attempts (" + why + ").");
}

bool SameTelephoneNumber(std::string_view a, std::string_view b) {
  struct Number {
    std::string digits;
    bool international = false;
  };
  const auto parse = [](std::string_view text) -> std::optional<Number> {
    Number n;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') {
      n.international = true;
      text.remove_prefix(1);
    } else if (text.substr(0, 2) == "00") {
      n.international = true;
      text.remove_prefix(2);
    }
    for (char c : text) {
      if (c >= '0' && c <= '9') {
        n.digits += c;
      } else if (c != ' ' && c != '-' && c != '(' && c != ')') {
        return std::nullopt;
      }
    }
    if (n.digits.empty()) return std::nullopt;
    return n;
  };
  const auto x = parse(a), y = parse(b);
  if (!x || !y) return false;
  if (x->digits == y->digits) return true;
  // `national`: a trunk digit and the subscriber's number; `full`: the
  // country code and the same subscriber's number.
  const auto sameAbroad = [](const Number& full, const Number& national) {
    const std::string& n = national.digits;
    if (national.international || n.size() < 7 || (n[0] != '0' && n[0] != '8')) return false;
    const std::string subscriber = n.substr(1);
    if (full.digits.size() <= subscriber.size() || full.digits.size() - subscriber.size() > 3) return false;
    return full.digits.compare(full.digits.size() - subscriber.size(), subscriber.size(), subscriber) == 0;
  };
  return sameAbroad(*x, *y) || sameAbroad(*y, *x);
}

}  // namespace tarvok
