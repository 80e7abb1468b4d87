// tarvokctl pdu: build the short message the station sends, and read a
// message listing the way the poll cycle reads it.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/json_text.h"
#include "engine/cp1251.h"
#include "modem/listing_entries.h"
#include "modem/message_listing.h"
#include "modem/pdu_codec.h"

namespace tarvok::cli {
namespace {

// The encode subcommand's values; CLI11 writes into them while parsing, before Encode runs.
struct EncodeOptions {
  std::string smsc, to, text;
  bool json = false;
};

int Encode(const CLI::App& command, const EncodeOptions& o) {
  // The text is carried as Windows-1251 bytes; nullopt when it is not UTF-8 or has a character
  // outside that code page.
  const auto bytes = Utf8ToCp1251(o.text);
  if (!bytes) return UsageError(command, "TEXT is not UTF-8 or holds a character Windows-1251 cannot hold");
  const TSubmitMessage message = BuildSubmitMessage(*bytes, o.smsc, o.to, 0);
  // No parts means the message cannot be sent at all, as with an empty text or an overlong number;
  // the builder's error text is passed on.
  if (message.parts.empty()) return Fail("cannot be sent: " + message.error);
  // A text too long for kMaxMessageParts parts is cut, not refused: the cut goes to stderr, and
  // the parts are still printed with exit 0.
  if (message.droppedChars > 0) {
    std::fprintf(stderr, "tarvokctl: too long for %zu parts: the last %zu characters are left out\n",
                 kMaxMessageParts, message.droppedChars);
  }
  // A text longer than one message: the lines of its parts, in order.
  for (const TSubmitPart& part : message.parts) {
    if (o.json) {
      std::printf("%s\n", JsonLine(Json{{"pdu", part.pdu}, {"length", part.tpduLength}}).c_str());
    } else {
      // Two lines per part: the PDU line, then the length that AT+CMGS takes.
      std::printf("%s\n%d\n", part.pdu.c_str(), part.tpduLength);
    }
  }
  return 0;
}

// The place of an entry for a message about it.
std::string EntryName(const TListingEntry& entry) {
  if (entry.place) return "the entry at place " + std::to_string(*entry.place);
  // An entry without a place is named by its first line, up to the first CR or LF.
  std::string header(entry.text.substr(0, entry.text.find_first_of("\r\n")));
  return "the entry \"" + header + "\"";
}

int DecodeListing(bool json) {
  // Reads standard input to its end, as one whole AT+CMGL=4 answer.
  const std::string answer(std::istreambuf_iterator<char>(std::cin), {});
  const std::vector<TListingEntry> entries = SplitListing(answer);
  // No entries is fine when the answer has an OK, as for an empty listing with exit 0. No entries
  // and no OK means the input is something else.
  if (entries.empty() && answer.find("OK") == std::string::npos) {
    return Fail("the input is not an answer to AT+CMGL=4: no \"+CMGL: \" entry and no OK");
  }
  // Takes Fail's result, so one unreadable entry sets the exit status while the other entries are
  // still printed.
  int status = 0;
  for (const TListingEntry& entry : entries) {
    // Messages we sent ourselves (status 2 and 3) are no news here.
    if (entry.status && (*entry.status == 2 || *entry.status == 3)) continue;
    const std::vector<TListedMessage> read = ReadMessageListing(entry.text);
    const auto header = ReadDeliverHeader(entry.pdu);
    // An entry counts only when it holds exactly one listed message and its PDU yields a deliver
    // header.
    if (read.size() != 1 || !header) {
      status = Fail(EntryName(entry) + " cannot be read (cut short, or not a received message in PDU mode)");
      continue;
    }
    const TListedMessage& message = read[0];
    // The text is kept as Windows-1251 bytes and printed as UTF-8.
    const std::string text = Cp1251ToUtf8(message.text);
    Json o{{"place", message.place},
           {"status", message.status},
           {"sender", header->sender},
           {"sent", header->sentAt},
           {"text", text}};
    if (json) {
      std::printf("%s\n", JsonLine(o).c_str());
    } else {
      std::printf("place=%d status=%d sender=%s sent=%s text=%s\n", message.place, message.status,
                  JsonQuoted(header->sender).c_str(), JsonQuoted(header->sentAt).c_str(), JsonQuoted(text).c_str());
    }
  }
  return status;
}

}  // namespace

// Each subcommand is pushed onto commands with a closure to run if that subcommand is chosen.
void AddPduCommand(CLI::App& app, Commands& commands) {
  CLI::App* pdu = app.add_subcommand("pdu", "Build a short message's PDU; read a modem's message listing");
  // Exactly one of encode and decode-listing must be given.
  pdu->require_subcommand(1);

  // Shared, because CLI11's bound fields and the closure below both need the options after this
  // function returns.
  auto encode = std::make_shared<EncodeOptions>();
  CLI::App* encodeCommand = pdu->add_subcommand(
      "encode", "Print the PDU line of TEXT as an SMS-SUBMIT in UCS2, then its length for AT+CMGS");
  encodeCommand->footer(
      "A text of more than 70 characters gives the lines and lengths of a concatenated message "
      "(up to 6 parts). A number of more than 20 digits or an empty text cannot be sent: exit 1.");
  encodeCommand->add_option("--to", encode->to, "the destination's number, international, digits only")
      ->type_name("DIGITS")
      ->required()
      ->check(Digits());
  encodeCommand->add_option("--smsc", encode->smsc, "the service centre's number (default: the SIM's own)")
      ->type_name("DIGITS")
      ->check(Digits());
  encodeCommand->add_flag("--json", encode->json, "{\"pdu\":\"...\",\"length\":N}");
  encodeCommand->add_option("TEXT", encode->text, "the message, UTF-8 (put -- before a TEXT that starts with -)")
      ->type_name("")
      ->required();
  commands.push_back({encodeCommand, [encode, encodeCommand] { return Encode(*encodeCommand, *encode); }});

  // A shared bool for the same reason: the flag binds to it, and the closure reads it later.
  auto json = std::make_shared<bool>(false);
  CLI::App* decode = pdu->add_subcommand(
      "decode-listing", "Read a whole answer to AT+CMGL=4 on standard input and print each received message");
  decode->add_flag("--json", *json, "one JSON object per message");
  decode->footer(
      "Each message: its place, status (0 unread, 1 read), sender, the service centre's time stamp and text. "
      "An entry that cannot be read is named on standard error and makes the exit status 1.");
  commands.push_back({decode, [json] { return DecodeListing(*json); }});
}

}  // namespace tarvok::cli
