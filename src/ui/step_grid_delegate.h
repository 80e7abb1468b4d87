#pragma once
// Paints the step grid's cells. The layout of a cell (which texts, where, in
// which colour and weight) is worked out apart from the painting so that it
// can be checked without pixels.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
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

// The grid's font in both weights and the widths every cell needs, measured
// once per font rather than once per cell.
struct TCellMetrics {
  explicit TCellMetrics(const QFont& font);

  QFont normal;
  QFont bold;
  QFontMetrics normalMetrics;
  QFontMetrics boldMetrics;
  // The sample texts that fix the places of the offset fields (bold).
  int millisWidth;   // ".555"
  int secondsWidth;  // "55"
  int minutesWidth;  // "55:"
  int plusWidth;     // "+"
};

// The cell of `column` (0..4) for the step in `row`, inside `cell`;
// `current` marks the row of the step fired last.
TCellLayout LayoutStepCell(const TrtStep& step, int row, int column, bool current, const QRect& cell,
                           const TCellMetrics& metrics);

class TStepGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TStepGridDelegate(QObject* parent = nullptr);

  const TFlagImages& FlagImages() const { return FImages; }
  // Called whenever a cell of a step's row is painted.
  std::function<void()> OnStepPainted;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TFlagImages FImages;
  mutable std::optional<TCellMetrics> FMetrics;  // for the font of the last paint
};

}  // namespace tarvok::ui
