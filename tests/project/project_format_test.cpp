// Lines, fields and the encodings of field values.

#include "project/project_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/locale_guard.h"

namespace tarvok {
namespace {

using namespace std::string_literals;

// Keeps only each line's text so the cases compare against plain strings; line numbers are checked
// in their own test.
std::vector<std::string> Texts(const std::vector<TFileLine>& lines) {
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.text);
  return texts;
}

TEST(SplitLinesTest, AcceptsEveryLineEndAndStopsAtNul) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // CR LF, a lone LF and a lone CR each end one line. A final line end adds no trailing empty
  // line, so "a\r\n\r\n" gives "a" and one empty line. Text from the first NUL on is dropped, so
  // "\0a" gives no lines at all. Tabs stay inside the text.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},        // two lone CRs: an empty line between
      {"a\n\r\nb", {"a", "", "b"}},      // LF, then CR LF
      {"a\r\n\r\n", {"a", ""}},
      {"a\r\nb\0c\r\nd"s, {"a", "b"}},   // NUL ends the text
      {"\0a"s, {}},
      {"tab\there\r\n", {"tab\there"}},
  };
  for (const Case& c : cases) {
    // PrintToString prints a failing case's bytes escaped, so NULs and CRs are visible in the
    // message.
    EXPECT_EQ(Texts(SplitLines(c.bytes)), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(SplitLinesTest, NumbersLinesFromOne) {
  auto lines = SplitLines("x\r\n\r\ny\rz");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].number, 1);
  EXPECT_EQ(lines[2].number, 3);
  EXPECT_EQ(lines[3].number, 4);
  EXPECT_EQ(lines[3].text, "z");
}

TEST(SplitFieldsTest, SplitsAtSpacesOnly) {
  struct Case {
    std::string line;
    std::vector<std::string> fields;
  };
  // Only spaces separate fields. A tab stays inside its field. Runs of spaces and leading or
  // trailing spaces make no empty fields. A line of ten numbers keeps only its first eight fields.
  const Case cases[] = {
      {"", {}},
      {"    ", {}},
      {"Lf0f0#| 1", {"Lf0f0#|", "1"}},
      {"  Lf0f0#|   1  ", {"Lf0f0#|", "1"}},
      {"Lf0f0#|1", {"Lf0f0#|1"}},
      {"a\tb c", {"a\tb", "c"}},
      {"1 2 3 4 5 6 7 8 9 10", {"1", "2", "3", "4", "5", "6", "7", "8"}},
  };
  for (const Case& c : cases) {
    TLineFields f = SplitFields(c.line);
    ASSERT_EQ(f.count, c.fields.size()) << c.line;
    // Reading every slot up to kMaxFields also checks that slots past count hold empty strings.
    for (size_t i = 0; i < kMaxFields; ++i) {
      EXPECT_EQ(f[i], i < c.fields.size() ? c.fields[i] : "") << c.line << " field " << i;
    }
  }
}

TEST(SplitFieldsTest, CutsLongFieldsTo255Characters) {
  std::string longField(300, 'A');
  // The 300-character field stays one field cut to 255, so count is 4 and the following field is
  // untouched.
  TLineFields f = SplitFields("Smcf#| 0 " + longField + " next");
  ASSERT_EQ(f.count, 4u);
  EXPECT_EQ(f[2], std::string(255, 'A'));
  EXPECT_EQ(f[3], "next");
}

