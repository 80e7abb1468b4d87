// The dialog "Enter a Time ", run modally and answered from inside its own
// event loop as a user would: the round trips of a step's times through the
// real widgets, Enter and Escape in every field, "Now"; and the dialog opened
// from the main window's grid and its "Edit" button.

#include "ui/time_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <vector>

#include "main_window_fixture.h"
#include "ui/spin_edit.h"
#include "ui/step_grid.h"
#include "ui/step_grid_model.h"

namespace tarvok::ui {
namespace {

// Day numbers count whole days; FixedNow adds 18:00:01.5 as a fraction of 86400 seconds, so "Now"
// has a known value.
constexpr int32_t kToday = 46000;  // 2025-12-09
// 18:00:01.500 on that day.
TDateTime FixedNow() { return kToday + (18 * 3600 + 1.5) / 86400.0; }

// Reads the text in the spin edit's inner QLineEdit, so a test sees what was typed before any
// clamping.
QString Text(TSpinEdit* edit) { return edit->findChild<QLineEdit*>()->text(); }

QStringList Texts(const TTimeEdits& edits) {
  QStringList texts;
  for (TSpinEdit* edit : edits) texts << Text(edit);
  return texts;
}

// Focus and then selectAll, so the typed text replaces the field's contents instead of being added
// to them.
void Type(TSpinEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// Switches pages by clicking the tab, the way a user would, rather than by setting the index.
void ShowPage(QTabWidget* pages, int page) {
  QTabBar* tabs = pages->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
}

// Loads `times`, runs the dialog with `act` inside it; the result of exec.
int RunDialog(TTimeDialog& dialog, const TStepTimes& times, std::function<void(TTimeDialog*)> act) {
  // Load must come before exec. exec blocks until act, run inside the dialog's event loop, closes
  // the dialog, and returns Accepted or Rejected.
  dialog.Load(times);
  WhenModal<TTimeDialog>(std::move(act));
  return dialog.exec();
}

TEST(TimeDialog, AnOffsetOpensOnTheAdvancedPageAndOkGivesItBack) {
  TTimeDialog dialog(FixedNow);
  // -3723.25 is an offset of 1 h 2 min 3 s 250 ms, shown as those four fields on both pages. An
  // offset opens the advanced page with repetition off, so the day, "Now" and repeat fields are
  // disabled.
  int result = RunDialog(dialog, {-3723.25, 0, 0}, [](TTimeDialog* d) {
    const TTimeDialogControls& c = d->Controls();
    EXPECT_EQ(d->windowTitle(), "Enter a Time ");
    EXPECT_EQ(d->size(), TTimeDialog::kClientSize);
    EXPECT_EQ(c.pages->currentIndex(), 1);
    EXPECT_EQ(c.pages->tabText(0), "Simple Mode");
    EXPECT_EQ(c.pages->tabText(1), "Advanced Mode");
    EXPECT_TRUE(c.offsetStart->isChecked());
    EXPECT_EQ(Texts(c.start), (QStringList{"1", "2", "3", "250"}));
    EXPECT_EQ(Texts(c.simple), (QStringList{"1", "2", "3", "250"}));
    EXPECT_FALSE(c.useDay->isChecked());
    EXPECT_FALSE(c.useDay->isEnabled());
    EXPECT_FALSE(c.day->isEnabled());
    EXPECT_FALSE(c.now->isEnabled());
    EXPECT_TRUE(c.noRepeat->isChecked());
    for (TSpinEdit* edit : c.repeatEdits) EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(c.iterations->isEnabled());
    EXPECT_TRUE(c.endless->isVisibleTo(d));
    EXPECT_TRUE(c.start[2]->hasFocus());  // the seconds of the page that is up
    EXPECT_TRUE(c.ok->isDefault());
    QTest::mouseClick(c.ok, Qt::LeftButton);
  });
  ASSERT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.Results(), (TStepTimes{-3723.25, 0, 0}));
}

TEST(TimeDialog, TheSimplePageGivesTheOffsetWithoutRepetition) {
  TTimeDialog dialog(FixedNow);
  // The simple page has no repetition, so accepting from it drops the interval of 90.5 and the
  // limit of 3 and keeps only the offset.
  int result = RunDialog(dialog, {-3723.25, 90.5, 3}, [](TTimeDialog* d) {
    ShowPage(d->Controls().pages, 0);
    QTest::mouseClick(d->Controls().ok, Qt::LeftButton);
  });
  ASSERT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.Results(), (TStepTimes{-3723.25, 0, 0}));
}

TEST(TimeDialog, ATimeOfDayOpensAsAnExactStartAndComesBack) {
  TTimeDialog dialog(FixedNow);
  // 0.5 of a day is 12:00:00. With no day part the day box is unchecked, yet still enabled, and
  // the picker shows the FixedNow day.
  int result = RunDialog(dialog, {0.5, 0, 0}, [](TTimeDialog* d) {
    const TTimeDialogControls& c = d->Controls();
    EXPECT_TRUE(c.exactStart->isChecked());
    EXPECT_FALSE(c.useDay->isChecked());
    EXPECT_TRUE(c.useDay->isEnabled());
    EXPECT_FALSE(c.day->isEnabled());
    EXPECT_EQ(c.day->date(), DateOfDay(kToday));
    EXPECT_EQ(Texts(c.start), (QStringList{"12", "0", "0", "0"}));
    QTest::keyClick(c.start[2], Qt::Key_Return);
  });
  ASSERT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.Results().start, 0.5);
}

