/*
 * Builds the window and grid fonts from ordered family lists, so Qt falls back along the list, at
 * fixed pixel sizes. FillBackground makes a widget paint its own Window colour.
 */
#include "ui/style.h"

#include <QWidget>

namespace tarvok::ui {

QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(11);
  return font;
}

void FillBackground(QWidget* widget, const QColor& colour) {
  QPalette colours = widget->palette();
  colours.setColor(QPalette::Window, colour);
  widget->setPalette(colours);
  widget->setAutoFillBackground(true);
}

QFont GridFont() {
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                    QStringLiteral("Sans Serif")});
  font.setPixelSize(10);
  return font;
}

}  // namespace tarvok::ui
