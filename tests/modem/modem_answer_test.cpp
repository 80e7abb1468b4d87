#include "modem/modem_answer.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(ModemAnswerTest, CompleteOnlyWithAFinalResultOrThePrompt) {
  constexpr size_t kWhole = SIZE_MAX;
  struct Case {
    std::string gathered;
    bool listening;
    size_t length;  // 0 = not complete yet
  };
  const std::string csca = "\r\n+CSCA: \"+79169989100\",145\r\n";
  const Case cases[] = {
      {"\r\nOK\r\n", false, 6},
      {"ATE0\r\r\nOK\r\n", false, kWhole},
      {"\r\nOK", false, 0},  // the line end has not arrived
      {"\r\nOK\r", false, 5},
      {"\r\nOKAY\r\n", false, 0},
      {"\r\nERROR\r\n", false, 9},
      {"\r\n+CMS ERROR: 321\r\n", false, kWhole},
      {"\r\n+CME ERROR: 10\r\n", false, kWhole},
      {"\r\nNO CARRIER\r\n", false, kWhole},
      {"\r\nBUSY\r\n", false, 8},
      {"\r\nNO ANSWER\r\n", false, kWhole},
      {"\r\nNO DIALTONE\r\n", false, kWhole},
      {csca, false, 0},
      {csca.substr(0, 14), false, 0},
      {csca + "\r\nOK\r\n", false, kWhole},
      {"\r\n> ", false, 4},
      {"\r\n>", false, 0},
      // Unsolicited lines complete an answer only while no command waits.
      {"\r\nRING\r\n", true, 8},
      {"\r\nRING\r\n", false, 0},
      {"\r\n+CMTI: \"SM\",3\r\n", true, kWhole},
      {"\r\n+CRING: VOICE\r\n", true, kWhole},
      {"\r\n+CLIP: \"+7916\",145\r\n", true, kWhole},
      {"\r\nRI", true, 0},
      // A line still arriving after the final result waits for the next answer.
      {"\r\nOK\r\n\r\nRI", false, 8},
      {"", true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompleteAnswerLength(c.gathered, c.listening), c.length == kWhole ? c.gathered.size() : c.length)
        << testing::PrintToString(c.gathered) << (c.listening ? " listening" : "");
  }
}

}  // namespace
}  // namespace tarvok
