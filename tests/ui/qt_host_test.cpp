// The window's host: hand-overs from other threads, message boxes, the poll
// timer, and the small conversions at the window's edge.

#include "ui/qt_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "station/station.h"
#include "ui/key_hook.h"
#include "ui/pictograms.h"
#include "ui/text.h"

namespace tarvok::ui {
namespace {

// Stands in for the window and records every call the host makes on it: captions and log lines in
// the order they came, views and closes as counts.
struct RecordingFace : IHostWindow {
  void ShowCaption(const QString& caption) override { captions.push_back(caption); }
  void ShowLogLine(const QString& text) override { logLines.push_back(text); }
  void ShowView() override { ++views; }
  void CloseWindow() override { ++closes; }
  std::vector<QString> captions, logLines;
  int views = 0, closes = 0;
};

// The host is declared last, so it is built after the widget and face it refers to and is
// destroyed before them.
class QtHostTest : public ::testing::Test {
 protected:
  QWidget window;
  RecordingFace face;
  TQtHost host{window, face};
};

TEST_F(QtHostTest, HandOversFromAnotherThreadRunOnTheGuiThreadInOrder) {
  std::vector<int> ran;
  std::atomic<bool> offGuiThread{false};
  // A plain std::thread, not a Qt thread, posts 100 closures; each copies its own i, and all of
  // them write to the same vector.
  std::thread timerThread([&] {
    for (int i = 0; i < 100; ++i) {
      host.Post([&, i] {
        if (QThread::currentThread() != qApp->thread()) offGuiThread = true;
        ran.push_back(i);
      });
    }
  });
  timerThread.join();  // every post returned without the GUI thread running
  // The event loop has not turned since the posts, so none of them has run yet.
  EXPECT_TRUE(ran.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 100; }, 5000));
  EXPECT_FALSE(offGuiThread);
  // The closures run in the order they were posted.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<size_t>(i)], i);
}

TEST_F(QtHostTest, WhatIsHandedOverAfterTheStationWentIsDropped) {
  int ran = 0;
  host.Post([&] { ++ran; });
  // DropPosted discards the closure already queued, and the host then drops the closure posted
  // after it as well.
  host.DropPosted();
  host.Post([&] { ++ran; });
  QTest::qWait(50);
  EXPECT_EQ(ran, 0);

  // Queued on a host that goes before the loop runs: dropped with it.
  int late = 0;
  {
    RecordingFace otherFace;
    // This host is destroyed at the end of the block, before qWait lets the loop run, so the
    // closure it queued never runs.
    TQtHost other(window, otherFace);
    other.Post([&] { ++late; });
  }
  QTest::qWait(50);
  EXPECT_EQ(late, 0);
}

TEST_F(QtHostTest, MessagesAreModalBoxesWithTheCoreTextsConverted) {
  QString title, text;
  bool modal = false;
  // ShowMessage blocks in the box's own loop; this zero-delay timer fires inside that loop, reads
  // the box and accepts it so that ShowMessage can return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    modal = box->isModal();
    title = box->windowTitle();
    text = box->text();
    box->accept();
  });
  // "Ошибка" and "Порт занят" in Windows-1251.
  host.ShowMessage("\xCE\xF8\xE8\xE1\xEA\xE0", "\xCF\xEE\xF0\xF2 \xE7\xE0\xED\xFF\xF2");
  EXPECT_TRUE(modal);
  EXPECT_EQ(title, QString::fromUtf8("Ошибка"));
  EXPECT_EQ(text, QString::fromUtf8("Порт занят"));
}

TEST_F(QtHostTest, CaptionLogRepaintAndCloseGoToTheWindow) {
  // The caption goes through the code-page conversion before it reaches the face; the ASCII log
  // line arrives unchanged.
  host.CaptionChanged("Tarvok - \xB9 1");  // the sign No in Windows-1251
  host.LogLineChanged("Send: ATE0");
  host.Repaint();
  host.Close();
  EXPECT_EQ(face.captions, std::vector<QString>{QString::fromUtf8("Tarvok - № 1")});
  EXPECT_EQ(face.logLines, std::vector<QString>{"Send: ATE0"});
  EXPECT_EQ(face.views, 1);
  EXPECT_EQ(face.closes, 1);
}