TEST(TimeDialog, ADateAndTimeComesBackOnThePickersDay) {
  // The day fraction for 13:05:09.25; 45000 whole days set the picker, so moving the picker one
  // day on adds exactly 1 to the result.
  const double ofDay = (13 * 3600 + 5 * 60 + 9.25) / 86400.0;
  TTimeDialog dialog(FixedNow);
  int result = RunDialog(dialog, {45000 + ofDay, 0, 0}, [](TTimeDialog* d) {
    const TTimeDialogControls& c = d->Controls();
    EXPECT_TRUE(c.useDay->isChecked());
    EXPECT_TRUE(c.day->isEnabled());
    EXPECT_TRUE(c.now->isEnabled());
    EXPECT_EQ(c.day->date(), QDate(2023, 3, 15));
    EXPECT_EQ(Texts(c.start), (QStringList{"13", "5", "9", "250"}));
    c.day->setDate(QDate(2023, 3, 16));  // the day after
    QTest::mouseClick(c.ok, Qt::LeftButton);
  });
  ASSERT_EQ(result, QDialog::Accepted);
  EXPECT_DOUBLE_EQ(dialog.Results().start, 45001 + ofDay);
}

TEST(TimeDialog, ThirtyHoursAtAnExactTimeWithoutADayAreOneDayAndAQuarter) {
  TTimeDialog dialog(FixedNow);
  int result = RunDialog(dialog, {0, 0, 0}, [](TTimeDialog* d) {
    const TTimeDialogControls& c = d->Controls();
    QTest::mouseClick(c.exactStart, Qt::LeftButton);
    EXPECT_TRUE(c.useDay->isEnabled());
    // Exact start with no day: 30 hours typed into the hours field give 30/24 = 1.25 days, since
    // no picker day is added.
    Type(c.start[0], "30");
    QTest::keyClick(c.start[0], Qt::Key_Return);
  });
  ASSERT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.Results().start, 1.25);
}

