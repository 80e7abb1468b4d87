// The dialog "Configuration", opened from "&Options" and answered from
// inside its own event loop: what it opens with, what OK makes of the typed
// address and the COM port, Cancel, and the line that names what serves the
// chosen address.

#include "ui/config_dialog.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "main_window_fixture.h"
#include "port/config_dialog.h"
#include "ui/spin_edit.h"

namespace tarvok::ui {
namespace {

class ConfigDialogTest : public MainWindowTest {
 protected:
  // "&Configuration" with `act` inside the dialog.
  void Configure(std::function<void(TConfigDialog*)> act) {
    QAction* item = MenuAction("&Options", "&Configuration");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    WhenModal<TConfigDialog>(std::move(act));
    item->trigger();
  }
  static void Choose(TConfigDialog* d, int radio) {
    QTest::mouseClick(d->Controls().radios->button(radio), Qt::LeftButton, {}, QPoint(6, 10));
  }
  static void TypeAddress(TConfigDialog* d, const QString& text) {
    QLineEdit* address = d->Controls().address;
    address->setFocus();
    address->selectAll();
    QTest::keyClick(address, Qt::Key_Delete);
    QTest::keyClicks(address, text);
  }
  static QString ComText(TConfigDialog* d) { return d->Controls().comPort->findChild<QLineEdit*>()->text(); }
};

TEST_F(ConfigDialogTest, OpensOnTheButtonOfTheAddressWithItsTextAndTheComPort) {
  Home("default.rtp", "Cfabf#| 3\r\n");
  folder.Write("home/lpt2.rtp", "P00ff#| 278\r\n");
  Open();
  Configure([this](TConfigDialog* d) {
    const TConfigDialogControls& c = d->Controls();
    EXPECT_EQ(d->windowTitle(), "Configuration");
    EXPECT_EQ(c.radios->button(kRadioLpt1)->text(), "LPT 1");
    EXPECT_EQ(c.radios->button(kRadioLpt2)->text(), "LPT 2");
    EXPECT_EQ(c.radios->button(kRadioLpt3)->text(), "LPT 3");
    EXPECT_EQ(c.radios->checkedId(), kRadioLpt1);
    EXPECT_EQ(c.address->text(), "0378");
    EXPECT_FALSE(c.address->isEnabled());
    EXPECT_EQ(ComText(d), "3");
    EXPECT_TRUE(c.comPort->font().bold());
    EXPECT_EQ(c.ok->text(), "Ok");
    EXPECT_TRUE(c.ok->isDefault());
    EXPECT_EQ(c.cancel->text(), "Cancel");
    EXPECT_TRUE(s().KeysOff());  // no function keys while it is open
    QTest::keyClick(d, Qt::Key_F9);
    EXPECT_EQ(Register(kData), 0x00);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(s().KeysOff());

  s().LoadProject(folder.Dir() + "home/lpt2.rtp");
  Configure([](TConfigDialog* d) {
    EXPECT_EQ(d->Controls().radios->checkedId(), kRadioLpt2);
    EXPECT_EQ(d->Controls().address->text(), "0278");
    EXPECT_FALSE(d->Controls().address->isEnabled());
    QTest::mouseClick(d->Controls().cancel, Qt::LeftButton);
  });
}

// Base 0 is no port's (an empty typed address gives it), yet the dialog
// still shows it as it is.
TEST_F(ConfigDialogTest, BaseZeroOpensOnTheCustomButtonShowing0000) {
  Open();
  s().Port().FBaseAddress = 0;
  Configure([](TConfigDialog* d) {
    EXPECT_EQ(d->Controls().radios->checkedId(), kRadioCustom);
    EXPECT_TRUE(d->Controls().address->isEnabled());
    EXPECT_EQ(d->Controls().address->text(), "0000");
    QTest::keyClick(d, Qt::Key_Escape);
  });
}

TEST_F(ConfigDialogTest, ATypedAddressIsReadAsHexadecimalElseFallsBackTo378) {
  Open();
  struct Case {
    const char* typed;
    uint16_t base;
  };
  const Case cases[] = {{"2BC", 0x2BC}, {"2bc", 0x2BC}, {"", 0},          {"0x2BC", 0x378},
                        {"2BC ", 0x378}, {"12378", 0x2378}, {"$2BC", 0x378}};
  for (const Case& c : cases) {
    s().Port().FBaseAddress = 0x3BC;
    Configure([&c](TConfigDialog* d) {
      Choose(d, kRadioCustom);
      EXPECT_TRUE(d->Controls().address->isEnabled());
      TypeAddress(d, QString::fromLatin1(c.typed));
      QTest::keyClick(d->Controls().address, Qt::Key_Return);  // Enter is OK
    });
    EXPECT_EQ(s().Port().FBaseAddress, c.base) << '"' << c.typed << '"';
  }
}

TEST_F(ConfigDialogTest, OkTakesTheButtonsAddressAndTheComPortBroughtIntoRange) {
  Open();
  Configure([](TConfigDialog* d) {
    Choose(d, kRadioLpt3);
    EXPECT_FALSE(d->Controls().address->isEnabled());
    TSpinEdit* com = d->Controls().comPort;
    com->setFocus();
    com->selectAll();
    QTest::keyClicks(com, "9");
    QTest::mouseClick(d->Controls().ok, Qt::LeftButton);  // leaving the box brings 9 to 6
    EXPECT_EQ(ComText(d), "6");
  });
  EXPECT_EQ(s().Port().FBaseAddress, 0x3BC);
  EXPECT_EQ(s().Link().ComPortNumber, 6);

  // Saved, the choice is the file's "P00ff#|" line.
  Configure([](TConfigDialog* d) {
    Choose(d, kRadioLpt1);
    QTest::keyClick(d->Controls().comPort, Qt::Key_Return);
  });
  s().Settings().phoneText = "79111111111";  // a save without a valid phone would ask
  s().SetProjectFile(folder.Dir() + "home/saved.rtp");
  s().Save();
  EXPECT_NE(folder.Read("home/saved.rtp").find("P00ff#| 378\r\n"), std::string::npos);
}

TEST_F(ConfigDialogTest, CancelChangesNothingButTheRegistersAreReadAgain) {
  Open();
  const uint8_t comPort = s().Link().ComPortNumber;
  port.Out32(kControl, 0x05);
  Configure([](TConfigDialog* d) {
    Choose(d, kRadioLpt2);
    QTest::keyClicks(d->Controls().comPort, "4");
    QTest::mouseClick(d->Controls().cancel, Qt::LeftButton);
  });
  EXPECT_EQ(s().Port().FBaseAddress, 0x378);
  EXPECT_EQ(s().Link().ComPortNumber, comPort);
  EXPECT_EQ(s().Port().FControlValue, 0x05);
}

// The simulated port keeps each block of addresses in a file of its own:
// the line names the file the chosen address would use.
TEST_F(ConfigDialogTest, TheBackendLineNamesWhatServesTheChosenAddress) {
  Open();
  Configure([this](TConfigDialog* d) {
    QLineEdit* line = d->Controls().backend;
    EXPECT_TRUE(line->isReadOnly());
    EXPECT_EQ(line->text().toStdString(), "sim " + portDir + "/" + SimBackend::BlockFileName(0x378));
    Choose(d, kRadioLpt2);
    EXPECT_EQ(line->text().toStdString(), "sim " + portDir + "/" + SimBackend::BlockFileName(0x278));
    Choose(d, kRadioCustom);
    TypeAddress(d, QStringLiteral("3bc"));
    EXPECT_EQ(line->text().toStdString(), "sim " + portDir + "/" + SimBackend::BlockFileName(0x3BC));
    EXPECT_EQ(line->toolTip(), line->text());
    QTest::keyClick(d, Qt::Key_Escape);
  });
}

TEST(ConfigDialogWithoutPort, SaysThereIsNoPortAccess) {
  TConfigDialogState state;
  state.addressText = "0378";
  TConfigDialog dialog(state, nullptr);
  EXPECT_EQ(dialog.Controls().backend->text(), "none: no port access");
  EXPECT_EQ(dialog.State().radio, kRadioLpt1);
  EXPECT_EQ(dialog.State().comPort, 1);
}

}  // namespace
}  // namespace tarvok::ui
