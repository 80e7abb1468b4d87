/*
 * Checks the step grid at two levels. First, LayoutStepCell is called directly with a fixed cell
 * rectangle and TCellMetrics built from GridFont, and must return the right texts, positions,
 * colours and fill, right-line and flags switches for each of the five columns. Then a fixture
 * shows a real TStepGrid over a TStepGridModel of the harness station's program, wires it to the
 * station with ConnectStepEdits, and drives it with window-system mouse events and key clicks.
 * Steps are appended straight into the program, so the model only shows them after StepsChanged.
 * Flags are read through Pattern: in these expectations, flag i is bit i of the third byte (set
 * means keep) together with bit i of the low byte (set means on).
 */
#include "ui/step_grid.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "station/station.h"
#include "support/station_harness.h"
#include "ui/flag_images.h"
#include "ui/step_grid_delegate.h"
#include "ui/step_grid_model.h"
#include "ui/style.h"

namespace tarvok::ui {
namespace {

// Rectangles as wide as the start and repeat columns (130 and 115, the widths
// GeometryOfRowsAndColumns also expects), placed at the origin so every expected position is
// relative to the cell.
const QRect kStartCell(0, 0, 130, 16);
const QRect kRepeatCell(0, 0, 115, 16);

// The x just past the cell; QRect::right() is one less, so expected positions are measured from
// left plus width.
int Right(const QRect& cell) { return cell.left() + cell.width(); }

// Concatenates the texts in their stored order, so a whole cell can be compared with one string
// however many pieces it was drawn in.
QString Joined(const TCellLayout& layout) {
  QString text;
  for (const TCellText& t : layout.texts) text += t.text;
  return text;
}

// In these tests a negative StartTime is laid out as a "+" offset and a positive one as a time of
// day, with a date when it has a whole-day part.
TrtStep StepStartingAt(double startTime) {
  TrtStep step;
  step.StartTime = startTime;
  return step;
}

// The offset layout: fields read left to right, bold, milliseconds in maroon,
// and each field at the same place in every row whatever its digits.
TEST(StepCellLayout, OffsetsLineUpFieldByField) {
  struct Case {
    double offset;
    const char* shown;
  };
  // Each case sits at a field boundary: 59.5 s still has no minutes, 60 gains minutes, 3600 gains
  // hours, and 3723.25 is 1 h 2 min 3.25 s.
  const Case cases[] = {
      {0, "+00.000"}, {59.5, "+59.500"}, {60, "+01:00.000"}, {3600, "+1:00:00.000"}, {3723.25, "+1:02:03.250"},
  };
  QFont font = GridFont();
  TCellMetrics cells(font);
  QFont bold = font;
  bold.setBold(true);
  QFontMetrics metrics(bold);
  // Expected field starts, worked right to left with the same bold metrics: the milliseconds end 5
  // pixels inside the cell, and each earlier field sits one pixel left of the width of "55" (then
  // "55:") before it, so narrower digits never move a field.
  int millisX = Right(kStartCell) - metrics.horizontalAdvance(".555") - 5;
  int secondsX = millisX - metrics.horizontalAdvance("55") - 1;
  int minutesX = secondsX - metrics.horizontalAdvance("55:") - 1;
  for (const Case& c : cases) {
    // StartTime is the negated offset; row 0, column 1 (the start column), not the current step.
    TCellLayout layout = LayoutStepCell(StepStartingAt(-c.offset), 0, 1, false, kStartCell, cells);
    // Start cells fill their background, draw a right line and show no flags.
    EXPECT_TRUE(layout.fill && layout.rightLine && !layout.flags);
    // Drawn right to left: the texts sorted by x read as the offset.
    std::sort(layout.texts.begin(), layout.texts.end(),
              [](const TCellText& a, const TCellText& b) { return a.at.x() < b.at.x(); });
    EXPECT_EQ(Joined(layout), c.shown) << c.offset;
    // Each text's right edge, measured with the bold advance, may touch but never pass the x of
    // the next text.
    for (size_t i = 0; i + 1 < layout.texts.size(); ++i) {  // no field runs into the next
      EXPECT_LE(layout.texts[i].at.x() + metrics.horizontalAdvance(layout.texts[i].text), layout.texts[i + 1].at.x())
          << c.offset;
    }
    for (const TCellText& t : layout.texts) {
      EXPECT_TRUE(t.bold) << c.offset;
      EXPECT_EQ(t.at.y(), 2);
      // Only the milliseconds begin with ".", so only they must be maroon; the "+" and an hours
      // field such as "1:" match no position branch and are checked just for order, boldness and
      // colour.
      bool millis = t.text.startsWith('.');
      EXPECT_EQ(t.color, millis ? kMaroon : QColor(Qt::black)) << c.offset << " " << t.text.toStdString();
      if (millis) {
        EXPECT_EQ(t.at.x(), millisX);
      } else if (t.text.size() == 2 && !t.text.endsWith(':')) {
        EXPECT_EQ(t.at.x(), secondsX) << c.offset;
      } else if (t.text.size() == 3 && t.text.endsWith(':')) {
        EXPECT_EQ(t.at.x(), minutesX) << c.offset;
      }
    }
    // The "+" keeps three pixels from the leftmost field.
    EXPECT_EQ(layout.texts.front().text, "+");
    EXPECT_EQ(layout.texts.front().at.x() + metrics.horizontalAdvance("+") + 3, layout.texts[1].at.x());
  }
}

TEST(StepCellLayout, RepeatShowsTheIntervalAndALimitOfOneOrMore) {
  QFont font = GridFont();
  TCellMetrics cells(font);
  TrtStep step;
  step.Interval = 1.5;
  step.Limit = 0;
  // Column 2 is the repeat column; a Limit of 0 adds no limit text, so the cell holds only the
  // interval's two fields.
  TCellLayout layout = LayoutStepCell(step, 0, 2, false, kRepeatCell, cells);
  EXPECT_EQ(Joined(layout), ".50001");  // milliseconds placed first, then the seconds
  // Unlike the start column, the repeat column draws no right line.
  EXPECT_TRUE(layout.fill && !layout.rightLine);

  // A Limit of 3 adds a third text, plain and black, at the (3, 2) inset from the cell's top-left.
  step.Limit = 3;
  layout = LayoutStepCell(step, 0, 2, false, kRepeatCell, cells);
  ASSERT_EQ(layout.texts.size(), 3u);
  const TCellText& limit = layout.texts.back();
  EXPECT_EQ(limit.text, "3 R.");
  EXPECT_EQ(limit.at, QPoint(3, 2));
  EXPECT_FALSE(limit.bold);
  EXPECT_EQ(limit.color, QColor(Qt::black));

  // An interval of zero, below zero or NaN leaves the cell without text even with a limit of 5,
  // yet the background is still filled.
  for (double interval : {0.0, -2.0, std::nan("")}) {
    step.Interval = interval;
    step.Limit = 5;
    layout = LayoutStepCell(step, 0, 2, false, kRepeatCell, cells);
    EXPECT_TRUE(layout.texts.empty()) << interval;
    EXPECT_TRUE(layout.fill);
  }
}

TEST(StepCellLayout, ExactStartsShowTimeAtTheRightAndDateAtTheLeftInDarkGreen) {
  QFont font = GridFont();
  TCellMetrics cells(font);
  QFontMetrics metrics(font);
  // 0.5 is half a day past midnight, so it reads 12:00:00; with no whole-day part only the time
  // text appears.
  TCellLayout noon = LayoutStepCell(StepStartingAt(0.5), 0, 1, false, kStartCell, cells);
  ASSERT_EQ(noon.texts.size(), 1u);
  EXPECT_EQ(noon.texts[0].text, "12:00:00");
  // The time's x reserves the width of "12:00:00.555" plus the 5-pixel margin in the regular font,
  // although no milliseconds are drawn.
  EXPECT_EQ(noon.texts[0].at, QPoint(Right(kStartCell) - metrics.horizontalAdvance("12:00:00.555") - 5, 2));
  EXPECT_EQ(noon.texts[0].color, kDarkGreen);
  EXPECT_FALSE(noon.texts[0].bold);

  // A value with a whole-day part adds the date as a second text at the left inset, with the time
  // kept first in texts.
  TCellLayout dated = LayoutStepCell(StepStartingAt(46362.541666667), 0, 1, false, kStartCell, cells);
  ASSERT_EQ(dated.texts.size(), 2u);
  EXPECT_EQ(dated.texts[0].text, "13:00:00");
  EXPECT_EQ(dated.texts[1].text, "2026-12-06");
  EXPECT_EQ(dated.texts[1].at, QPoint(3, 2));
  EXPECT_EQ(dated.texts[1].color, kDarkGreen);
}

// The grid's font must leave the widest date and time apart in the column.
TEST(StepCellLayout, DateAndTimeDoNotOverlap) {
  QFont font = GridFont();
  TCellMetrics cells(font);
  QFontMetrics metrics(font);
  // EncodeDateTime builds the StartTime from calendar fields; the only requirement is that the
  // date's right edge, in the regular font, stays left of the time's x.
  TrtStep step = StepStartingAt(EncodeDateTime({2088, 8, 28, 20, 48, 58}));
  TCellLayout layout = LayoutStepCell(step, 0, 1, false, kStartCell, cells);
  ASSERT_EQ(layout.texts.size(), 2u);
  const TCellText& time = layout.texts[0];
  const TCellText& date = layout.texts[1];
  EXPECT_LT(date.at.x() + metrics.horizontalAdvance(date.text), time.at.x());
}

TEST(StepCellLayout, ValuesWithoutFieldsShowAsPlainNumbers) {
  QFont font = GridFont();
  TCellMetrics cells(font);
  // Values too large for the field layout come back as one plain number: -1e20 keeps its "+" and
  // every integer digit, and 1e9 is shown with nine decimals.
  TCellLayout huge = LayoutStepCell(StepStartingAt(-1e20), 0, 1, false, kStartCell, cells);
  ASSERT_EQ(huge.texts.size(), 1u);
  EXPECT_TRUE(huge.texts[0].text.startsWith("+100000000000000000000.0")) << huge.texts[0].text.toStdString();
  TCellLayout late = LayoutStepCell(StepStartingAt(1e9), 0, 1, false, kStartCell, cells);
  ASSERT_EQ(late.texts.size(), 1u);
  EXPECT_EQ(late.texts[0].text, "1000000000.000000000");
}

TEST(StepCellLayout, NumberRegisterAndPatternColumns) {
  QFont font = GridFont();
  TCellMetrics cells(font);
  TrtStep step;
  // Column 0 shows the one-based step number, so row 4 reads "5", at a (2, 2) inset from this
  // cell's top-left at (0, 64).
  TCellLayout plain = LayoutStepCell(step, 4, 0, false, QRect(0, 64, 20, 16), cells);
  ASSERT_EQ(plain.texts.size(), 1u);
  EXPECT_EQ(plain.texts[0].text, "5");
  EXPECT_EQ(plain.texts[0].at, QPoint(2, 66));
  EXPECT_EQ(plain.texts[0].color, QColor(Qt::black));
  EXPECT_FALSE(plain.texts[0].bold);
  // Passing true for the current step makes the number bold and kCurrentStep-coloured.
  TCellLayout current = LayoutStepCell(step, 4, 0, true, QRect(0, 64, 20, 16), cells);
  EXPECT_EQ(current.texts[0].color, kCurrentStep);
  EXPECT_TRUE(current.texts[0].bold);

  // Only Target 0 shows "D >"; 1, 7 and -1 all show "C >", always at the (3, 2) inset.
  for (auto [target, shown] : {std::pair{0, "D >"}, {1, "C >"}, {7, "C >"}, {-1, "C >"}}) {
    step.Target = target;
    TCellLayout line = LayoutStepCell(step, 0, 3, false, QRect(0, 0, 22, 16), cells);
    EXPECT_EQ(Joined(line), shown) << target;
    EXPECT_EQ(line.texts[0].at, QPoint(3, 2));
  }
  // Column 4 draws flags instead of text and leaves its background unfilled.
  TCellLayout pattern = LayoutStepCell(step, 0, 4, false, QRect(0, 0, 130, 16), cells);
  EXPECT_TRUE(pattern.flags);
  EXPECT_FALSE(pattern.fill);
  EXPECT_TRUE(pattern.texts.empty());
}

// A grid over a program of a few steps, shown in a window and used through
// the window system's mouse and Qt's key delivery.
class StepGridTest : public ::testing::Test {
 protected:
  // program is a reference into the harness station and model is built over it; members initialise
  // in declaration order, so station must stay declared before program and model.
  StepGridTest() : program(station.station->Program()), model(program) {}