TEST(TimeDialog, ARepeatIntervalOpensWithItsFieldsAndIterationsHideTheEndlessLoop) {
  TTimeDialog dialog(FixedNow);
  // An interval of 90.5 s shows as 0 h 1 min 30 s 500 ms. With limit 0, c.endless stays visible
  // until an iteration count is typed.
  int result = RunDialog(dialog, {-1, 90.5, 0}, [](TTimeDialog* d) {
    const TTimeDialogControls& c = d->Controls();
    EXPECT_TRUE(c.repeat->isChecked());
    EXPECT_EQ(Texts(c.repeatEdits), (QStringList{"0", "1", "30", "500"}));
    for (TSpinEdit* edit : c.repeatEdits) EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(c.endless->isVisibleTo(d));
    Type(c.iterations, "3");
    EXPECT_FALSE(c.endless->isVisibleTo(d));
    // "Do not repeat" and back: the fields follow.
    QTest::mouseClick(c.noRepeat, Qt::LeftButton);
    EXPECT_FALSE(c.iterations->isEnabled());
    QTest::mouseClick(c.repeat, Qt::LeftButton);
    EXPECT_TRUE(c.repeatEdits[3]->isEnabled());
    QTest::mouseClick(c.ok, Qt::LeftButton);
  });
  ASSERT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.Results(), (TStepTimes{-1, 90.5, 3}));
}

TEST(TimeDialog, EnterInAnyOfTheThirteenFieldsConfirmsAndEscapeCancels) {
  // Thirteen fields: four on the simple page, four start fields, four repeat fields (enabled by
  // the interval of 1) and iterations. The first four need page 0 shown first, since an offset
  // opens the advanced page.
  for (int field = 0; field < 13; ++field) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
      TTimeDialog dialog(FixedNow);
      int result = RunDialog(dialog, {-1, 1, 0}, [field, key](TTimeDialog* d) {
        const TTimeDialogControls& c = d->Controls();
        std::vector<TSpinEdit*> edits(c.simple.begin(), c.simple.end());
        edits.insert(edits.end(), c.start.begin(), c.start.end());
        edits.insert(edits.end(), c.repeatEdits.begin(), c.repeatEdits.end());
        edits.push_back(c.iterations);
        if (field < 4) ShowPage(c.pages, 0);
        edits[static_cast<size_t>(field)]->setFocus();
        QTest::keyClick(edits[static_cast<size_t>(field)], key);
      });
      EXPECT_EQ(result, key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected) << field;
    }
  }
}

// Enter takes the fields as they stand; a click on OK first leaves the field,
// which clamps the typed value to the end, where it turns over.
TEST(TimeDialog, EnterUsesATyped75MinutesAndOkClampsItFirst) {
  // By Enter, the unclamped 75 minutes reach the result: 75 × 60 = 4500 s, giving an offset of
  // -4500.
  TTimeDialog byEnter(FixedNow);
  ASSERT_EQ(RunDialog(byEnter, {0, 0, 0},
                [](TTimeDialog* d) {
                  Type(d->Controls().start[1], "75");
                  EXPECT_EQ(Text(d->Controls().start[1]), "75");
                  QTest::keyClick(d->Controls().start[1], Qt::Key_Return);
                }),
            QDialog::Accepted);
  EXPECT_EQ(byEnter.Results().start, -4500);

  TTimeDialog byClick(FixedNow);
  ASSERT_EQ(RunDialog(byClick, {0, 0, 0},
                [](TTimeDialog* d) {
                  Type(d->Controls().start[1], "75");
                  QTest::mouseClick(d->Controls().ok, Qt::LeftButton);
                }),
            QDialog::Accepted);
  // The OK click clamps the minutes first, and here the offset stays at 0.
  EXPECT_EQ(byClick.Results().start, 0);
}

TEST(TimeDialog, NowSetsTodayAndTheCurrentTime) {
  TTimeDialog dialog(FixedNow);
  // "Now" is enabled only with Exact start and the day box checked. It fills in the day and
  // 18:00:01.500 from FixedNow, so the result is FixedNow within double rounding.
  int result = RunDialog(dialog, {-1, 0, 0}, [](TTimeDialog* d) {
    const TTimeDialogControls& c = d->Controls();
    QTest::mouseClick(c.exactStart, Qt::LeftButton);
    QTest::mouseClick(c.useDay, Qt::LeftButton);
    ASSERT_TRUE(c.now->isEnabled());
    QTest::mouseClick(c.now, Qt::LeftButton);
    EXPECT_EQ(c.day->date(), DateOfDay(kToday));
    EXPECT_EQ(Texts(c.start), (QStringList{"18", "0", "1", "500"}));
    QTest::mouseClick(c.ok, Qt::LeftButton);
  });
  ASSERT_EQ(result, QDialog::Accepted);
  EXPECT_DOUBLE_EQ(dialog.Results().start, FixedNow());
}

