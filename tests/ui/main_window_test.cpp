// The main window over a real station on a simulated port, which the test
// reads and sets as another process would: its layout, its controls, the
// function keys, the grid's edits, a fired step reaching the window through
// the hand-over, the auto-run copy's end, and Exit.

#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "port/backend_sim.h"
#include "main_window_fixture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "ui/flag_display_widget.h"
#include "ui/mode_window.h"
#include "ui/step_grid.h"
#include "ui/step_grid_model.h"

namespace tarvok::ui {
namespace {

TEST_F(MainWindowTest, LaysOutTheWindowAndGrowsTheGridWithItsHeight) {
  Open();
  EXPECT_EQ(window->windowTitle(), "Tarvok");
  QWidget* central = window->centralWidget();
  EXPECT_EQ(central->size(), TMainForm::kInitialClientSize);
  EXPECT_EQ(Placed(c().grid), QRect(8, 56, 441, 177));
  EXPECT_EQ(Placed(c().logLine->parentWidget()->parentWidget()), QRect(8, 240, 441, 65));
  EXPECT_EQ(Placed(c().data->parentWidget()), QRect(13, 3, 164, 22));
  EXPECT_EQ(Placed(c().data), QRect(15, 4, 160, 20));
  auto* events = qobject_cast<QGroupBox*>(c().call->parentWidget());
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->title(), "Events of Status");
  EXPECT_EQ(Placed(events), QRect(8, 305, 665, 41));  // below the pane, not over its last row
  EXPECT_EQ(c().call->pos(), QPoint(8, 16));
  EXPECT_EQ(c().phone->geometry(), QRect(56, 13, 75, 21));
  EXPECT_EQ(c().message->geometry(), QRect(136, 13, 185, 21));
  EXPECT_EQ(c().inBits->geometry(), QRect(360, 13, 49, 21));
  EXPECT_EQ(c().status->parentWidget()->geometry(), QRect(493, 11, 164, 22));
  // The run bar: bottom, full width, 28 high, its controls where the design has them.
  QWidget* bar = c().start->parentWidget();
  EXPECT_EQ(Placed(bar), QRect(0, 376 - 28, 675, 28));
  const std::pair<QWidget*, int> atX[] = {{c().dateText, 8},   {c().timeText, 100}, {c().elapsedText, 184},
                                          {c().modemStart, 292}, {c().step, 420},    {c().disable, 465},
                                          {c().loop, 529},       {c().start, 584},    {c().stop, 624}};
  for (auto [widget, x] : atX) EXPECT_EQ(widget->x(), x) << widget->metaObject()->className();
  // The right column.
  for (QWidget* group : {static_cast<QWidget*>(c().inputMode->button(0)->parentWidget()),
                         c().controlLabel->parentWidget()}) {
    EXPECT_EQ(Placed(group).x(), 456);
    EXPECT_EQ(Placed(group).width(), 217);
  }
  EXPECT_EQ(Placed(c().inputMode->button(0)->parentWidget()).top(), 176);
  EXPECT_EQ(Placed(c().controlLabel->parentWidget()).top(), 240);