  void SetUp() override {
    // The grid is made in SetUp and exposed before any test, so visualRect and the window-system
    // mouse events work on real geometry; the window is a little wider than the five columns.
    grid = std::make_unique<TStepGrid>(model);
    // This wiring is what turns the grid's requests into changes of the program's steps.
    ConnectStepEdits(*grid, model, *station.station);
    grid->resize(TStepGrid::ContentWidth() + 20, 200);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  }

  // AppendStep changes the program directly and StepsChanged makes the model follow. The default
  // pattern leaves every flag on keep, and Target 0 is the "D >" register.
  TrtStep& Add(double startTime, uint32_t pattern = 0x00FF0000u, int32_t target = 0) {
    TrtStep& step = program.AppendStep();
    step.StartTime = startTime;
    step.Pattern = pattern;
    step.Target = target;
    model.StepsChanged();
    return step;
  }
  // Three offset steps a second apart, all flags on keep and Target 0.
  void AddThree() {
    Add(-1);
    Add(-2);
    Add(-3);
  }

  // A point of a cell, in the window's coordinates.
  QPoint CellPoint(int row, int column, QPoint inCell = {-1, -1}) const {
    QRect cell = grid->visualRect(model.index(row, column));
    QPoint at = inCell.x() < 0 ? cell.center() : cell.topLeft() + inCell;
    return grid->viewport()->mapTo(grid.get(), at);
  }
  // Flags are 16-pixel squares across column 4, so flag i is hit at its centre, x = 16·i + 8; flag
  // 7 is at x 120.
  QPoint FlagPoint(int row, int flag) const { return CellPoint(row, 4, QPoint(flag * 16 + 8, 8)); }
  QWindow* Handle() const { return grid->windowHandle(); }
  // Clicks go through the QWindow, so they reach the grid as the window system would deliver them;
  // keys go straight to the widget.
  void Click(QPoint at) { QTest::mouseClick(Handle(), Qt::LeftButton, {}, at); }
  void Key(char key) { QTest::keyClick(grid.get(), key); }

