#include "ui/flag_display_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <utility>

namespace tarvok::ui {

void PaintFlags(QPainter& painter, QPoint origin, const TFlagImages& images, const TFlagDisplay& flags) {
  for (int i = 0; i < TFlagDisplayWidget::kFlagCount; ++i) {
    int value = flags.FlagValue(i);
    if (value > 2 || images.pictures[static_cast<size_t>(value)].isNull()) continue;
    painter.drawPixmap(origin + QPoint(i * images.cellSize, 0), images.pictures[static_cast<size_t>(value)]);
  }
}

TFlagDisplayWidget::TFlagDisplayWidget(TFlagDisplay& display, TFlagImages images, QWidget* parent)
    : QWidget(parent), FDisplay(display), FPaintedState(display.State()) {
  // The paint covers every pixel: no background erase, so the 100 ms
  // refresh never shows a blank frame.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetImages(std::move(images));
}

void TFlagDisplayWidget::SetImages(TFlagImages images) {
  FImages = std::move(images);
  setFixedSize(sizeHint());
  update();
}

QSize TFlagDisplayWidget::sizeHint() const { return {kFlagCount * FImages.cellSize, FImages.cellSize}; }

void TFlagDisplayWidget::Refresh() {
  if (FDisplay.State() != FPaintedState) update();
}

void TFlagDisplayWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  // One reading of the word: the timer thread may assign it meanwhile.
  TFlagDisplay shown(FDisplay.TriState, FDisplay.State());
  PaintFlags(painter, QPoint(0, 0), FImages, shown);
  FPaintedState = shown.State();
}

void TFlagDisplayWidget::Press(QMouseEvent* event) {
  // Qt grabs the mouse for the widget under a press until the release, so
  // the release comes here wherever it happens.
  FDownIndex = static_cast<int>(std::floor(event->position().x() / FImages.cellSize));
  if (FDownIndex < 0 || FDownIndex >= kFlagCount) FDownIndex = -1;
}

void TFlagDisplayWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Press(event);
}

void TFlagDisplayWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click; Qt may already have delivered it as
  // a press, and it must count once.
  if (event->button() == Qt::LeftButton && FDownIndex < 0) Press(event);
}

void TFlagDisplayWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || FDownIndex < 0) return;
  int index = std::exchange(FDownIndex, -1);
  update();
  if (OnClick) {
    OnClick(index);
  } else {
    FDisplay.Click(index);
  }
}

}  // namespace tarvok::ui
