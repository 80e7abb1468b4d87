// The answer stage of the poll cycle: the rules that turn the modem's answer
// into the next command, and the message listing with its remote commands.

#include "modem/message_listing.h"
#include "modem/pdu_codec.h"
#include "modem/poll_tick.h"
#include "modem/remote_command.h"

namespace tarvok {
namespace {

bool Contains(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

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

}  // namespace

// Returns true when the tick ends here (a listing without messages).
bool TPollTick::AnswerRules() {
  std::string& answer = l_.ModemAnswer;
  std::string& command = l_.PendingCommand;

  if (l_.TickCount == 7 && command == "2") l_.TickCount = 0;  // "2" never times out
  l_.LastSent.clear();
  l_.ModemReady = true;
  const bool announcedMessage = Contains(answer, "+CMTI:");
  if (announcedMessage) l_.ListingDue = true;
  if (Contains(answer, "NO CARRIER")) StartOver();
  if (command == "ATE0") command = "1";
  if (command == "AT+CSCA?") {
    command = "4";
    l_.SmscNumber = ServiceCentre(answer);
  }
  // Deletions run through the places of the last listing, whatever the
  // answer: an empty place answers with an error and is passed too.
  if (DeletingQueuedPlace()) {
    l_.DeleteQueue.erase(l_.DeleteQueue.begin());
    if (l_.DeleteQueue.empty()) {
      l_.NextItem.clear();
      command = "2";
    } else {
      l_.NextItem = std::to_string(l_.DeleteQueue.front());
      command = "AT+CMGD=" + l_.NextItem;
      l_.AwaitingReply = false;
    }
  }
  // The rules below look for the modem's words, never for words in the
  // text of a message: after a listing the answer holds message text.
  if (command == "AT+CMGL=4") return Listing(announcedMessage);

  if (l_.BodySent) {
    l_.BodySent = false;
    command = "3";
  }
  if (Contains(answer, ">")) {  // the prompt for the message body
    answer = EncodeUcs2(l_.PendingSms);
    command = BuildSubmitPdu(l_.PendingSms, l_.SmscNumber, l_.DefaultPhone);
    l_.AwaitingReply = false;
    l_.SmsInFlight = l_.PendingSms;
    l_.PendingSms.clear();
    l_.AppendCtrlZ = true;
    l_.SendAsIs = true;
  }
  bool hungUp = false;
  if (!command.empty() && std::string_view("ATA AT+CHUP").find(command) != std::string_view::npos) {
    hungUp = command == "AT+CHUP";
    command = "3";
  }
  if (command == "AT+CLCC") {
    command = !l_.CallPhone.empty() && Contains(answer, l_.CallPhone) ? "ATA" : "AT+CHUP";
    l_.AwaitingReply = false;
    l_.TimeoutCount = 0;
  }
  if (Contains(answer, "RING")) {
    command = "AT+CLCC";
    l_.AwaitingReply = false;
  }
  // A new message is listed once nothing else is under way.
  if (l_.ListingDue && (command == "2" || command == "3") && l_.SmsInFlight.empty()) {
    l_.ListingDue = false;
    command = "4";
    l_.AwaitingReply = false;
  }
  // The answered dial of DefaultPhone: listen during the call.
  if (!l_.DefaultPhone.empty() && command.rfind("ATD", 0) == 0 && Contains(command, l_.DefaultPhone)) {
    command = "5";
    Next(250);
  }
  if (Contains(answer, "CMGS")) {
    l_.SmsInFlight.clear();  // confirmed
    command = l_.DefaultPhone.empty() ? "3" : "ATD +" + l_.DefaultPhone + ";";
    answer.clear();
    l_.TickCount = 0;
    l_.AwaitingReply = false;
  }
  if (hungUp && command == "3" && !l_.DialAfterHangup.empty()) {
    command = l_.DialAfterHangup;
    l_.DialAfterHangup.clear();
    l_.AwaitingReply = false;
  }
  if (Contains(answer, "BUSY")) {
    // The call may still be ringing: hang it up before calling CallPhone.
    command = "AT+CHUP";
    l_.DialAfterHangup = l_.CallPhone.empty() ? "" : "ATD +" + l_.CallPhone + ";";
    answer.clear();
    l_.AwaitingReply = false;
  }
  if (!command.empty() && answer.rfind(command, 0) == 0) {  // an echoed command
    answer.clear();
    l_.AwaitingReply = false;
    command = "3";
  }
  return false;
}

bool TPollTick::Listing(bool announcedMessage) {
  l_.ListingDue = announcedMessage;
  const std::vector<TListedMessage> messages =
      Contains(l_.ModemAnswer, "+CMGL: ") ? ReadMessageListing(l_.ModemAnswer) : std::vector<TListedMessage>{};
  if (messages.empty()) {
    l_.PendingCommand = "3";
    l_.AwaitingReply = false;
    Next(100);
    return true;
  }
  l_.DeleteQueue.clear();
  for (const TListedMessage& message : messages) {
    l_.ModemAnswer = message.text;
    st_.ShowReceivedText(message.text);
    RunRemoteCommand(message.text);
    l_.DeleteQueue.push_back(message.place);
  }
  l_.NextItem = std::to_string(l_.DeleteQueue.front());
  l_.PendingCommand = "AT+CMGD=" + l_.NextItem;
  l_.AwaitingReply = false;
  return false;
}

void TPollTick::RunRemoteCommand(const std::string& text) {
  const auto command = ParseRemoteCommand(text);
  if (!command) return;
  st_.SetOutputs(command->data, command->control);
  if (!command->programFile.empty()) st_.OpenDocument(command->programFile);
}

}  // namespace tarvok