TEST_F(QtHostTest, ThePollTimerFollowsTheIntervalEachTickReturns) {
  std::vector<int> intervals = {40, 20, 0};
  size_t ticks = 0;
  // Each tick returns the next interval: 40, then 20, then 0. min() keeps the index on the last
  // entry if a tick ever came after that.
  host.SetPollTick([&] { return intervals[std::min(ticks++, intervals.size() - 1)]; });
  // Before any interval is set, the timer is idle.
  EXPECT_EQ(host.PollInterval(), 0);
  host.SetPollInterval(500);  // the modem's Start
  EXPECT_EQ(host.PollInterval(), 500);
  host.SetPollInterval(10);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 3; }, 5000));
  // The interval a tick returns replaces the current one, and a 0 stops the timer.
  EXPECT_EQ(host.PollInterval(), 0);  // the last tick returned 0: stopped
  QTest::qWait(100);
  // Once stopped, the timer fires no further tick in the next 100 ms.
  EXPECT_EQ(ticks, 3u);
}

TEST(WindowEdge, TextsConvertBothWays) {
  EXPECT_EQ(FromCore("\xCF\xF3\xF1\xEA"), QString::fromUtf8("Пуск"));
  EXPECT_EQ(ToCore(QString::fromUtf8("Пуск")), "\xCF\xF3\xF1\xEA");
  // The euro sign has a single byte in the code page, so it converts to one byte.
  EXPECT_EQ(ToCore(QString::fromUtf8("a€b")), "a\x88" "b");
  // Each character outside the code page becomes one '?'.
  EXPECT_EQ(ToCore(QString::fromUtf8("日本")), "??");  // not in the code page
  // The emoji takes two UTF-16 units in a QString, yet it yields a single '?'.
  EXPECT_EQ(ToCore(QString::fromUtf8("x\U0001F600")), "x?");
}

TEST(WindowEdge, FileFiltersCopyCommandsKeysAndPictograms) {
  // The part before '|' is kept; text with no bar is returned as it is.
  EXPECT_EQ(NameFilter("control program (*.rtp)|*.rtp"), "control program (*.rtp)");
  EXPECT_EQ(NameFilter("no bar"), "no bar");

  // The flag selects the window program, which takes the file alone, or the headless program,
  // which takes the "run" verb and then the file.
  std::vector<std::string> windowCopy = ProgramCopyCommand("/home/Hex51.rtp", true);
  ASSERT_EQ(windowCopy.size(), 2u);
  EXPECT_TRUE(windowCopy[0].ends_with("tarvok")) << windowCopy[0];
  EXPECT_EQ(windowCopy[1], "/home/Hex51.rtp");
  std::vector<std::string> headlessCopy = ProgramCopyCommand("/home/Hex51.rtp", false);
  ASSERT_EQ(headlessCopy.size(), 3u);
  EXPECT_TRUE(headlessCopy[0].ends_with("tarvokctl")) << headlessCopy[0];
  EXPECT_EQ(headlessCopy[1], "run");
  EXPECT_EQ(headlessCopy[2], "/home/Hex51.rtp");

  EXPECT_EQ(StationKeyCode(Qt::Key_F1), kKeyF1);
  EXPECT_EQ(StationKeyCode(Qt::Key_F9), kKeyF9);
  // Only F1 to F9 map to station codes; F10, letters, Escape and the two bare integers all give 0.
  for (int other : {int(Qt::Key_F10), int(Qt::Key_P), int(Qt::Key_X), int(Qt::Key_Escape), 112, 120}) {
    EXPECT_EQ(StationKeyCode(other), 0) << other;
  }

  // Each of the 14 letters maps to its own distinct symbol.
  QString shown = PictogramText("MQERTIPASDFGHJ");
  ASSERT_EQ(shown.size(), 14);
  for (QChar c : shown) {
    EXPECT_GT(c.unicode(), 0x2000) << "each letter is a symbol";
    EXPECT_EQ(shown.count(c), 1) << "and each a different one";
  }
  // Turned one place, the same symbols follow each other one place on.
  EXPECT_EQ(PictogramText("QERTIPASDFGHJM"), shown.mid(1) + shown.left(1));
}

}  // namespace
}  // namespace tarvok::ui
