#include "modem/modem_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvok {
namespace {

TEST(ModemAnswerTest, Classification) {
  struct Case {
    std::string answer;
    AnswerKind kind;
  };
  const Case cases[] = {
      {"\r\nOK\r\n", AnswerKind::Ok},
      {"\r\n+CMS ERROR: 321\r\n", AnswerKind::Error},
      {"\r\n+CMGL: 1,1,,5\r\n00\r\n\r\nOK\r\n\r\nERROR\r\n", AnswerKind::Error},  // error wins
      {"\r\n> ", AnswerKind::Data},
      {"\r\nRING\r\n", AnswerKind::Data},
      {"\r\nok\r\n", AnswerKind::Data},  // case-sensitive
      {"", AnswerKind::None},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyAnswer(c.answer), c.kind) << c.answer;
}

// An answer is complete with its final result line, however it was split;
// the modem's own lines are taken out wherever they arrive; a line still
// arriving stays.
TEST(ModemAnswerTest, ScanTakesTheCompleteAnswerAndTheModemsOwnLines) {
  constexpr auto kResult = TAwait::Result;
  struct Case {
    std::string gathered;
    TAwait await;
    std::optional<std::string> answer;
    std::vector<std::string> unsolicited;
    std::string rest;
  };
  const std::string csca = "\r\n+CSCA: \"+79169989100\",145\r\n";
  const Case cases[] = {
      {"\r\nOK\r\n", kResult, "\r\nOK\r\n", {}, ""},
      {"ATE0\r\r\nOK\r\n", kResult, "ATE0\r\r\nOK\r\n", {}, ""},
      {"\r\nOK", kResult, std::nullopt, {}, "\r\nOK"},  // the line end has not arrived
      {"\r\nOKAY\r\n", kResult, std::nullopt, {}, "\r\nOKAY\r\n"},
      {"\r\n+CMS ERROR: 321\r\n", kResult, "\r\n+CMS ERROR: 321\r\n", {}, ""},
      {"\r\n+CME ERROR: 10\r\n", kResult, "\r\n+CME ERROR: 10\r\n", {}, ""},
      {csca, kResult, std::nullopt, {}, csca},
      {csca + "\r\nOK\r\n", kResult, csca + "\r\nOK\r\n", {}, ""},
      // The modem's own lines, even in the middle of a listing.
      {"\r\n+CMGL: 1,0,,5\r\n\r\n+CMTI: \"SM\",3\r\n00\r\n\r\nOK\r\n", kResult,
       "\r\n+CMGL: 1,0,,5\r\n\r\n\r\n00\r\n\r\nOK\r\n", {"+CMTI: \"SM\",3"}, ""},
      {"\r\nRING\r\n\r\nOK\r\n", kResult, "\r\n\r\n\r\nOK\r\n", {"RING"}, ""},
      {"\r\nOK\r\n\r\nRI", kResult, "\r\nOK\r\n\r\n", {}, "RI"},
      // Call results end only a dial; elsewhere they are news of a call.
      {"\r\nBUSY\r\n", TAwait::CallResult, "\r\nBUSY\r\n", {}, ""},
      {"\r\nNO ANSWER\r\n", TAwait::CallResult, "\r\nNO ANSWER\r\n", {}, ""},
      {"\r\nNO CARRIER\r\n", kResult, std::nullopt, {"NO CARRIER"}, "\r\n\r\n"},
      // The prompt comes without a line end.
      {"AT+CMGS=18\r\r\n> ", TAwait::Prompt, "AT+CMGS=18\r\r\n> ", {}, ""},
      {"\r\n> ", kResult, std::nullopt, {}, "\r\n> "},
      {"\r\n>", TAwait::Prompt, std::nullopt, {}, "\r\n>"},
      {"\r\nERROR\r\n", TAwait::Prompt, "\r\nERROR\r\n", {}, ""},
      // Nothing awaited: every whole line is the modem's own.
      {"\r\nRING\r\n\r\nOK\r\n\r\nRDY", TAwait::Nothing, std::nullopt, {"RING", "OK"}, "RDY"},
      {"", kResult, std::nullopt, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.gathered));
    std::string gathered = c.gathered;
    const TAnswerScan scan = ScanGathered(gathered, c.await);
    EXPECT_EQ(scan.answer, c.answer);
    EXPECT_EQ(scan.unsolicited, c.unsolicited);
    EXPECT_EQ(gathered, c.rest);
  }
}

TEST(ModemAnswerTest, RestartNotices) {
  for (const char* line : {"RDY", "+CFUN: 1", "+CPIN: READY", "^SYSSTART"}) EXPECT_TRUE(IsRestartNotice(line)) << line;
  for (const char* line : {"OK", "RING", "+CPIN: SIM PIN", ""}) EXPECT_FALSE(IsRestartNotice(line)) << line;
}

}  // namespace
}  // namespace tarvok
