// What arrives by SMS and from the modem's listing, fed any bytes: read
// without a crash. And a message built as a network delivers it (UCS2, or
// 7-bit for plain letters) reads back as the text sent, while one the
// station builds to send holds the text, the number and the length it gives
// for "AT+CMGS=".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "modem/message_listing.h"
#include "modem/pdu_codec.h"
#include "modem/remote_command.h"
#include "support/sms_pdu.h"

namespace {

using namespace tarvok;

bool PlainLetters(std::string_view text) {
  for (char c : text) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '+')) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  for (const TListedMessage& message : ReadMessageListing(bytes)) {
    FUZZ_CHECK(message.status == 0 || message.status == 1);
    (void)ParseRemoteCommand(message.text);
  }
  (void)DecodeListedMessage(bytes);
  FUZZ_CHECK(DecodeUcs2(bytes).size() <= size / 4);
  (void)ParseRemoteCommand(bytes);
  (void)ParseInteger(bytes);

  // At most a message's worth of text: 70 UCS2 characters.
  const std::string text(bytes.substr(0, 70));
  std::string shown = text;  // U+0000 reads back as "?"
  for (char& c : shown) {
    if (c == '\0') c = '?';
  }
  auto listed = ReadMessageListing(test::Listing({test::ListingEntry(3, 1, text, true)}));
  FUZZ_CHECK(listed.size() == 1);
  FUZZ_CHECK(listed[0].place == 3 && listed[0].status == 1);
  FUZZ_CHECK(listed[0].text == shown);
  if (PlainLetters(text)) {
    listed = ReadMessageListing(test::Listing({test::ListingEntry(1, 0, text, false)}));
    FUZZ_CHECK(listed.size() == 1 && listed[0].text == text);
  }

  std::string phone = "7916";
  for (size_t i = 0; i < size && phone.size() < 11; ++i) phone += static_cast<char>('0' + data[i] % 10);
  const std::string pdu = BuildSubmitPdu(text, "", phone);
  std::string why;
  auto submit = test::ParseSubmitPdu(pdu, &why);
  if (!submit) std::fprintf(stderr, "%s\n", why.c_str());
  FUZZ_CHECK(submit);
  FUZZ_CHECK(submit->text == text);
  FUZZ_CHECK(submit->destination == phone);
  FUZZ_CHECK(static_cast<int>(submit->tpduLength) == TpduLength(text, phone));
  return 0;
}