  // Target and Pattern of every step, to see that nothing else changed.
  std::vector<std::pair<int32_t, uint32_t>> Fields() const {
    std::vector<std::pair<int32_t, uint32_t>> fields;
    for (int i = 0; i < program.Count(); ++i) fields.emplace_back(program.Step(i).Target, program.Step(i).Pattern);
    return fields;
  }

  test::StationHarness station;
  TrtProgram& program;
  TStepGridModel model;
  std::unique_ptr<TStepGrid> grid;
};

TEST_F(StepGridTest, GeometryOfRowsAndColumns) {
  AddThree();
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.columnCount(), 5);
  // Number, start, repeat, register and flags columns. Each visual rect is one pixel wider for the
  // grid line, so the total is 417 + 5 = 422 and must equal ContentWidth.
  const int widths[] = {20, 130, 115, 22, 130};
  int left = 0;
  for (int c = 0; c < 5; ++c) {
    QRect cell = grid->visualRect(model.index(1, c));
    EXPECT_EQ(cell.top(), 16);
    EXPECT_EQ(cell.height(), 16);
    EXPECT_EQ(cell.left(), left);
    EXPECT_EQ(cell.width(), widths[c] + 1);  // with the grid's vertical line
    left += cell.width();
  }
  EXPECT_EQ(left, TStepGrid::ContentWidth());
}

TEST_F(StepGridTest, AClickOnARowSelectsItAndSwitchesItsRegister) {
  AddThree();
  program.Step(2).Target = 5;
  QSignalSpy edits(grid.get(), &TStepGrid::editRequested);
  // A click on a cell that is not a flag selects the row and toggles its Target between 0 and 1:
  // row 1 goes to 1 here, then back to 0 from column 3.
  Click(CellPoint(1, 1));
  EXPECT_EQ(grid->SelectedRow(), 1);
  EXPECT_EQ(program.Step(1).Target, 1);
  Click(CellPoint(1, 3));
  EXPECT_EQ(program.Step(1).Target, 0);
  Click(CellPoint(2, 0));
  EXPECT_EQ(program.Step(2).Target, 0);  // anything non-zero becomes 0
  Click(CellPoint(0, 4, QPoint(129, 8)));  // column 4 beside the flags is the row's
  EXPECT_EQ(program.Step(0).Target, 1);
  EXPECT_EQ(grid->SelectedRow(), 0);
  // The click beside the flags left the pattern alone, and no click asked for the editor.
  EXPECT_EQ(program.Step(0).Pattern, 0x00FF0000u);
  EXPECT_EQ(edits.count(), 0);
}

TEST_F(StepGridTest, AClickOnAFlagCyclesItAndLeavesTheSelectionAndRegister) {
  AddThree();
  // Row 1 is selected first, so the test can see that a flag click leaves the selection where it
  // was.
  grid->SelectRow(1);
  // Flag 2 cycles keep, off, on, keep: off clears bit 2 of the third byte (FF to FB), on also sets
  // bit 2 of the low byte (0x04), and keep restores both.
  Click(FlagPoint(2, 2));
  EXPECT_EQ(program.Step(2).Pattern, 0x00FB0000u);  // keep -> off
  Click(FlagPoint(2, 2));
  EXPECT_EQ(program.Step(2).Pattern, 0x00FB0004u);  // -> on
  Click(FlagPoint(2, 2));
  EXPECT_EQ(program.Step(2).Pattern, 0x00FF0000u);  // -> keep
  // Flag 7 is the top bit of the third byte, so keep to off gives 0x007F0000.
  Click(FlagPoint(0, 7));
  EXPECT_EQ(program.Step(0).Pattern, 0x007F0000u);
  EXPECT_EQ(grid->SelectedRow(), 1);
  EXPECT_EQ(program.Step(0).Target, 0);
  EXPECT_EQ(program.Step(2).Target, 0);
}

TEST_F(StepGridTest, TheFlagUnderThePressChangesWhereverTheReleaseIs) {
  AddThree();
  // The press is on row 0's flag 1 and the release on row 2's start cell; the flag under the press
  // changes, as bit 1 cleared in 0x00FD0000 shows.
  QTest::mousePress(Handle(), Qt::LeftButton, {}, FlagPoint(0, 1));
  QTest::mouseRelease(Handle(), Qt::LeftButton, {}, CellPoint(2, 1));
  EXPECT_EQ(program.Step(0).Pattern, 0x00FD0000u);
  EXPECT_EQ(grid->SelectedRow(), 0);
  EXPECT_EQ(program.Step(2).Target, 0);  // the release is no click on that row
  EXPECT_EQ(program.Step(0).Target, 0);
}

TEST_F(StepGridTest, ADoubleClickSwitchesTheRegisterOnceThenAsksForTheEditor) {
  AddThree();
  QSignalSpy edits(grid.get(), &TStepGrid::editRequested);
  QSignalSpy switches(grid.get(), &TStepGrid::registerSwitchRequested);
  // The double click may switch the register only once (Target 0 to 1, one switch request), then
  // emits exactly one editRequested whose first argument is the row, 2.
  QTest::mouseDClick(Handle(), Qt::LeftButton, {}, CellPoint(2, 1));
  EXPECT_EQ(program.Step(2).Target, 1);
  EXPECT_EQ(switches.count(), 1);
  ASSERT_EQ(edits.count(), 1);
  EXPECT_EQ(edits.at(0).at(0).toInt(), 2);
  EXPECT_EQ(grid->SelectedRow(), 2);
}

TEST_F(StepGridTest, ADoubleClickOnAFlagAdvancesItTwice) {
  AddThree();
  QSignalSpy edits(grid.get(), &TStepGrid::editRequested);
  // On a flag, a double click acts as two flag clicks: flag 4 goes to off (third byte FF to EF),
  // then to on (low byte 0x10), and no editor is asked for.
  QTest::mouseDClick(Handle(), Qt::LeftButton, {}, FlagPoint(1, 4));
  EXPECT_EQ(program.Step(1).Pattern, 0x00EF0010u);  // keep -> off -> on
  EXPECT_EQ(program.Step(1).Target, 0);
  EXPECT_EQ(edits.count(), 0);
}

TEST_F(StepGridTest, EnterAndTheDigitKeysActOnTheSelectedStep) {
  AddThree();
  grid->SelectRow(1);
  EXPECT_EQ(program.Step(1).Target, 0);  // selecting is no click
  // Return and Enter each toggle the selected row's register as a click would.
  QTest::keyClick(grid.get(), Qt::Key_Return);
  EXPECT_EQ(program.Step(1).Target, 1);
  QTest::keyClick(grid.get(), Qt::Key_Enter);
  EXPECT_EQ(program.Step(1).Target, 0);

  // Digit keys 1 to 8 cycle flags 0 to 7 of the selected step only: "1" works on bit 0 and "8" on
  // bit 7.
  Key('1');
  EXPECT_EQ(program.Step(1).Pattern, 0x00FE0000u);
  Key('1');
  EXPECT_EQ(program.Step(1).Pattern, 0x00FE0001u);
  Key('1');
  EXPECT_EQ(program.Step(1).Pattern, 0x00FF0000u);
  Key('8');
  EXPECT_EQ(program.Step(1).Pattern, 0x007F0000u);
  EXPECT_EQ(program.Step(0).Pattern, 0x00FF0000u);
  EXPECT_EQ(program.Step(2).Pattern, 0x00FF0000u);
}

TEST_F(StepGridTest, OtherKeysChangeNoStep) {
  AddThree();
  grid->SelectRow(0);
  auto before = Fields();
  // 9 and 0 lie outside the flag digits; the letters, space and "+" have no action either.
  for (char key : {'9', '0', 'a', 'D', ' ', '+'}) Key(key);
  EXPECT_EQ(Fields(), before);
  EXPECT_EQ(grid->SelectedRow(), 0);  // typing is no search either
  QTest::keyClick(grid.get(), Qt::Key_Down);
  EXPECT_EQ(grid->SelectedRow(), 1);
  EXPECT_EQ(Fields(), before);  // nor is moving the selection
}

TEST_F(StepGridTest, AnEmptyProgramShowsOneBlankRowThatIgnoresEverything) {
  // With no steps the model still reports one row, whose StepAt is null. Every input on it must
  // emit nothing, and the station refuses both step calls on index 0.
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.StepAt(0), nullptr);
  QSignalSpy edits(grid.get(), &TStepGrid::editRequested);
  QSignalSpy switches(grid.get(), &TStepGrid::registerSwitchRequested);
  QSignalSpy flags(grid.get(), &TStepGrid::flagToggleRequested);
  Click(CellPoint(0, 1));
  Click(CellPoint(0, 4, QPoint(8, 8)));
  QTest::mouseDClick(Handle(), Qt::LeftButton, {}, CellPoint(0, 2));
  QTest::keyClick(grid.get(), Qt::Key_Return);
  Key('1');
  EXPECT_EQ(edits.count() + switches.count() + flags.count(), 0);
  EXPECT_FALSE(station.station->SwitchStepRegister(0));
  EXPECT_FALSE(station.station->ToggleStepFlag(0, 0));
  EXPECT_EQ(program.Count(), 0);
  // Nothing is painted on it: the row is the bare background.
  QImage shown = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QColor background = grid->viewport()->palette().base().color();
  for (int column = 0; column < 5; ++column) {
    QRect cell = grid->visualRect(model.index(0, column));
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      for (int x = cell.left(); x < cell.right(); ++x) {  // the last column of pixels is the grid's line
        ASSERT_EQ(shown.pixelColor(x, y), background) << x << "," << y;
      }
    }
  }
}