using TimeDialogFromTheWindow = MainWindowTest;

// A double click on a row switches its register once, then opens the dialog
// for that row; the function keys are off while it is open.
TEST_F(TimeDialogFromTheWindow, ADoubleClickOnARowEditsItsTimesAndTheStepsAreSortedAgain) {
  Home("default.rtp", StepLine(1, 0x00FF0000) + StepLine(2, 0x00FF0000));
  Open();
  // Row 1 of the start column, mapped into the main window because the double click is sent to its
  // window handle.
  QRect cell = c().grid->visualRect(window->GridModel().index(1, 1));
  QPoint at = c().grid->viewport()->mapTo(window.get(), cell.center());
  bool keysOffInside = false;
  // While the dialog is open the station's keys are off, so F9 must leave the data register at 0.
  WhenModal<TTimeDialog>([&](TTimeDialog* d) {
    keysOffInside = s().KeysOff();
    EXPECT_EQ(d->Model().Results().start, -2);  // the row's step is loaded
    QTest::keyClick(d, Qt::Key_F9);             // would switch every data line
    Type(d->Controls().start[2], "0");
    QTest::keyClick(d->Controls().start[2], Qt::Key_Return);
  });
  QTest::mouseDClick(Handle(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(keysOffInside);
  EXPECT_FALSE(s().KeysOff());
  EXPECT_EQ(Register(kData), 0x00);
  ASSERT_EQ(s().Program().Count(), 2);
  EXPECT_EQ(s().Program().Step(0).StartTime, 0);  // re-timed, sorted first
  EXPECT_EQ(s().Program().Step(0).Target, 1);     // the click of the double click
  EXPECT_EQ(s().Program().Step(1).StartTime, -1);
}

TEST_F(TimeDialogFromTheWindow, EachEditStartsFromTheDialogsFirstStateAndCancelChangesNothing) {
  // A single step with an interval of 2.5, so the dialog opens with repetition on.
  Home("default.rtp", StepLine(1, 0x00FF0000, 0, 2.5));
  Open();
  c().grid->SelectRow(0);
  WhenModal<TTimeDialog>([](TTimeDialog* d) {
    EXPECT_EQ(d->Controls().pages->currentIndex(), 1);
    ShowPage(d->Controls().pages, 0);
    Type(d->Controls().simple[2], "9");
    QTest::mouseClick(d->Controls().cancel, Qt::LeftButton);
  });
  // "Edit" opens the dialog for the selected row; Cancel must leave its start and interval as they
  // were.
  QTest::mouseClick(c().edit, Qt::LeftButton);
  EXPECT_EQ(s().Program().Step(0).StartTime, -1);
  EXPECT_EQ(s().Program().Step(0).Interval, 2.5);

  // The second open starts again from the loaded step: the advanced page and the simple seconds
  // back at 1, not the 9 typed before.
  WhenModal<TTimeDialog>([](TTimeDialog* d) {
    EXPECT_EQ(d->Controls().pages->currentIndex(), 1);  // not the page the last edit left
    EXPECT_EQ(Text(d->Controls().simple[2]), "1");
    EXPECT_TRUE(d->Controls().repeat->isChecked());
    QTest::keyClick(d->Controls().start[2], Qt::Key_Escape);
  });
  QTest::mouseClick(c().edit, Qt::LeftButton);
  EXPECT_EQ(s().Program().Step(0).StartTime, -1);
  EXPECT_EQ(s().Program().Step(0).Target, 0);  // "Edit" switches no register
}

}  // namespace
}  // namespace tarvok::ui