TEST(ReadRealTest, DecimalTextWithPointOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // The accepted form is an optional sign, then digits with an optional point, then an optional
  // exponent that has digits. A lone point, a comma, a trailing character, infinities, NaN, the
  // hexadecimal form and out-of-range values such as 1e999 all give nullopt rather than a clamped
  // value.
  const Case cases[] = {
      {"-2.500000000", -2.5},
      {"46362.541666667", 46362.541666667},
      {"+1.5", 1.5},
      {"7", 7.0},
      {".5", 0.5},
      {"-.25", -0.25},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"2.5E-1", 0.25},
      {"", std::nullopt},
      {"2,5", std::nullopt},
      {"1,000.5", std::nullopt},
      {"abc", std::nullopt},
      {"1.5x", std::nullopt},
      {"1e", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {".", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      {"1e999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadReal(c.text), c.value) << c.text;
}

TEST(ReadIntTest, SignedDecimalOrHexadecimalPrefixes) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // After an optional sign, "$", "0x" or "0X" marks hexadecimal. Up to 32 bits of hex are taken as
  // a bit pattern, so $FFFFFFFF is -1, while $100000000 is refused. Decimal must fit int32:
  // 2147483648 fails, while -2147483648 is read. Hex digits without a prefix, such as "1F", fail.
  const Case cases[] = {
      {"20", 20},
      {"-7", -7},
      {"+7", 7},
      {"007", 7},
      {"$1F", 31},
      {"0x1f", 31},
      {"0X10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},
      {"", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"1.0", std::nullopt},
      {"12a", std::nullopt},
      {"1F", std::nullopt},
      {"- 1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadInt(c.text), c.value) << c.text;
}

TEST(IsHexTextTest, AnyOtherCharacterIsMalformed) {
  // The empty string passes; only 0-9, a-f and A-F pass, with no prefix or sign.
  EXPECT_TRUE(IsHexText(""));
  EXPECT_TRUE(IsHexText("09afAF"));
  EXPECT_FALSE(IsHexText("37G"));
  EXPECT_FALSE(IsHexText("0x10"));
  EXPECT_FALSE(IsHexText("-1"));
}

TEST(ReadPhoneTest, FirstCharactersAsOne64BitNumber) {
  struct Case {
    std::string text;
    size_t first;
    bool valid;
    int64_t number;
    std::string stored;
  };
  // The second value is how many characters are read. "491500000012345" cut to 11 characters gives
  // 49150000001. An invalid text keeps the number read up to the bad character, as in 4915000000
  // or 491, and stores no text. The overflowing case keeps 922337203685477580, the value before
  // the digit that would overflow.
  const Case cases[] = {
      {"49150000001", 11, true, 49150000001, "49150000001"},
      {"+49150000001", 16, true, 49150000001, "49150000001"},       // "+" dropped
      {"0049150000001", 16, true, 49150000001, "49150000001"},      // leading zeros dropped
      {"  491", 11, true, 491, "491"},                              // leading spaces allowed
      {"-5", 11, true, -5, "-5"},
      {"491500000012345", 11, true, 49150000001, "49150000001"},    // cut to 11 characters
      {"49150000001x", 11, true, 49150000001, "49150000001"},       // the cut drops the letter
      {"4915000000x", 11, false, 4915000000, ""},                    // read as far as a number
      {"abc", 11, false, 0, ""},
      {"", 11, false, 0, ""},
      {"+", 11, false, 0, ""},
      {"491 ", 11, false, 491, ""},
      {"$FF", 11, true, 255, "255"},                                 // the int rule's hexadecimal form
      {"9223372036854775807", 36, true, INT64_MAX, "9223372036854775807"},
      {"9223372036854775808", 36, false, 922337203685477580, ""},
  };
  for (const Case& c : cases) {
    TPhoneRead phone = ReadPhone(c.text, c.first);
    EXPECT_EQ(phone.valid, c.valid) << c.text;
    EXPECT_EQ(phone.number, c.number) << c.text;
    EXPECT_EQ(phone.text, c.stored) << c.text;
  }
}

TEST(WritersTest, FileNumberForms) {
  // Reals get exactly nine decimals, rounded: ...666664 becomes ...667, and 1e-10 becomes
  // 0.000000000 with no sign. Hex is upper case with no prefix or leading zeros, over all 32 bits.
  // JoinLines ends every line with CR LF, including the last.
  EXPECT_EQ(WriteReal(-2.5), "-2.500000000");
  EXPECT_EQ(WriteReal(0), "0.000000000");
  EXPECT_EQ(WriteReal(46362.541666666664), "46362.541666667");
  EXPECT_EQ(WriteReal(1e-10), "0.000000000");
  EXPECT_EQ(WriteHex(0x378), "378");
  EXPECT_EQ(WriteHex(0), "0");
  EXPECT_EQ(WriteHex(0xFE0001), "FE0001");
  EXPECT_EQ(WriteHex(0xFFFF8000u), "FFFF8000");
  EXPECT_EQ(WriteInt(-20), "-20");
  EXPECT_EQ(JoinLines({"a", "b"}), "a\r\nb\r\n");
  EXPECT_EQ(JoinLines({}), "");
}

TEST(WritersTest, RealsSurviveWritingAndReading) {
  for (double v : {-2.5, -10.0, 0.5, 46362.541666667, -0.001, 123456789.123456789}) {
    auto back = ReadReal(WriteReal(v));
    ASSERT_TRUE(back.has_value());
    // 5e-10 is half of 1e-9, the last written decimal. The second check shows that writing the
    // value read back repeats the same text, so a load followed by a save keeps each number's
    // text.
    EXPECT_NEAR(*back, v, 5e-10) << v;
    EXPECT_EQ(WriteReal(*back), WriteReal(v));
  }
}

// A German or Russian locale writes "2,5" through printf; the file's numbers
// must not follow it.
TEST(NumberLocaleTest, CommaDecimalLocaleChangesNothing) {
  // The guard tries each locale name in turn; Active names the one that took, or is empty.
  test::LocaleGuard locale({"de_DE.UTF-8", "de_DE.utf8", "ru_RU.UTF-8", "ru_RU.utf8", "de_DE", "ru_RU"});
  if (!locale.Active()) GTEST_SKIP() << "no German or Russian locale installed (package locales-all)";
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 2.5);
  // This proves the C library really prints a decimal comma here, so the checks below test what
  // they claim to test.
  ASSERT_STREQ(printed, "2,5") << "the locale " << *locale.Active() << " does not use a decimal comma";

  // Under that locale the writers still use a point with no digit grouping, and ReadReal still
  // refuses "2,5".
  EXPECT_EQ(WriteReal(-2.5), "-2.500000000");
  EXPECT_EQ(WriteReal(1234567.25), "1234567.250000000");
  EXPECT_EQ(ReadReal("-2.500000000"), -2.5);
  EXPECT_EQ(ReadReal("2,5"), std::nullopt);
  EXPECT_EQ(WriteInt(-1234567), "-1234567");
  EXPECT_EQ(WriteHex(0xABCDEF), "ABCDEF");
  EXPECT_EQ(ReadInt("1234567"), 1234567);
}

}  // namespace
}  // namespace tarvok
