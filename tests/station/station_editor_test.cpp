// The step editor through the station: steps added from the fields with the
// "+/-" boxes, deleted, re-timed by the time dialog; the register box's
// caption; and no change of the steps while the program runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/station_harness.h"

namespace tarvok {
namespace {

using Field = TStepEditor::Field;

class StationEditor : public ::testing::Test {
 protected:
  StationEditor() {
    h.home.Write("default.rtp", "P00ff#| 378\r\n");
    h.station->StartUp(std::nullopt);
  }
  TStation& s() { return *h.station; }
  TStepEditor& editor() { return s().Editor(); }
  void SetFields(int hours, int minutes, int seconds, int milliseconds) {
    editor().fields.Set({hours, minutes, seconds, milliseconds});
  }
  std::vector<double> Starts() {
    std::vector<double> starts;
    for (int32_t i = 0; i < s().Program().Count(); ++i) starts.push_back(s().Program().Step(i).StartTime);
    return starts;
  }
  std::vector<std::string> Fields() {
    std::vector<std::string> texts;
    for (TSpinValue* field : editor().fields.All()) texts.push_back(field->Text());
    return texts;
  }

  test::StationHarness h;
};

TEST_F(StationEditor, AddBuildsAStepFromTheFieldsThePatternAndTheRegisterBox) {
  SetFields(0, 0, 5, 0);
  s().EditDisplay().Click(0);  // line 1: keep -> off
  s().EditDisplay().Click(1);
  s().EditDisplay().Click(1);  // line 2: -> on
  ASSERT_TRUE(s().AdvanceAndAddStep());
  ASSERT_EQ(s().Program().Count(), 1);
  const TrtStep& step = s().Program().Step(0);
  EXPECT_EQ(step.StartTime, -5);
  EXPECT_EQ(step.Target, 0);  // "D >"
  EXPECT_EQ(step.Pattern, 0x00FC0002u);
  EXPECT_EQ(step.Interval, 0);
  EXPECT_EQ(step.Limit, 0);

  SetFields(1, 2, 3, 250);
  s().SetRegisterChoice(true);
  ASSERT_TRUE(s().AdvanceAndAddStep());
  EXPECT_EQ(s().Program().Step(1).StartTime, -3723.25);
  EXPECT_EQ(s().Program().Step(1).Target, 1);  // "C >"
  // Later clicks on the editor's flags leave the added steps alone.
  s().EditDisplay().Click(7);
  EXPECT_EQ(s().Program().Step(0).Pattern, 0x00FC0002u);
  EXPECT_EQ(Fields(), (std::vector<std::string>{"1", "2", "3", "250"}));  // no box: fields kept
}

TEST_F(StationEditor, TheSecondsBoxAdvancesBeforeEachAddWithoutCarryAndTheStepsAreSorted) {
  SetFields(0, 0, 58, 0);
  s().SetAutoChange(TStepEditor::kSeconds, true);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(s().AdvanceAndAddStep());
  EXPECT_EQ(Starts(), (std::vector<double>{-0.0, -1, -59}));  // 0 s, 1 s, 59 s
  EXPECT_EQ(Fields(), (std::vector<std::string>{"0", "0", "1", "0"}));  // no carry into the minutes
}

TEST_F(StationEditor, AutoChangeClampsThenTurnsOverEachFieldOnItsOwn) {
  struct Case {
    Field field;
    int from;
    int direction;
    const char* to;
  };
  const Case cases[] = {
      {TStepEditor::kMinutes, 59, +1, "0"},        {TStepEditor::kMilliseconds, 900, +1, "0"},
      {TStepEditor::kMilliseconds, 950, +1, "0"},  // clamped to 1000, turned to 0
      {TStepEditor::kMilliseconds, 50, -1, "999"},  // clamped to -1, turned to 999
      {TStepEditor::kHours, 8760, +1, "8760"},     {TStepEditor::kHours, 0, -1, "0"},
      {TStepEditor::kSeconds, 0, -1, "59"},        {TStepEditor::kMinutes, 10, -1, "9"},
  };
  for (const Case& c : cases) {
    TStepEditor fresh;
    fresh.FieldValue(c.field).SetValue(c.from);
    fresh.autoChange[static_cast<size_t>(c.field)] = true;
    fresh.AutoChange(c.direction);
    EXPECT_EQ(fresh.FieldValue(c.field).Text(), c.to) << c.field << " from " << c.from;
  }
}

TEST_F(StationEditor, TheMillisecondsBoxAt950AddsAStepAtZeroMilliseconds) {
  SetFields(0, 0, 7, 950);
  s().SetAutoChange(TStepEditor::kMilliseconds, true);
  ASSERT_TRUE(s().AdvanceAndAddStep());
  EXPECT_EQ(s().Program().Step(0).StartTime, -7);
}

TEST_F(StationEditor, EnterInTheSecondsFieldAddsWithoutTheAutoChange) {
  SetFields(0, 1, 30, 0);
  s().SetAutoChange(TStepEditor::kSeconds, true);
  ASSERT_TRUE(s().AddStep());
  EXPECT_EQ(Starts(), (std::vector<double>{-90}));
  EXPECT_EQ(Fields(), (std::vector<std::string>{"0", "1", "30", "0"}));
  // A field that is not a number counts as its minimum.
  editor().fields.hours.SetValue(1);
  editor().fields.minutes.Type("");
  ASSERT_TRUE(s().AddStep());
  EXPECT_EQ(Starts(), (std::vector<double>{-90, -(3600 - 60 + 30)}));
}

TEST_F(StationEditor, DeleteRemovesTheRowsStepAndThenCountsTheBoxesBack) {
  for (int seconds : {1, 2, 3}) {
    SetFields(0, 0, seconds, 0);
    ASSERT_TRUE(s().AddStep());
  }
  SetFields(0, 10, 0, 0);
  s().SetAutoChange(TStepEditor::kMinutes, true);
  EXPECT_TRUE(s().DeleteStep(1));
  EXPECT_EQ(Starts(), (std::vector<double>{-1, -3}));
  EXPECT_EQ(s().Program().Step(1).Number, 1);
  EXPECT_EQ(editor().fields.minutes.Text(), "9");

  // A row without a step: nothing goes, the boxes still count back.
  for (int row : {-1, 2, 100}) EXPECT_FALSE(s().DeleteStep(row)) << row;
  EXPECT_EQ(Starts(), (std::vector<double>{-1, -3}));
  EXPECT_EQ(editor().fields.minutes.Text(), "6");
}

TEST_F(StationEditor, DeleteOnAnEmptyProgramOnlyCountsBack) {
  ASSERT_EQ(s().Program().Count(), 0);
  s().SetAutoChange(TStepEditor::kMilliseconds, true);
  EXPECT_FALSE(s().DeleteStep(0));
  EXPECT_EQ(s().Program().Count(), 0);
  EXPECT_EQ(editor().fields.milliseconds.Text(), "999");  // 0 - 100, clamped to -1, turned
}

TEST_F(StationEditor, TheRegisterBoxSaysDataUntilABoxSharingItsHandlerIsClicked) {
  EXPECT_EQ(editor().registerBoxText, "Data");
  s().SetOnEdge(true);
  EXPECT_TRUE(s().Settings().onEdge);
  EXPECT_EQ(editor().registerBoxText, "Data1-8 ");
  s().SetRegisterChoice(true);
  EXPECT_TRUE(s().Settings().controlRegisterChosen);
  EXPECT_EQ(editor().registerBoxText, "Cntrl 1-4 ");
  s().SetAutoChange(TStepEditor::kHours, true);  // only the register box's caption changes
  EXPECT_EQ(editor().registerBoxText, "Cntrl 1-4 ");
  EXPECT_TRUE(editor().autoChange[TStepEditor::kHours]);
  s().SetRegisterChoice(false);
  EXPECT_EQ(editor().registerBoxText, "Data1-8 ");

  test::StationHarness other;
  other.station->StartUp(std::nullopt);
  other.station->SetAutoChange(TStepEditor::kSeconds, true);
  EXPECT_EQ(other.station->Editor().registerBoxText, "Data1-8 ");
}

TEST_F(StationEditor, TheTimeDialogRetimesTheStepAndTheStepsAreSortedAgain) {
  for (int seconds : {1, 2, 3}) {
    SetFields(0, 0, seconds, 0);
    ASSERT_TRUE(s().AddStep());
  }
  s().Program().Step(0).Pattern = 0x00FE0001;
  auto times = s().BeginStepEdit(0);
  ASSERT_TRUE(times);
  EXPECT_EQ(*times, (TStepTimes{-1, 0, 0}));
  EXPECT_TRUE(s().KeysOff());
  EXPECT_TRUE(s().EndStepEdit(TStepTimes{-10, 2.5, 4}));
  EXPECT_FALSE(s().KeysOff());
  EXPECT_EQ(Starts(), (std::vector<double>{-2, -3, -10}));
  const TrtStep& moved = s().Program().Step(2);
  EXPECT_EQ(moved.Interval, 2.5);
  EXPECT_EQ(moved.Limit, 4);
  EXPECT_EQ(moved.Pattern, 0x00FE0001u);  // pattern and register are not touched
  EXPECT_EQ(moved.Target, 0);

  // Cancel leaves the step as it is.
  ASSERT_TRUE(s().BeginStepEdit(1));
  EXPECT_FALSE(s().EndStepEdit(std::nullopt));
  EXPECT_EQ(Starts(), (std::vector<double>{-2, -3, -10}));
  EXPECT_FALSE(s().KeysOff());

  // No dialog for a row without a step.
  for (int row : {-1, 3}) EXPECT_FALSE(s().BeginStepEdit(row)) << row;
  EXPECT_FALSE(s().KeysOff());
  s().SetInputMode(kInputOff);
  ASSERT_TRUE(s().BeginStepEdit(0));
  s().EndStepEdit(std::nullopt);
  EXPECT_TRUE(s().KeysOff());  // back as the input mode says
}

// The timers go on while the dialog is open; a load in between gives the
// row to another step, which must not take the times.
TEST_F(StationEditor, AStepReplacedWhileTheDialogWasOpenKeepsItsTimes) {
  h.home.Write("other.rtp", "SH00f#| -7 0 FF0000 0 0\r\n");
  SetFields(0, 0, 1, 0);
  ASSERT_TRUE(s().AddStep());
  ASSERT_TRUE(s().BeginStepEdit(0));
  s().LoadProject(h.home.File("other.rtp"));
  EXPECT_FALSE(s().EndStepEdit(TStepTimes{-10, 0, 0}));
  EXPECT_EQ(Starts(), (std::vector<double>{-7}));
  EXPECT_EQ(s().View().caption, "The steps changed while the time dialog was open.");
  EXPECT_FALSE(s().KeysOff());
}

// Adding, deleting and sorting move the step records the timer thread reads:
// none of them happens while the program runs.
TEST_F(StationEditor, StepsAreNotChangedWhileTheProgramRuns) {
  SetFields(0, 0, 1, 0);
  ASSERT_TRUE(s().AddStep());
  SetFields(0, 0, 2, 0);
  ASSERT_TRUE(s().AddStep());
  s().SetAutoChange(TStepEditor::kSeconds, true);
  s().Start();
  ASSERT_TRUE(s().Program().FActive);

  EXPECT_FALSE(s().AdvanceAndAddStep());
  EXPECT_EQ(s().View().caption, "Stop the program to change its steps.");
  EXPECT_FALSE(s().AddStep());
  EXPECT_FALSE(s().DeleteStep(0));
  EXPECT_FALSE(s().BeginStepEdit(0));
  EXPECT_FALSE(s().KeysOff());
  EXPECT_EQ(Starts(), (std::vector<double>{-1, -2}));
  EXPECT_EQ(editor().fields.seconds.Text(), "2");  // refused whole: no auto-change either

  s().Stop();
  EXPECT_TRUE(s().DeleteStep(0));
  EXPECT_EQ(Starts(), (std::vector<double>{-2}));
}

TEST_F(StationEditor, AProgramHoldsAtMostTheLargestCountOfSteps) {
  for (int32_t i = 0; i < kMaxProgramSteps; ++i) s().Program().AppendStep();
  EXPECT_FALSE(s().AddStep());
  EXPECT_EQ(s().Program().Count(), kMaxProgramSteps);
  EXPECT_EQ(s().View().caption, "A program holds at most 20000 steps.");
}

}  // namespace
}  // namespace tarvok
