#pragma once
// Paints the step grid's cells. The layout of a cell (which texts, where, in
// which colour and weight) is worked out apart from the painting so that it
// can be checked without pixels.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>
#include <vector>

#include "engine/program.h"
#include "ui/flag_images.h"

namespace tarvok::ui {

struct TCellText {
  QString text;
  QPoint at;  // left edge and top of the text
  QColor color;
  bool bold = false;
};

struct TCellLayout {
  bool fill = false;       // the window colour under the cell
  bool rightLine = false;  // a button-shadow line along the right edge
  bool flags = false;      // the step's pattern as eight flags at the top-left corner
  std::vector<TCellText> texts;
};

// The cell of `column` (0..4) for the step in `row`, inside `cell`, written
// with `font`; `current` marks the row of the step fired last.
TCellLayout LayoutStepCell(const TrtStep& step, int row, int column, bool current, const QRect& cell,
                           const QFont& font);

class TStepGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TStepGridDelegate(QObject* parent = nullptr);

  const TFlagImages& FlagImages() const { return FImages; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TFlagImages FImages;
};

}  // namespace tarvok::ui
