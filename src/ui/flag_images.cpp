/*
 * Paints the flag pictures at run time with QPainter instead of loading files. Each picture is a
 * transparent square made by Draw, which sizes the pixmap to the screen's pixel density. Ball
 * supplies the shaded sphere that several pictures share. The step set fills all three values,
 * while the output and status sets fill only values 0 and 1 and leave picture 2 null.
 */
#include "ui/flag_images.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>

namespace tarvok::ui {
namespace {

// A transparent square picture of `size` logical pixels, sharp on high-density screens.
QPixmap Draw(int size, const std::function<void(QPainter&, qreal)>& draw) {
  // Without a QGuiApplication the ratio falls back to 1. With a ratio of 2, a 16-pixel picture
  // gets 32 x 32 device pixels but is still painted in 16 logical units.
  qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter, size);
  return pixmap;
}

void Ball(QPainter& p, QRectF box, QColor light, QColor dark) {
  // The highlight's centre sits 35% across and 30% down with a radius of 0.7 widths, so the light
  // falls from the upper left: for the 11-wide step ball at 2.5 the centre x is 2.5 + 3.85 = 6.35.
  QRadialGradient shade(box.left() + box.width() * 0.35, box.top() + box.height() * 0.3, box.width() * 0.7);
  shade.setColorAt(0, light);
  shade.setColorAt(1, dark);
  // The outline is a darker shade of the dark colour, so each ball keeps its own rim colour.
  p.setPen(QPen(dark.darker(140), 1));
  p.setBrush(shade);
  p.drawEllipse(box);
}

}  // namespace

TFlagImages StepFlagImages() {
  TFlagImages images;
  images.cellSize = 16;
  images.pictures[0] = Draw(16, [](QPainter& p, qreal s) {
    // Half-pixel offsets put the 1-pixel pen exactly on pixel rows: a box from 2.5 to 13.5 strokes
    // pixels 2 and 13 of a 16-pixel cell.
    Ball(p, QRectF(2.5, 2.5, s - 5, s - 5), QColor(170, 255, 170), QColor(0, 140, 0));
  });
  images.pictures[1] = Draw(16, [](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(110, 0, 0), 1));
    p.setBrush(QColor(220, 0, 0));
    p.drawRect(QRectF(3.5, 3.5, s - 7, s - 7));
  });
  images.pictures[2] = Draw(16, [](QPainter& p, qreal s) {
    QPainterPath arrow;
    // At 16 pixels the shaft spans x 6.08 to 9.92 down to y 8, the head widens to 2.88 to 13.12,
    // and the tip lands at y 13.5.
    arrow.moveTo(s * 0.38, 2.5);
    arrow.lineTo(s * 0.62, 2.5);
    arrow.lineTo(s * 0.62, s * 0.5);
    arrow.lineTo(s * 0.82, s * 0.5);
    arrow.lineTo(s * 0.5, s - 2.5);
    arrow.lineTo(s * 0.18, s * 0.5);
    arrow.lineTo(s * 0.38, s * 0.5);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(150, 150, 150));
    p.drawPath(arrow);
  });
  return images;
}

TFlagImages OutputFlagImages() {
  TFlagImages images;
  images.cellSize = 20;
  images.pictures[0] = Draw(20, [](QPainter& p, qreal s) {
    Ball(p, QRectF(3.5, 3.5, s - 7, s - 7), QColor(120, 120, 110), QColor(40, 40, 35));
  });
  images.pictures[1] = Draw(20, [](QPainter& p, qreal s) {
    QRadialGradient glow(s / 2, s / 2, s / 2);
    // Inside 0.5 of the radius the gradient keeps the first stop's colour, so the core is an even
    // translucent yellow that fades to clear at the rim, under the lit ball drawn next.
    glow.setColorAt(0.5, QColor(255, 220, 0, 160));
    glow.setColorAt(1, QColor(255, 220, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QRectF(0, 0, s, s));
    Ball(p, QRectF(3.5, 3.5, s - 7, s - 7), QColor(255, 255, 200), QColor(230, 150, 0));
  });
  return images;
}

TFlagImages StatusFlagImages() {
  TFlagImages images;
  images.cellSize = 20;
  images.pictures[0] = Draw(20, [](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(70, 70, 70), 1.5));
    p.setBrush(QColor(225, 225, 225));
    p.drawEllipse(QRectF(3.5, 3.5, s - 7, s - 7));
  });
  images.pictures[1] = Draw(20, [](QPainter& p, qreal s) {
    p.setPen(QPen(QColor(70, 70, 70), 1.5));
    p.setBrush(QColor(225, 225, 225));
    p.drawEllipse(QRectF(3.5, 3.5, s - 7, s - 7));
    // The green ball sits 6 pixels in, inside the open socket's circle drawn just above.
    Ball(p, QRectF(6, 6, s - 12, s - 12), QColor(190, 255, 190), QColor(0, 170, 0));
  });
  return images;
}

}  // namespace tarvok::ui