  // Taller: only the grid grows; everything below it moves down.
  window->resize(window->width(), window->height() + 100);
  QTest::qWait(0);
  EXPECT_EQ(Placed(c().grid), QRect(8, 56, 441, 277));
  EXPECT_EQ(Placed(events), QRect(8, 405, 665, 41));
  EXPECT_EQ(Placed(c().logLine->parentWidget()->parentWidget()), QRect(8, 340, 441, 65));
  // And it does not get smaller than its least size.
  window->resize(300, 200);
  QTest::qWait(0);
  EXPECT_GE(central->width(), 675);
  EXPECT_GE(central->height(), 346);
}

TEST_F(MainWindowTest, TextsAndMenusAreTheWindowsOwn) {
  Open();
  EXPECT_EQ(c().inputMode->button(0)->text(), "Hold");
  EXPECT_EQ(c().inputMode->button(1)->text(), "Toggle");
  EXPECT_EQ(c().inputMode->button(2)->text(), "Off (skip programm)");
  EXPECT_TRUE(c().inputMode->button(1)->isChecked());
  EXPECT_EQ(qobject_cast<QGroupBox*>(c().inputMode->button(0)->parentWidget())->title(),
            "Input mode (F1-F8, save file)");
  EXPECT_EQ(qobject_cast<QGroupBox*>(c().controlLabel->parentWidget())->title(), " Control * Mask ");
  EXPECT_EQ(c().phone->text(), "AT+CMGS=17");
  EXPECT_EQ(c().elapsedText->text(), "00:00:00.000");
  EXPECT_EQ(c().onEdge->text(), "On |");
  EXPECT_EQ(c().onEdge->toolTip(), "Front");
  EXPECT_EQ(c().status->toolTip(), "Status");
  EXPECT_TRUE(c().inBits->font().bold());
  EXPECT_EQ(c().inBits->maximum(), 256);
  EXPECT_EQ(c().start->text(), "Start");
  EXPECT_EQ(c().modemStart->text(), "Start");
  EXPECT_TRUE(c().step->isFlat());

  for (const char* item : {"&New Project", "&Open Project", "&Save", "Save &As", "E&xit"}) {
    EXPECT_NE(MenuAction("&File", item), nullptr) << item;
  }
  ASSERT_NE(MenuAction("&Options", "&Configuration"), nullptr);
  for (const char* item : {"About", "Readme"}) {
    ASSERT_NE(MenuAction("Help", item), nullptr) << item;
    EXPECT_TRUE(MenuAction("Help", item)->isVisible()) << item;
  }
  for (const char* item : {"Help", "Hilfe (Deutsch)"}) {
    ASSERT_NE(MenuAction("Help", item), nullptr) << item;
    EXPECT_FALSE(MenuAction("Help", item)->isVisible()) << item;
  }

  // The labels become the values with the refresh tick; the clocks run.
  port.SetInput(kStatus, 5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return c().statusLabel->text() == "5"; }, 2000));
  EXPECT_EQ(c().controlLabel->text(), "0");
  EXPECT_EQ(c().maskLabel->text(), "0");
  EXPECT_EQ(c().dateText->text().size(), 10);  // 2026-12-06
  EXPECT_EQ(c().timeText->text().size(), 8);   // 13:05:09
  // The input event the new value raised.
  EXPECT_EQ(window->windowTitle(), "On: 1,3,. Off: noy");
  EXPECT_GT(mode.Opacity(), TModeWindow::kInitialOpacity);
}

