// "View" -> "Timeline" over a real station on a simulated port: the window
// opens from the menu, shows the program's dry run, follows an edit of a
// step, and marks the present moment while the program runs.

#include "ui/timeline_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "port/backend_sim.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/mode_window.h"
#include "ui/style.h"

namespace tarvok::ui {
namespace {

class TimelineWindowTest : public ::testing::Test {
 protected:
  // Step 1 at +1 s: D1 on, the rest off; step 2 at +60 s: C1 and C3 on.
  TimelineWindowTest() {
    std::filesystem::create_directories(folder.Dir() + "home");
    folder.Write("home/default.rtp",
                 "P00ff#| 378\r\n"
                 "SH00f#| -1.000000000 0.000000000 000001 0 0\r\n"
                 "SH00f#| -60.000000000 0.000000000 000005 0 1\r\n");
    TStationSetup setup;
    setup.exeDir = folder.Dir() + "home/";
    setup.openPort = [dir = folder.Folder("port")] { return OpenPortBackend("sim:" + dir); };
    window = std::make_unique<TMainForm>(std::nullopt, std::move(setup));
    window->SetModeWindow(&mode);
    window->ShowAsStarted();
  }

  // Opens the timeline as the user does, from the menu.
  TTimelineWindow* OpenTimeline() {
    for (QAction* top : window->menuBar()->actions()) {
      if (top->text() != "&View") continue;
      for (QAction* action : top->menu()->actions()) {
        if (action->text() == "&Timeline") action->trigger();
      }
    }
    return window->findChild<TTimelineWindow*>();
  }

  // Pixels of the window's picture near `colour`.
  static int PixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                std::abs(c.blue() - colour.blue()) < 30) {
          ++count;
        }
      }
    }
    return count;
  }

  test::TempDir folder;
  TModeWindow mode;
  std::unique_ptr<TMainForm> window;
};

TEST_F(TimelineWindowTest, ShowsTheProgramAndFollowsAnEditedStep) {
  TTimelineWindow* timeline = OpenTimeline();
  ASSERT_NE(timeline, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(timeline));
  EXPECT_EQ(timeline->windowTitle(), "Timeline");
  EXPECT_EQ(OpenTimeline(), timeline);  // one window, raised again

  const TDryRun& run = timeline->Run();
  ASSERT_EQ(run.firings.size(), 2u);
  EXPECT_EQ(run.firings[0].step, 0);
  EXPECT_EQ(run.firings[0].value, 0x01u);
  EXPECT_TRUE(run.firings[1].control);
  EXPECT_EQ(run.firings[1].value, 0x05u);
  EXPECT_EQ(run.reason, TDryRunEnd::Finished);
  EXPECT_DOUBLE_EQ(SecondsBetween(run.from, run.firings[1].at), 60);
  // D1 goes on one second in, C1 and C3 a minute in.
  const TTimeline& t = timeline->Timeline();
  ASSERT_EQ(t.rows[0].size(), 2u);
  EXPECT_EQ(t.rows[0][1].level, TLevel::High);
  EXPECT_NEAR(t.rows[0][1].x0, t.X(run.firings[0].at), 1e-9);
  EXPECT_EQ(t.rows[10].back().level, TLevel::High);
  EXPECT_FALSE(timeline->NowX());
  QImage picture = timeline->grab().toImage();
  EXPECT_GT(PixelsOf(picture, QColor(0x1b, 0x7a, 0x3d)), 100);  // the data lines
  EXPECT_EQ(PixelsOf(picture, kCurrentStep), 0);                  // no present moment

  // The grid's edit of step 1 (line 2 from off to on) shows at the next look.
  ASSERT_TRUE(window->Station().ToggleStepFlag(0, 1));
  timeline->Refresh();
  ASSERT_EQ(timeline->Run().firings.size(), 2u);
  EXPECT_EQ(timeline->Run().firings[0].value, 0x03u);

  // A shorter span than the program: only the first firing.
  timeline->SpanBox()->setCurrentIndex(timeline->SpanBox()->findText("10 seconds"));
  EXPECT_EQ(timeline->Run().firings.size(), 1u);
  EXPECT_EQ(timeline->Run().reason, TDryRunEnd::Span);
}

TEST_F(TimelineWindowTest, ALoopingProgramShowsThreePassesUnlessASpanIsChosen) {
  TTimelineWindow* timeline = OpenTimeline();
  ASSERT_NE(timeline, nullptr);
  window->Controls().loop->click();  // the "Loop" box, seen at the next look
  timeline->Refresh();
  // A pass lasts a minute (its last step at +60 s): three of them, each
  // firing step 1 a second in and step 2 at its end.
  const TDryRun& run = timeline->Run();
  EXPECT_EQ(run.reason, TDryRunEnd::Span);
  EXPECT_DOUBLE_EQ(SecondsBetween(run.from, run.end), 180);
  std::vector<double> at;
  for (const TFiring& f : run.firings) at.push_back(SecondsBetween(run.from, f.at));
  EXPECT_EQ(at, (std::vector<double>{1, 60, 61, 120, 121}));
  // The edges are sharp and numbered: D1 goes on at step 1, C1 and C3 at
  // step 2, and stay on.
  std::vector<int32_t> marked;
  for (const TStepMark& m : timeline->Timeline().marks) marked.push_back(m.step);
  EXPECT_EQ(marked, (std::vector<int32_t>{0, 1}));
  for (const auto& row : timeline->Timeline().rows) {
    for (const TLevelRun& r : row) EXPECT_NE(r.level, TLevel::Busy);
  }

  // A chosen span wins over the three passes.
  timeline->SpanBox()->setCurrentIndex(timeline->SpanBox()->findText("1 hour"));
  EXPECT_DOUBLE_EQ(SecondsBetween(timeline->Run().from, timeline->Run().end), 3600);
  EXPECT_EQ(timeline->Run().firings.size(), 119u);
}

TEST_F(TimelineWindowTest, MarksThePresentWhileTheProgramRuns) {
  TTimelineWindow* timeline = OpenTimeline();
  ASSERT_NE(timeline, nullptr);
  window->Station().Start();
  timeline->Refresh();
  EXPECT_EQ(timeline->Run().from, window->Station().Program().StartInstant());
  ASSERT_TRUE(timeline->NowX());
  EXPECT_LT(*timeline->NowX(), timeline->Timeline().X(timeline->Run().firings[1].at));
  EXPECT_GT(PixelsOf(timeline->grab().toImage(), kCurrentStep), 20);

  window->Station().Stop();
  timeline->Refresh();
  EXPECT_FALSE(timeline->NowX());
}

}  // namespace
}  // namespace tarvok::ui
