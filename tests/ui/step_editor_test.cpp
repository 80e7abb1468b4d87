// The group "State of step's" of the main window, used as a user does: keys
// into the time fields, clicks on the boxes and buttons; the steps it makes
// are read from the station, the outputs from the simulated port.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "ui/flag_display_widget.h"
#include "ui/spin_edit.h"
#include "ui/step_grid.h"
#include "ui/step_grid_model.h"

namespace tarvok::ui {
namespace {

// Runs the main-window fixture and drives the step editor the way a user would.
class StepEditorTest : public MainWindowTest {
 protected:
  // The window has to be active before the key clicks reach the focused field.
  void OpenActive() {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  TSpinEdit* Field(TStepEditor::Field field) { return c().editorFields[field]; }
  QCheckBox* Box(TStepEditor::Field field) { return c().autoChange[field]; }
  // Replaces the field's text by typing, as a user who selected it all.
  void Type(TStepEditor::Field field, const QString& text) {
    TSpinEdit* edit = Field(field);
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(edit, text);
    }
  }
  // Reads the field's raw text rather than its value, so an empty or not yet corrected entry shows
  // as typed.
  QString Shown(TStepEditor::Field field) { return Field(field)->findChild<QLineEdit*>()->text(); }
  void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Collects the start times in program order, which is also the order of the grid's rows.
  std::vector<double> Starts() {
    std::vector<double> starts;
    for (int32_t i = 0; i < s().Program().Count(); ++i) starts.push_back(s().Program().Step(i).StartTime);
    return starts;
  }
};

TEST_F(StepEditorTest, TheGroupHoldsItsControlsWhereTheDesignPlacesThem) {
  Open();
  auto* group = qobject_cast<QGroupBox*>(c().add->parentWidget());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "State of step's");
  EXPECT_EQ(Placed(group).topLeft(), QPoint(456, 40));
  EXPECT_EQ(Placed(group).width(), 217);
  const QRect fields[] = {{8, 32, 41, 22}, {56, 32, 41, 22}, {104, 32, 41, 22}, {161, 32, 48, 22}};
  const int boxes[] = {8, 56, 104, 160};
  for (int i = 0; i < TStepEditor::kFieldCount; ++i) {
    auto field = static_cast<TStepEditor::Field>(i);
    EXPECT_EQ(Field(field)->geometry(), fields[i]) << i;
    EXPECT_TRUE(Field(field)->font().bold()) << i;
    EXPECT_EQ(Shown(field), "0") << i;
    EXPECT_EQ(Box(field)->text(), "+/-");
    EXPECT_EQ(Box(field)->toolTip(), "Auto change");
    EXPECT_EQ(Box(field)->pos(), QPoint(boxes[i], 56));
    EXPECT_FALSE(Box(field)->isChecked());
  }
  // The flags display is placed through mapTo, because it need not be a direct child of the group.
  EXPECT_EQ(c().editorFlags->mapTo(group, QPoint(0, 0)), QPoint(10, 82));
  EXPECT_EQ(c().editorFlags->size(), QSize(128, 16));
  EXPECT_EQ(c().registerBox->pos(), QPoint(144, 80));
  EXPECT_EQ(c().registerBox->text(), "Data");
  EXPECT_EQ(c().registerBox->toolTip(), "direct Data or Control");
  EXPECT_EQ(c().add->text(), "Add");
  EXPECT_EQ(c().add->pos(), QPoint(8, 104));
  EXPECT_EQ(c().edit->text(), "Edit");
  EXPECT_EQ(c().edit->pos(), QPoint(48, 104));
  EXPECT_EQ(c().remove->text(), "Delete");
  EXPECT_EQ(c().remove->pos(), QPoint(88, 104));
  EXPECT_EQ(c().editorStep->text(), "Step");
  EXPECT_TRUE(c().editorStep->isFlat());
  EXPECT_EQ(c().allOnOff->toolTip(), "All On/Off");
  EXPECT_EQ(c().allOnOff->pos(), QPoint(194, 109));
  // A fresh editor pattern keeps every line.
  EXPECT_EQ(s().EditDisplay().State(), 0x00FF0000u);
}

TEST_F(StepEditorTest, AddMakesAStepFromTheTypedFieldsThePatternAndTheRegisterBox) {
  OpenActive();
  Type(TStepEditor::kSeconds, "5");
  QTest::mouseClick(c().editorFlags, Qt::LeftButton, {}, QPoint(8, 8));  // line 1: keep -> off
  Click(c().add);
  ASSERT_EQ(s().Program().Count(), 1);
  // Start times are stored negated: 5 s becomes -5.
  EXPECT_EQ(s().Program().Step(0).StartTime, -5);
  EXPECT_EQ(s().Program().Step(0).Target, 0);  // "D >"
  EXPECT_EQ(s().Program().Step(0).Pattern, 0x00FE0000u);
  EXPECT_EQ(window->GridModel().rowCount(), 1);

  Click(c().registerBox);
  Type(TStepEditor::kHours, "1");
  Type(TStepEditor::kMinutes, "2");
  Type(TStepEditor::kSeconds, "3");
  Type(TStepEditor::kMilliseconds, "250");
  Click(c().add);
  // 1 h 2 min 3 s 250 ms is 3600 + 120 + 3 + 0.25 = 3723.25 s, stored as -3723.25.
  EXPECT_EQ(Starts(), (std::vector<double>{-5, -3723.25}));
  EXPECT_EQ(s().Program().Step(1).Target, 1);  // "C >"
  // The step just added becomes the selected row.
  EXPECT_EQ(c().grid->SelectedRow(), 1);
}

TEST_F(StepEditorTest, ThreeAddsWithTheSecondsBoxAt58AreSortedWithoutCarry) {
  OpenActive();
  Type(TStepEditor::kSeconds, "58");
  Click(Box(TStepEditor::kSeconds));
  for (int i = 0; i < 3; ++i) Click(c().add);
  // The box advances the seconds before each Add: 58 to 59 adds -59, 59 turns over to 0 and adds
  // 0, and 0 to 1 adds -1. The minutes stay at 0, and the steps are sorted 0, -1, -59.
  EXPECT_EQ(Starts(), (std::vector<double>{0, -1, -59}));
  EXPECT_EQ(Shown(TStepEditor::kSeconds), "1");
  EXPECT_EQ(Shown(TStepEditor::kMinutes), "0");
  EXPECT_EQ(window->GridModel().rowCount(), 3);
  EXPECT_EQ(c().grid->SelectedRow(), 2);  // the last row, whichever step is there
}

TEST_F(StepEditorTest, TheMillisecondsBoxAt950AddsAtZero) {
  OpenActive();
  Type(TStepEditor::kMilliseconds, "950");
  Click(Box(TStepEditor::kMilliseconds));
  Click(c().add);
  // The box steps by 50: 950 + 50 turns over to 0 before the add.
  EXPECT_EQ(Starts(), (std::vector<double>{0}));
  EXPECT_EQ(Shown(TStepEditor::kMilliseconds), "0");
}

TEST_F(StepEditorTest, TypedValuesTurnOverAtOnceAndAnEmptyFieldIsZeroWhenLeft) {
  OpenActive();
  Type(TStepEditor::kMinutes, "75");
  // Typing 75 goes over 59, so the field turns over to 0 at once.
  EXPECT_EQ(Shown(TStepEditor::kMinutes), "0");
  Type(TStepEditor::kMinutes, "5");
  QTest::keyClick(Field(TStepEditor::kMinutes), Qt::Key_Home);
  QTest::keyClick(Field(TStepEditor::kMinutes), Qt::Key_Minus);
  // Typing a minus before 5 goes below zero, and the field turns over to its top, 59.
  EXPECT_EQ(Shown(TStepEditor::kMinutes), "59");
  // The arrows step by 50 in the milliseconds, and turn over.
  Type(TStepEditor::kMilliseconds, "950");
  QTest::keyClick(Field(TStepEditor::kMilliseconds), Qt::Key_Up);
  EXPECT_EQ(Shown(TStepEditor::kMilliseconds), "0");
  QTest::keyClick(Field(TStepEditor::kMilliseconds), Qt::Key_Down);
  EXPECT_EQ(Shown(TStepEditor::kMilliseconds), "999");
  // Letters are not taken; five characters at most in the hours.
  Type(TStepEditor::kHours, "1x2345678");
  EXPECT_EQ(Shown(TStepEditor::kHours), "12345");
  Type(TStepEditor::kSeconds, "");
  EXPECT_EQ(Shown(TStepEditor::kSeconds), "");
  Click(c().add);  // leaving the fields: hours clamped, seconds 0
  EXPECT_EQ(Shown(TStepEditor::kSeconds), "0");
  // 12345 h is clamped to 8760 only when the field is left; the minutes stay at 59 and the
  // milliseconds at 999 from the earlier steps.
  EXPECT_EQ(Shown(TStepEditor::kHours), "8760");
  // 8760 × 3600 + 59 × 60 + 0 + 0.999 s, stored negated.
  EXPECT_EQ(Starts(), (std::vector<double>{-(8760 * 3600.0 + 59 * 60 + 0.999)}));
}

TEST_F(StepEditorTest, EnterInTheSecondsAddsWithoutTheAutoChange) {
  OpenActive();
  Click(Box(TStepEditor::kSeconds));
  Type(TStepEditor::kSeconds, "30");
  QTest::keyClick(Field(TStepEditor::kSeconds), Qt::Key_Return);
  EXPECT_EQ(Starts(), (std::vector<double>{-30}));
  // Enter adds with the seconds as typed, and the box does not advance them.
  EXPECT_EQ(Shown(TStepEditor::kSeconds), "30");
  // Enter in another field adds nothing.
  QTest::keyClick(Field(TStepEditor::kMinutes), Qt::Key_Return);
  EXPECT_EQ(s().Program().Count(), 1);
}

TEST_F(StepEditorTest, DeleteRemovesTheSelectedStepAndTheBoxesCountBackEvenOnAnEmptyProgram) {
  Home("default.rtp", StepLine(1, 0x00FF0000) + StepLine(2, 0x00FF0000) + StepLine(3, 0x00FF0000));
  OpenActive();
  c().grid->SelectRow(1);
  Click(c().remove);
  // Row 1 held the step at -2, so the steps at -1 and -3 remain.
  EXPECT_EQ(Starts(), (std::vector<double>{-1, -3}));
  EXPECT_EQ(window->GridModel().rowCount(), 2);

  // With the milliseconds box checked, each Delete steps the field back, whether or not a step is
  // removed.
  Click(Box(TStepEditor::kMilliseconds));
  c().grid->SelectRow(0);
  Click(c().remove);
  Click(c().remove);
  EXPECT_EQ(s().Program().Count(), 0);
  EXPECT_EQ(window->GridModel().rowCount(), 1);  // one blank row stays
  EXPECT_EQ(Shown(TStepEditor::kMilliseconds), "899");  // 0 - 100 turned to 999, then 899
  Click(c().remove);                                     // nothing to delete: only the count back
  EXPECT_EQ(Shown(TStepEditor::kMilliseconds), "799");
}

TEST_F(StepEditorTest, AllOnOffSwitchesTheRegisterTheBoxChooses) {
  Home("default.rtp", "MsKf0#| 0\r\n");
  Open();
  // Each click flips every line of the chosen register: first all on, then all off.
  Click(c().allOnOff);
  EXPECT_EQ(Register(kData), 0xFF);
  Click(c().allOnOff);
  EXPECT_EQ(Register(kData), 0x00);
  Click(c().registerBox);
  Click(c().allOnOff);
  // With the box switched to Control, the data register stays as it was.
  EXPECT_EQ(Register(kControl), 0xFF);
  EXPECT_EQ(Register(kData), 0x00);
  Click(c().allOnOff);
  EXPECT_EQ(Register(kControl), 0x00);
}

TEST_F(StepEditorTest, TheRegisterBoxSaysDataUntilTheFirstClickOfABoxSharingItsHandler) {
  Open();
  EXPECT_EQ(c().registerBox->text(), "Data");
  // A click on another box that shares this handler turns the word "Data" into the register label.
  Click(c().onEdge);
  EXPECT_EQ(c().registerBox->text(), "Data1-8 ");
  Click(c().registerBox);
  EXPECT_EQ(c().registerBox->text(), "Cntrl 1-4 ");
  Click(Box(TStepEditor::kHours));
  // The hours box shares the handler but does not switch the register; the label stays as it was.
  EXPECT_EQ(c().registerBox->text(), "Cntrl 1-4 ");
  Click(c().registerBox);
  EXPECT_EQ(c().registerBox->text(), "Data1-8 ");

  // A new window shows that a first click on an auto-change box does the relabelling as well.
  window.reset();
  Open();
  Click(Box(TStepEditor::kMinutes));
  EXPECT_EQ(c().registerBox->text(), "Data1-8 ");
}

TEST_F(StepEditorTest, WhileTheProgramRunsItsStepsStayAsTheyAre) {
  Home("default.rtp", StepLine(3600, 0x00FE0001));
  OpenActive();
  Click(c().start);
  ASSERT_TRUE(s().Program().FActive);
  Type(TStepEditor::kSeconds, "5");
  Click(c().add);
  // While the program runs, Add only sets the caption, and no step is added.
  EXPECT_EQ(window->windowTitle(), "Stop the program to change its steps.");
  c().grid->SelectRow(0);
  Click(c().remove);
  // No time dialog either (one that came up would be closed and noted).
  bool dialogShown = false;
  // If Edit opened a modal dialog, its loop would block the click; this timer closes any such
  // dialog after 200 ms and records that it appeared.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      dialogShown = true;
      modal->close();
    }
  });
  guard.start(200);
  Click(c().edit);
  EXPECT_FALSE(dialogShown);
  EXPECT_EQ(Starts(), (std::vector<double>{-3600}));
  Click(c().stop);
  Click(c().add);
  // After Stop, Add works again, and -5 sorts ahead of -3600.
  EXPECT_EQ(Starts(), (std::vector<double>{-5, -3600}));
}

}  // namespace
}  // namespace tarvok::ui