TEST_F(MainWindowTest, ControlsWriteTheStationsSettings) {
  Open();
  c().loop->click();
  EXPECT_TRUE(s().Settings().loop);
  c().disable->click();
  EXPECT_TRUE(s().Port().Disable);
  c().onEdge->click();
  EXPECT_TRUE(s().Settings().onEdge);
  c().inBits->setValue(51);
  EXPECT_EQ(s().Settings().inBits, 51);
  // Left empty, "IN bits" reads 0.
  c().inBits->setFocus();
  QTest::keyClick(c().inBits, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(c().inBits, Qt::Key_Backspace);
  QTest::keyClick(c().inBits, Qt::Key_Return);
  EXPECT_EQ(c().inBits->value(), 0);
  EXPECT_EQ(s().Settings().inBits, 0);
  c().inputMode->button(2)->click();
  EXPECT_EQ(s().Settings().inputMode, kInputOff);
  EXPECT_TRUE(s().KeysOff());

  // "Call" fills the boxes with what a call needs.
  c().call->click();
  EXPECT_TRUE(s().Settings().call);
  EXPECT_EQ(c().message->text(), "Run Password by SMS/#Tel(default)");
  EXPECT_EQ(c().phone->text(), "# Fone");

  // The phone box takes digits, "-" and "."; the rest is dropped.
  c().phone->clear();
  c().phone->setFocus();
  QTest::keyClicks(c().phone, "+49a1-2.3");
  QTest::sendKeyEvent(QTest::Click, c().phone, Qt::Key_unknown, QString::fromUtf8("ж"), Qt::NoModifier);
  EXPECT_EQ(c().phone->text(), "491-2.3");
  EXPECT_EQ(s().Settings().phoneText, "491-2.3");
  c().message->setFocus();
  c().message->selectAll();
  QTest::sendKeyEvent(QTest::Click, c().message, Qt::Key_unknown, QString::fromUtf8("Тревога"), Qt::NoModifier);
  EXPECT_EQ(s().Settings().messageText, "\xD2\xF0\xE5\xE2\xEE\xE3\xE0");

  // A file's settings come back into the controls.
  Home("loop.rtp", "Lf0f0#| 0\r\n");
  s().LoadProject(folder.Dir() + "home/loop.rtp");
  EXPECT_FALSE(c().loop->isChecked());
}

TEST_F(MainWindowTest, FunctionKeysInHoldAndToggleDriveThePort) {
  port.Out32(kData, 0x55);
  Open();
  // "Toggle" at start. Data 0x55: F2 clears line 2 and up; keys up change nothing.
  Key(Qt::Key_F7, true);
  EXPECT_EQ(Register(kData), 0x15);
  Key(Qt::Key_F7, false);
  EXPECT_EQ(Register(kData), 0x15);
  Key(Qt::Key_F2, true);
  EXPECT_EQ(Register(kData), 0x01);
  Key(Qt::Key_F1, true);
  EXPECT_EQ(Register(kData), 0x00);
  Key(Qt::Key_F9, true);
  EXPECT_EQ(Register(kData), 0xFE);

  // "Hold": a line is on while its key is down; F9 is every line.
  c().inputMode->button(0)->click();
  ASSERT_EQ(s().Settings().inputMode, kInputHold);
  port.Out32(kData, 0x55);
  ASSERT_TRUE(QTest::qWaitFor([&] { return s().Port().FDataValue == 0x55; }, 2000));  // adopted by the refresh
  Key(Qt::Key_F2, true);
  EXPECT_EQ(Register(kData), 0x57);
  Key(Qt::Key_F2, true);  // a held key repeats its press
  EXPECT_EQ(Register(kData), 0x57);
  Key(Qt::Key_F2, false);
  EXPECT_EQ(Register(kData), 0x55);
  Key(Qt::Key_F9, true);
  EXPECT_EQ(Register(kData), 0xFF);
  Key(Qt::Key_F9, false);
  EXPECT_EQ(Register(kData), 0x00);
  EXPECT_EQ(Register(kControl), 0x00);

  // The keys act wherever the focus is, and the focused box never sees them.
  c().message->setFocus();
  Key(Qt::Key_F3, true);
  EXPECT_EQ(Register(kData), 0x04);
  Key(Qt::Key_F3, false);
  EXPECT_EQ(Register(kData), 0x00);
  c().message->selectAll();
  QTest::keyClick(Handle(), Qt::Key_A, Qt::NoModifier);
  EXPECT_EQ(c().message->text(), "a");  // other keys pass

  // "Off (skip programm)": nothing changes, and the keys reach the box.
  c().inputMode->button(2)->click();
  c().message->setFocus();
  for (Qt::Key key : {Qt::Key_F1, Qt::Key_F5, Qt::Key_F9}) {
    Key(key, true);
    Key(key, false);
  }
  EXPECT_EQ(Register(kData), 0x00);
}

TEST_F(MainWindowTest, GridClicksSwitchTheRegisterAndCycleAFlagThroughTheStation) {
  Home("default.rtp", StepLine(1, 0x00FF0000) + StepLine(2, 0x00FF0000));
  Open();
  ASSERT_EQ(window->GridModel().rowCount(), 2);
  TStepGrid* grid = c().grid;
  auto cellPoint = [&](int row, int column, QPoint inCell) {
    QRect cell = grid->visualRect(window->GridModel().index(row, column));
    return grid->viewport()->mapTo(window.get(), cell.topLeft() + inCell);
  };
  QTest::mouseClick(Handle(), Qt::LeftButton, {}, cellPoint(1, 1, {60, 8}));
  EXPECT_EQ(s().Program().Step(1).Target, 1);
  EXPECT_EQ(s().Program().Step(0).Target, 0);
  QTest::mouseClick(Handle(), Qt::LeftButton, {}, cellPoint(0, 4, {2 * 16 + 8, 8}));
  EXPECT_EQ(s().Program().Step(0).Pattern, 0x00FB0000u);  // line 3: keep -> off
  QTest::mouseClick(Handle(), Qt::LeftButton, {}, cellPoint(0, 4, {2 * 16 + 8, 8}));
  EXPECT_EQ(s().Program().Step(0).Pattern, 0x00FB0004u);  // -> on
  EXPECT_EQ(s().Program().Step(0).Target, 0);
  // No port write: only the step changed.
  EXPECT_EQ(Register(kData), 0);
}

// The timer thread writes the port at once; the window learns of the step
// only through the hand-over, on its own thread.
TEST_F(MainWindowTest, AFiredStepReachesTheCaptionDisplaysAndGridThroughTheHandOver) {
  Home("default.rtp", StepLine(0.2, 0x00FE0001) + StepLine(0.4, 0x00FD0002));
  Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return c().statusLabel->text() == "0"; }, 2000));  // first tick done
  QString before = window->windowTitle();
  QTest::mouseClick(c().start, Qt::LeftButton);

  // The GUI thread does nothing while the steps fire.
  ASSERT_TRUE(test::Eventually([&] { return Register(kData) == 0x03; }));
  EXPECT_EQ(window->windowTitle(), before);

  ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == "Change DATA ON:- 2,/ Off:- noy bits."; }, 2000));
  // Lines 1 and 2 lit, line 3 not.
  QImage data = c().data->grab().toImage();
  EXPECT_EQ(data.copy(0, 0, 20, 20), data.copy(20, 0, 20, 20));
  EXPECT_NE(data.copy(0, 0, 20, 20), data.copy(40, 0, 20, 20));
  EXPECT_EQ(window->GridModel().CurrentRow(), 1);
  // The mark: row 2's number is red on screen.
  QImage grid = c().grid->viewport()->grab().toImage();
  QRect number = c().grid->visualRect(window->GridModel().index(1, 0));
  bool red = false;
  for (int y = number.top(); y <= number.bottom(); ++y) {
    for (int x = number.left(); x < number.right(); ++x) {
      QColor colour = grid.pixelColor(x, y);
      red = red || (colour.red() > 200 && colour.green() < 60 && colour.blue() < 60);
    }
  }
  EXPECT_TRUE(red);
}

