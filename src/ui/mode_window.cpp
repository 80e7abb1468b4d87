/*
 * Sets up the aqua "MODE" strip and keeps its opacity as a whole number out of 255. ApplyOpacity
 * turns that number into Qt's 0.0 to 1.0 window opacity. RaiseOpacity steps it up one refresh tick
 * at a time and SetOpacity sets it outright.
 */
#include "ui/mode_window.h"

#include <QLabel>
#include <algorithm>

#include "ui/style.h"

namespace tarvok::ui {

TModeWindow::TModeWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FLabel(new QLabel(this)) {
  setWindowTitle(QStringLiteral("MODE"));
  setFixedSize(313, 20);
  setToolTip(QStringLiteral("режим автообработки"));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kAqua);
  colours.setColor(QPalette::WindowText, kBlue);
  setPalette(colours);
  setAutoFillBackground(true);

  QFont font;
  font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                    QStringLiteral("DejaVu Serif")});
  font.setPixelSize(19);
  font.setBold(true);
  font.setStrikeOut(true);
  FLabel->setFont(font);
  FLabel->setText(QStringLiteral("AUTO CONTROL"));
  FLabel->setAlignment(Qt::AlignCenter);
  FLabel->setGeometry(16, 0, 156, 22);
  // Applied here so that the starting value of 10 (about 0.04) is in place before the window is
  // first shown.
  ApplyOpacity();
}

void TModeWindow::RaiseOpacity() {
  // Starting from 10, forty ticks reach 250 and the 41st tick lands on 255 through the min.
  if (FOpacity >= 254) return;
  FOpacity = std::min(255, FOpacity + 6);
  ApplyOpacity();
}

void TModeWindow::SetOpacity(int opacity) {
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == FOpacity) return;
  FOpacity = opacity;
  ApplyOpacity();
}

void TModeWindow::ApplyOpacity() { setWindowOpacity(FOpacity / 255.0); }

}  // namespace tarvok::ui