TEST_F(StepGridTest, ClicksBelowTheRowsAndOtherButtonsChangeNothing) {
  AddThree();
  grid->SelectRow(1);
  auto before = Fields();
  // A point 20 pixels below the third row, in viewport coordinates, where no row lies.
  QPoint below = grid->viewport()->mapTo(grid.get(), QPoint(50, 3 * TStepGrid::kRowHeight + 20));
  Click(below);
  QTest::mouseDClick(Handle(), Qt::LeftButton, {}, below);
  QTest::mousePress(Handle(), Qt::LeftButton, {}, below);  // a drag from below into the rows
  QTest::mouseMove(Handle(), CellPoint(2, 1));
  QTest::mouseRelease(Handle(), Qt::LeftButton, {}, CellPoint(2, 1));
  // Right and middle buttons, on a row or on a flag, must do nothing.
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    QTest::mouseClick(Handle(), button, {}, CellPoint(0, 1));
    QTest::mouseClick(Handle(), button, {}, FlagPoint(0, 0));
  }
  EXPECT_EQ(Fields(), before);
  EXPECT_EQ(grid->SelectedRow(), 1);
  // The selection model itself must still hold row 1, not only SelectedRow.
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(1, {}));
}

TEST_F(StepGridTest, TheSelectionSurvivesANewLayoutOfTheSteps) {
  AddThree();
  grid->SelectRow(2);
  // Adding a step makes the model lay out its rows again; the selected index must stay 2.
  Add(-4);
  EXPECT_EQ(grid->SelectedRow(), 2);
  // After Clear the only row is the blank one, so the selection falls back to row 0.
  program.Clear();
  model.StepsChanged();
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(grid->SelectedRow(), 0);
}