TEST_F(MainWindowTest, AnAutoRunCopyRunsMinimisedFadesAndClosesAfterItsLastStep) {
  Home("three.rtp", StepLine(0, 0x0F) + StepLine(0.3, 0xF0) + StepLine(0.6, 0x300080));
  Open("three.rtp");
  EXPECT_TRUE(window->isMinimized());
  EXPECT_FALSE(window->isEnabled());
  EXPECT_EQ(s().RunMode(), "00");
  ASSERT_TRUE(QTest::qWaitFor([&] { return s().View().mainOpacity < 255; }, 5000));  // it fades
  EXPECT_FALSE(Closed());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Closed(); }, 5000));
  EXPECT_EQ(Register(kData), 0xB0);
  EXPECT_FALSE(s().Program().FActive);
}

TEST_F(MainWindowTest, RestoringAnAutoRunCopyEndsIt) {
  Home("later.rtp", StepLine(0, 0x0F) + StepLine(3600, 0xF0));
  Open("later.rtp");
  ASSERT_TRUE(test::Eventually([&] { return Register(kData) == 0x0F; }));
  QTest::qWait(300);  // minimised, its steps are never painted
  ASSERT_FALSE(Closed());
  window->showNormal();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Closed(); }, 5000));
  EXPECT_EQ(Register(kData), 0x0F);
}

TEST_F(MainWindowTest, F1TakesAnAutoRunCopyOverWhichThenEnds) {
  Home("later.rtp", StepLine(0, 0xFF) + StepLine(3600, 0x01));
  Open("later.rtp");
  ASSERT_TRUE(test::Eventually([&] { return Register(kData) == 0xFF; }));
  Key(Qt::Key_F1, true);
  EXPECT_EQ(s().RunMode(), "000");
  EXPECT_FALSE(s().Program().FActive);
  EXPECT_EQ(Register(kData), 0x00);  // every line of the register used last off
  ASSERT_TRUE(QTest::qWaitFor([&] { return Closed(); }, 5000));
}

TEST_F(MainWindowTest, ExitStopsTheProgramAndNoStepFiresAfterTheWindowClosed) {
  Home("default.rtp", "Lf0f0#| 1\r\n" + StepLine(0, 0x01) + StepLine(0.05, 0x02) + StepLine(0.1, 0x00));
  Open();
  QTest::mouseClick(c().start, Qt::LeftButton);
  ASSERT_TRUE(test::Eventually([&] { return Register(kData) == 0x02; }));
  QAction* exit = MenuAction("&File", "E&xit");
  ASSERT_NE(exit, nullptr);
  exit->trigger();
  EXPECT_FALSE(s().Program().FActive);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Closed(); }, 2000));
  uint8_t last = Register(kData);
  QTest::qWait(300);
  EXPECT_EQ(Register(kData), last);
}

}  // namespace
}  // namespace tarvok::ui
