/*
 * Frame widget that fixes its own size, adopts the content widget as a child at the given offset,
 * and paints a rounded outline in its colour.
 */
#include "ui/flag_frame.h"

#include <QPainter>

namespace tarvok::ui {

TFlagFrame::TFlagFrame(const QColor& colour, QWidget* content, QWidget* parent, QSize size, QPoint contentAt)
    : QWidget(parent), FColour(colour) {
  setFixedSize(size);
  content->setParent(this);
  content->move(contentAt);
}

void TFlagFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(FColour, 2));
  painter.setBrush(palette().window());
  // Inset by 1 so the 2-pixel pen, centred on the edge, stays inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}

}  // namespace tarvok::ui
