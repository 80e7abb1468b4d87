/*
 * Checks the mode strip by itself: its fixed size and title-only frame, its aqua fill and blue
 * struck-out label, and the opacity ramp that each RaiseOpacity call advances.
 */
#include "ui/mode_window.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include "ui/style.h"

namespace tarvok::ui {
namespace {

TEST(ModeWindow, IsTheAquaStripWithoutTitleButtons) {
  TModeWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), "MODE");
  EXPECT_EQ(window.size(), QSize(313, 20));
  // Equal least and greatest sizes mean the strip cannot be resized.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());  // a fixed border
  Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window.toolTip(), QString::fromUtf8("режим автообработки"));
  // x = 300 lies past the label's right edge (16 + 156 = 172), so this pixel shows the strip's own
  // fill.
  EXPECT_EQ(window.grab().toImage().pixelColor(300, 10), kAqua);

  QLabel* label = window.Label();
  EXPECT_EQ(label->text(), "AUTO CONTROL");
  EXPECT_EQ(label->geometry(), QRect(16, 0, 156, 22));
  EXPECT_TRUE(label->font().strikeOut());
  EXPECT_TRUE(label->font().bold());
  EXPECT_EQ(label->font().pixelSize(), 19);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), kBlue);
  // The words fit their 156 pixels in the font the machine gives.
  EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), 156);
}

TEST(ModeWindow, RefreshTicksBringItInWithinFourSeconds) {
  TModeWindow window;
  EXPECT_EQ(window.Opacity(), 10);
  EXPECT_NEAR(window.windowOpacity(), 10 / 255.0, 1e-3);
  // Each call adds 6, so 10 + 40 × 6 = 250; a forty-first step of 6 would give 256, and the next
  // check expects it capped at 255.
  for (int tick = 1; tick <= 40; ++tick) window.RaiseOpacity();
  EXPECT_EQ(window.Opacity(), 250);
  window.RaiseOpacity();
  EXPECT_EQ(window.Opacity(), 255);
  EXPECT_NEAR(window.windowOpacity(), 1.0, 1e-3);
  // Once at 255, further ticks leave it there and it never wraps.
  for (int tick = 0; tick < 100; ++tick) window.RaiseOpacity();
  EXPECT_EQ(window.Opacity(), 255);
}

}  // namespace
}  // namespace tarvok::ui
