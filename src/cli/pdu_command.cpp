// tarvokctl pdu: build the short message the station sends, and read a
// message listing the way the poll cycle reads it.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "cli/commands.h"
#include "cli/json.h"
#include "engine/cp1251.h"
#include "modem/message_listing.h"
#include "modem/pdu_codec.h"

namespace tarvok::cli {
namespace {

constexpr const char* kUsage =
    "usage: tarvokctl pdu encode [--smsc DIGITS] --to DIGITS TEXT\n"
    "       tarvokctl pdu decode-listing [--json] < ANSWER\n"
    "encode prints the PDU line of TEXT (UTF-8) as an SMS-SUBMIT in UCS2, then\n"
    "the length for AT+CMGS; a text of more than 70 characters as the lines and\n"
    "lengths of a concatenated message (up to 6 parts); without a service centre\n"
    "(--smsc \"\") the SIM's own is used; exit 1 for what cannot be sent.\n"
    "decode-listing reads a whole answer to AT+CMGL=4 and prints each received\n"
    "message: its text (line ends as blanks), or with --json\n"
    "{\"place\":N,\"status\":N,\"text\":\"...\"}.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "tarvokctl pdu: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

bool IsDigits(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }

int Encode(const Args& args) {
  std::string smsc, to, text;
  bool haveTo = false, haveText = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if ((arg == "--smsc" || arg == "--to") && i + 1 < args.size()) {
      (arg == "--smsc" ? smsc : to) = args[++i];
      haveTo = haveTo || arg == "--to";
    } else if (arg.rfind("--", 0) == 0 && arg != "--") {
      return Usage("unknown option or missing value: " + arg);
    } else if (!haveText) {
      if (arg == "--" && i + 1 < args.size()) ++i;
      text = args[i];
      haveText = true;
    } else {
      return Usage("one TEXT only");
    }
  }
  if (!haveTo || to.empty()) return Usage("--to DIGITS is needed");
  if (!haveText) return Usage("TEXT is needed");
  if (!IsDigits(smsc) || !IsDigits(to)) return Usage("telephone numbers are decimal digits without \"+\"");
  const auto bytes = Utf8ToCp1251(text);
  if (!bytes) {
    std::fprintf(stderr, "tarvokctl pdu: TEXT is not UTF-8 or holds a character Windows-1251 cannot hold\n");
    return 2;
  }
  const TSubmitMessage message = BuildSubmitMessage(*bytes, smsc, to, 0);
  if (message.parts.empty()) {
    std::fprintf(stderr, "tarvokctl pdu: cannot be sent: %s\n", message.error.c_str());
    return 1;
  }
  if (message.droppedChars > 0) {
    std::fprintf(stderr, "tarvokctl pdu: too long for %zu parts: the last %zu characters are left out\n",
                 kMaxMessageParts, message.droppedChars);
  }
  for (const TSubmitPart& part : message.parts) std::printf("%s\n%d\n", part.pdu.c_str(), part.tpduLength);
  return 0;
}

int DecodeListing(const Args& args) {
  bool json = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--json") return Usage("unknown argument: " + args[i]);
    json = true;
  }
  const std::string answer(std::istreambuf_iterator<char>(std::cin), {});
  for (const TListedMessage& message : ReadMessageListing(answer)) {
    const std::string text = Cp1251ToUtf8(message.text);
    if (json) {
      std::printf("%s\n",
                  JsonObject().Add("place", message.place).Add("status", message.status).Add("text", text).Text().c_str());
    } else {
      std::string line = text;
      for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      std::printf("%s\n", line.c_str());
    }
  }
  return 0;
}

}  // namespace

int RunPduCommand(const Args& args) {
  if (args.empty()) return Usage("a subcommand is needed");
  if (args[0] == "encode") return Encode(args);
  if (args[0] == "decode-listing") return DecodeListing(args);
  if (args[0] == "-h" || args[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return Usage("unknown subcommand: " + args[0]);
}

}  // namespace tarvok::cli
