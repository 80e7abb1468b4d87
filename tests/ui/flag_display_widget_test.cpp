/*
 * Tests the widget that shows and edits a TFlagDisplay word as a row of flag cells. Make builds
 * the model first, hooks OnChange to record each reported state, then places the widget and a
 * neighbour in a shown window. Clicks are sent to the window handle, not the widget, so the press,
 * Qt's implicit grab and the release decide which flag changes. The tests check sizing from the
 * images, the two-valued toggle, the three-valued cycle, press-versus-release targets, double
 * clicks, painting and refresh.
 */
#include "ui/flag_display_widget.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <memory>
#include <vector>

namespace tarvok::ui {
namespace {

// A flag display in a window beside another widget, clicked through the
// window system's path (press, implicit grab, release), as a user's mouse is.
class FlagDisplayWidgetTest : public ::testing::Test {
 protected:
  // OnChange is set before the widget exists so that no change goes unrecorded. The window must be
  // exposed before any click, because Handle() is null until it is shown.
  void Make(bool triState, uint32_t state, TFlagImages images) {
    display = std::make_unique<TFlagDisplay>(triState, state);
    display->OnChange = [this] { changes.push_back(display->State()); };
    window = std::make_unique<QWidget>();
    window->resize(320, 60);
    widget = new TFlagDisplayWidget(*display, std::move(images), window.get());
    widget->move(10, 10);
    neighbour = new QWidget(window.get());
    neighbour->setGeometry(220, 10, 60, 40);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  QWindow* Handle() const { return window->windowHandle(); }
  // The centre of cell `index` in window coordinates. With 20-pixel cells, index 2 is (50, 10) in
  // the widget and (60, 20) in the window, since the widget sits at (10, 10).
  QPoint FlagPoint(int index) const {
    int cell = widget->CellSize();
    return widget->mapTo(window.get(), QPoint(index * cell + cell / 2, cell / 2));
  }
  QPoint NeighbourPoint() const { return neighbour->geometry().center(); }
  // Sent to the QWindow so the event passes through the same press-and-grab routing a real mouse
  // uses.
  void Click(int index) { QTest::mouseClick(Handle(), Qt::LeftButton, {}, FlagPoint(index)); }

  std::unique_ptr<TFlagDisplay> display;
  std::unique_ptr<QWidget> window;
  TFlagDisplayWidget* widget = nullptr;
  QWidget* neighbour = nullptr;
  std::vector<uint32_t> changes;  // State as OnChange saw it, one entry per call
};

TEST_F(FlagDisplayWidgetTest, TakesTheSizeOfItsPictures) {
  Make(false, 0, OutputFlagImages());
  // Eight output pictures make a 160-by-20 row; the step pictures make 128 by 16.
  EXPECT_EQ(widget->size(), QSize(160, 20));
  widget->SetImages(StepFlagImages());
  EXPECT_EQ(widget->size(), QSize(128, 16));
}

TEST_F(FlagDisplayWidgetTest, ClickOnATwoValuedFlagSwitchesItAndReportsOnce) {
  Make(false, 0, OutputFlagImages());
  Click(2);
  EXPECT_EQ(display->State(), 4u);
  EXPECT_EQ(changes, std::vector<uint32_t>{4u});  // reported after the change
  Click(2);
  EXPECT_EQ(display->State(), 0u);
  Click(7);
  EXPECT_EQ(display->State(), 0x80u);
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(FlagDisplayWidgetTest, ClicksCycleAThreeValuedFlagOffOnKeep) {
  Make(true, 0x00FF0000u, StepFlagImages());
  Click(0);
  // In three-valued mode, flag i's value is bit i plus twice bit i+16. Keep (0x00FF0000) clears
  // bit 16 to give off, then sets bit 0 to give on.
  EXPECT_EQ(display->State(), 0x00FE0000u);
  Click(0);
  EXPECT_EQ(display->State(), 0x00FE0001u);
  Click(0);
  EXPECT_EQ(display->State(), 0x00FF0000u);
  EXPECT_EQ(changes, (std::vector<uint32_t>{0x00FE0000u, 0x00FE0001u, 0x00FF0000u}));
}

TEST_F(FlagDisplayWidgetTest, AFlagWithBothBitsSetGoesOffOnOneClick) {
  Make(true, 0x00FF0001u | 0xAB00AB00u, StepFlagImages());  // flag 0 is 3; bits 8-15, 24-31 carried
  Click(0);
  // Only flag 0's two bits change; the carried bits survive untouched.
  EXPECT_EQ(display->State(), 0x00FE0000u | 0xAB00AB00u);
}

TEST_F(FlagDisplayWidgetTest, TheFlagUnderThePressChangesWhereverTheReleaseIs) {
  Make(false, 0, OutputFlagImages());
  QTest::mousePress(Handle(), Qt::LeftButton, {}, FlagPoint(1));
  EXPECT_TRUE(changes.empty());  // nothing happens until the release
  QTest::mouseRelease(Handle(), Qt::LeftButton, {}, NeighbourPoint());
  // The press chose flag 1, so bit 1 is set even though the release landed on the neighbour.
  EXPECT_EQ(display->State(), 0x02u);
  QTest::mousePress(Handle(), Qt::LeftButton, {}, FlagPoint(3));
  QTest::mouseRelease(Handle(), Qt::LeftButton, {}, FlagPoint(6));
  EXPECT_EQ(display->State(), 0x0Au);
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(FlagDisplayWidgetTest, OtherButtonsAndStrayReleasesChangeNothing) {
  Make(false, 0, OutputFlagImages());
  QTest::mouseClick(Handle(), Qt::RightButton, {}, FlagPoint(1));
  QTest::mouseClick(Handle(), Qt::MiddleButton, {}, FlagPoint(1));
  // A press elsewhere released over the display is not a click on it.
  QTest::mousePress(Handle(), Qt::LeftButton, {}, NeighbourPoint());
  QTest::mouseRelease(Handle(), Qt::LeftButton, {}, FlagPoint(1));
  EXPECT_EQ(display->State(), 0u);
  EXPECT_TRUE(changes.empty());
}

TEST_F(FlagDisplayWidgetTest, ADoubleClickAdvancesTheFlagTwice) {
  Make(true, 0x00FF0000u, StepFlagImages());
  QTest::mouseDClick(Handle(), Qt::LeftButton, {}, FlagPoint(3));
  EXPECT_EQ(display->State(), 0x00F70008u);  // keep -> off -> on
  EXPECT_EQ(changes, (std::vector<uint32_t>{0x00F70000u, 0x00F70008u}));
}

TEST_F(FlagDisplayWidgetTest, ADoubleClickOnATwoValuedFlagReportsBothChanges) {
  Make(false, 0, OutputFlagImages());
  QTest::mouseDClick(Handle(), Qt::LeftButton, {}, FlagPoint(5));
  EXPECT_EQ(display->State(), 0u);
  // Each half of the double click toggles flag 5, so it ends at 0 with two reports.
  EXPECT_EQ(changes, (std::vector<uint32_t>{0x20u, 0u}));
}

// Every cell shows the picture of its flag's value over the background; a
// value-3 flag shows the background alone.
TEST_F(FlagDisplayWidgetTest, PaintsThePictureOfEachFlagValue) {
  Make(true, 0x00050003u, StepFlagImages());  // flags: 3, 1, 2, 0, 0, 0, 0, 0
  TFlagImages images = StepFlagImages();
  // Converted to RGB32 so that it compares equal with the cells built below.
  QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // -1 marks the value-3 cell, whose expected image is the background alone.
  const int expected[] = {-1, 1, 2, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    QImage cell(16, 16, QImage::Format_RGB32);
    cell.fill(widget->palette().window().color());
    if (expected[i] >= 0) {
      QPainter painter(&cell);
      painter.drawPixmap(0, 0, images.pictures[static_cast<size_t>(expected[i])]);
    }
    EXPECT_EQ(shown.copy(i * 16, 0, 16, 16), cell) << "flag " << i;
  }
  EXPECT_NE(images.pictures[0].toImage(), images.pictures[1].toImage());
  EXPECT_NE(images.pictures[1].toImage(), images.pictures[2].toImage());
}

// The 100 ms refresh repaints a display only when its word changed.
TEST_F(FlagDisplayWidgetTest, RefreshRepaintsOnlyAChangedWord) {
  Make(false, 0, OutputFlagImages());
  // Pending paints from showing the window are drained first so that the counter sees only
  // refresh-driven paints.
  QCoreApplication::processEvents();
  int paints = 0;
  struct Counter : QObject {
    int* count;
    explicit Counter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++*count;
      return false;
    }
  } counter(&paints);
  widget->installEventFilter(&counter);
  for (int i = 0; i < 3; ++i) {
    widget->Refresh();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(paints, 0);
  display->SetState(0x81);  // as a fired step does, from any thread
  widget->Refresh();
  QCoreApplication::processEvents();
  // One paint for the changed word; the second Refresh finds the word unchanged and paints
  // nothing.
  EXPECT_EQ(paints, 1);
  widget->Refresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(paints, 1);
  widget->removeEventFilter(&counter);
}

}  // namespace
}  // namespace tarvok::ui