// True if any pixel of area, right and bottom edges included, equals colour exactly.
bool HasColour(const QImage& image, const QRect& area, const QColor& colour) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

// What reaches the screen: the mark of the step fired last follows
// FStepIndex, times in dark green, milliseconds in maroon, the selection as
// two lines, and each step's flags.
TEST_F(StepGridTest, PaintsTheCellsAsLaidOut) {
  // Row 0 is an offset with some flags set, row 1 an exact date and time with Target 1, and row 2
  // a plain offset that becomes selected.
  Add(-3723.25, 0x00FE0001u);           // flags: on, off, keep...
  Add(46362.541666667, 0x00FF0000u, 1);  // a date and a time
  Add(-5);
  grid->SelectRow(2);
  // dataChanged is counted to prove that StepIndexChanged repaints only the rows whose mark moves.
  QSignalSpy repaints(&model, &QAbstractItemModel::dataChanged);
  program.FStepIndex = 1;
  model.StepIndexChanged();
  EXPECT_EQ(repaints.count(), 2);  // the old mark's row and the new one

  auto area = [&](int row, int column) { return grid->visualRect(model.index(row, column)); };
  // Looks in the row's number cell for a clearly red pixel, judged by a threshold rather than one
  // exact colour.
  auto strictRed = [&](const QImage& image, int row) {
    QRect cell = area(row, 0);
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) {
        QColor c = image.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
      }
    return false;
  };
  QImage shown = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(strictRed(shown, 1));
  EXPECT_FALSE(strictRed(shown, 0));
  // Only row 1 holds an exact time, so only it shows dark green; row 0 is an offset, so it shows
  // maroon milliseconds and no green.
  EXPECT_TRUE(HasColour(shown, area(1, 1), kDarkGreen));
  EXPECT_TRUE(HasColour(shown, area(0, 1), kMaroon));
  EXPECT_FALSE(HasColour(shown, area(0, 1), kDarkGreen));

  // Selection lines along the top and bottom of each cell of row 2 only.
  QRect selected = area(2, 3);
  EXPECT_EQ(shown.pixelColor(selected.left() + 1, selected.top()), kButtonShadow);
  EXPECT_EQ(shown.pixelColor(selected.left() + 1, selected.bottom()), kButtonShadow);
  QRect unselected = area(0, 3);
  EXPECT_NE(shown.pixelColor(unselected.left() + 1, unselected.top()), kButtonShadow);

  // Row 1's flags are all "keep": every flag cell shows the keep picture.
  TFlagImages images = StepFlagImages();
  QRect flags = area(1, 4);
  // The expected picture is pictures[2], the keep image, drawn over the viewport's base colour the
  // way a cell background lies under it.
  QImage keep(16, 16, QImage::Format_RGB32);
  keep.fill(grid->viewport()->palette().base().color());
  QPainter(&keep).drawPixmap(0, 0, images.pictures[2]);
  for (int i = 0; i < 8; ++i) {
    QImage cell = shown.copy(flags.left() + i * 16, flags.top(), 16, 16);
    EXPECT_EQ(cell, keep) << "flag " << i;
  }

  program.FStepIndex = 0;  // stopped: the first row is marked
  model.StepIndexChanged();
  shown = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(strictRed(shown, 0));
  EXPECT_FALSE(strictRed(shown, 1));
}

}  // namespace
}  // namespace tarvok::ui
