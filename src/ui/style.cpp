#include "ui/style.h"

namespace tarvok::ui {

QFont GridFont() {
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                    QStringLiteral("Sans Serif")});
  font.setPixelSize(10);
  return font;
}

}  // namespace tarvok::ui
