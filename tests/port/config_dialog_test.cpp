/*
 * Checks the helpers behind the port configuration dialog: how a base address is shown as hex text
 * and which radio button it selects, how OK turns a button or typed text back into a base, and how
 * a COM port number is held within bounds.
 */
#include "port/config_dialog.h"

#include <gtest/gtest.h>

namespace tarvok {
namespace {

TEST(ConfigDialog, AddressTextAndButton) {
  struct Case {
    uint16_t base;
    const char* text;
    ConfigRadio radio;
  };
  // Only 0x378, 0x278 and 0x3BC have buttons; 0x8000 and up show with FFFF in front, as if
  // sign-extended to 32 bits.
  const Case cases[] = {
      {0x378, "0378", kRadioLpt1},  {0x278, "0278", kRadioLpt2},   {0x3BC, "03BC", kRadioLpt3},
      {0, "0000", kRadioCustom},    {0x2BC, "02BC", kRadioCustom}, {0x8000, "FFFF8000", kRadioCustom},
      {0xFFFF, "FFFFFFFF", kRadioCustom},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConfigAddressText(c.base), c.text) << c.base;
    EXPECT_EQ(ConfigRadioFor(c.base), c.radio) << c.base;
  }
}

TEST(ConfigDialog, OkReadsTheButtonOrTheCustomText) {
  EXPECT_EQ(ConfigResultBase(kRadioLpt1, "2BC"), 0x378);
  EXPECT_EQ(ConfigResultBase(kRadioLpt2, ""), 0x278);
  EXPECT_EQ(ConfigResultBase(kRadioLpt3, ""), 0x3BC);
  struct Case {
    const char* text;
    uint16_t base;
  };
  // Text that is not plain hex gives 0x378, "12378" keeps its low 16 bits and empty text gives 0.
  const Case cases[] = {{"2BC", 0x2BC}, {"2bc", 0x2BC},    {"", 0},          {"0x2BC", 0x378},
                        {"2BC ", 0x378}, {"12378", 0x2378}, {"FFFF8000", 0x8000}, {"$378", 0x378}};
  for (const Case& c : cases) EXPECT_EQ(ConfigResultBase(kRadioCustom, c.text), c.base) << c.text;
}

TEST(ConfigDialog, ComPortShownWithinItsBounds) {
  // 0 is raised to 1 and 10 lowered to 6.
  EXPECT_EQ(ConfigComPortShown(0), 1);
  EXPECT_EQ(ConfigComPortShown(3), 3);
  EXPECT_EQ(ConfigComPortShown(10), 6);
}

}  // namespace
}  // namespace tarvok
