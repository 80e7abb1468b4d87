/*
 * Paints each cell of the step grid in two stages. LayoutStepCell decides from the step and the
 * column which texts go where, and whether the cell gets a fill, a right line or the flag row.
 * paint then draws that layout with cached TCellMetrics. Offsets are placed right to left, field
 * by field, at distances measured on sample digits. Rows without a step get only the grid's
 * vertical line.
 */
#include "ui/step_grid_delegate.h"

#include <QPainter>

#include "engine/time_text.h"
#include "port/flag_display.h"
#include "ui/flag_display_widget.h"
#include "ui/step_grid_model.h"
#include "ui/style.h"

namespace tarvok::ui {
namespace {

// The gap in pixels from a cell's top to the top of its text; paint adds the font's ascent to
// reach the baseline.
constexpr int kTextTop = 2;

QFont Bold(QFont font) {
  font.setBold(true);
  return font;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Texts placed at a distance from the cell's right edge, leftwards.
class RightAligned {
 public:
  // FRight is one past the cell's last pixel, so a distance d puts a text's left edge d pixels
  // left of it.
  RightAligned(const QRect& cell, bool bold, TCellLayout& layout)
      : FRight(cell.left() + cell.width()), FTop(cell.top() + kTextTop), FBold(bold), FLayout(layout) {}

  void Put(const QString& text, int distance, const QColor& color) {
    FLayout.texts.push_back({text, QPoint(FRight - distance, FTop), color, FBold});
  }

 private:
  int FRight;
  int FTop;
  bool FBold;
  TCellLayout& FLayout;
};

// A value the fields cannot show, as a plain number at the right.
void PutPlainNumber(double value, const QString& prefix, const QColor& color, const QFontMetrics& metrics,
                    RightAligned& right) {
  // Nine decimals, placed so that the text ends 5 pixels before the right edge, the same margin
  // the milliseconds field keeps.
  QString text = prefix + QString::number(value, 'f', 9);
  right.Put(text, metrics.horizontalAdvance(text) + 5, color);
}

// t seconds as "+1:02:03.250", bold, each field at a fixed distance from the
// right edge measured on sample digits, so the fields line up from row to row.
void PutOffset(double seconds, bool withPlus, const QRect& cell, const TCellMetrics& metrics, TCellLayout& layout) {
  RightAligned right(cell, true, layout);
  auto fields = SplitOffset(seconds);
  if (!fields) {
    PutPlainNumber(seconds, withPlus ? QStringLiteral("+") : QString(), Qt::black, metrics.boldMetrics, right);
    return;
  }
  // d grows leftwards: each field adds its own sample width and a 1-pixel gap. For example, with
  // millisWidth 20 and secondsWidth 12, the milliseconds start 25 and the seconds 38 pixels left
  // of the right edge.
  int d = metrics.millisWidth + 5;
  right.Put(Text(fields->milliseconds), d, kMaroon);
  d += metrics.secondsWidth + 1;
  right.Put(Text(fields->seconds), d, Qt::black);
  if (!fields->minutes.empty()) {
    d += metrics.minutesWidth + 1;
    right.Put(Text(fields->minutes), d, Qt::black);
  }
  if (!fields->hours.empty()) {
    QString hours = Text(fields->hours);
    // Hours have no sample width; their own text is measured, so they start just left of the
    // minutes whatever their digit count.
    d += metrics.boldMetrics.horizontalAdvance(hours) + 1;
    right.Put(hours, d, Qt::black);
  }
  if (withPlus) right.Put(QStringLiteral("+"), d + metrics.plusWidth + 3, Qt::black);
}

// An exact start: the time of day at the right (placed as if its
// milliseconds followed), the date at the left when there is one.
void PutMoment(double moment, const QRect& cell, const TCellMetrics& metrics, TCellLayout& layout) {
  RightAligned right(cell, false, layout);
  QString time = Text(TimeText(moment));
  if (time.isEmpty()) {
    PutPlainNumber(moment, QString(), kDarkGreen, metrics.normalMetrics, right);
    return;
  }
  // The distance is the width of the time with ".555" appended, in the normal font, plus the
  // 5-pixel margin. This leaves room where milliseconds would stand.
  right.Put(time, metrics.normalMetrics.horizontalAdvance(time + QStringLiteral(".555")) + 5, kDarkGreen);
  if (moment > 1) {
    layout.texts.push_back({Text(DateText(moment)), cell.topLeft() + QPoint(3, kTextTop), kDarkGreen, false});
  }
}

}  // namespace

TCellMetrics::TCellMetrics(const QFont& font)
    : normal(font),
      bold(Bold(font)),
      normalMetrics(normal),
      boldMetrics(bold),
      millisWidth(boldMetrics.horizontalAdvance(QStringLiteral(".555"))),
      secondsWidth(boldMetrics.horizontalAdvance(QStringLiteral("55"))),
      minutesWidth(boldMetrics.horizontalAdvance(QStringLiteral("55:"))),
      plusWidth(boldMetrics.horizontalAdvance(QStringLiteral("+"))) {}

// Number and start cells are filled and get a right line; repeat and line cells are only filled;
// the pattern cell only asks for flags.
TCellLayout LayoutStepCell(const TrtStep& step, int row, int column, bool current, const QRect& cell,
                           const TCellMetrics& metrics) {
  TCellLayout layout;
  QPoint left = cell.topLeft() + QPoint(3, kTextTop);
  switch (column) {
    case TStepGridModel::kNumberColumn:
      layout.fill = layout.rightLine = true;
      layout.texts.push_back({QString::number(row + 1), cell.topLeft() + QPoint(2, kTextTop),
                              current ? kCurrentStep : QColor(Qt::black), current});
      break;
    case TStepGridModel::kStartColumn:
      layout.fill = layout.rightLine = true;
      // A positive StartTime is an exact moment. Zero or negative is an offset given by its
      // magnitude with a plus, so -90 is laid out as an offset of 90.
      if (step.StartTime > 0) {
        PutMoment(step.StartTime, cell, metrics, layout);
      } else {
        PutOffset(-step.StartTime, true, cell, metrics, layout);
      }
      break;
    case TStepGridModel::kRepeatColumn:
      layout.fill = true;
      // Without a positive interval the repeat cell stays blank; the repeat count goes at the left
      // only when Limit is at least 1.
      if (step.Interval > 0) {
        PutOffset(step.Interval, false, cell, metrics, layout);
        if (step.Limit >= 1) layout.texts.push_back({QString::number(step.Limit) + " R.", left, Qt::black, false});
      }
      break;
    case TStepGridModel::kLineColumn:
      layout.fill = true;
      layout.texts.push_back({step.Target != 0 ? QStringLiteral("C >") : QStringLiteral("D >"), left, Qt::black, false});
      break;
    case TStepGridModel::kPatternColumn:
      layout.flags = true;
      break;
    default:
      break;
  }
  return layout;
}

TStepGridDelegate::TStepGridDelegate(QObject* parent) : QStyledItemDelegate(parent), FImages(StepFlagImages()) {}

void TStepGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Each section ends in one pixel of the grid's vertical line.
  QRect cell = option.rect.adjusted(0, 0, -1, 0);
  painter->save();
  painter->setClipRect(option.rect);
  painter->setPen(kSilver);
  // This silver line is on the section's last pixel for every row, blank ones included; cell
  // excludes that pixel, so fills never cover it.
  painter->drawLine(option.rect.topRight(), option.rect.bottomRight());

  const auto* model = static_cast<const TStepGridModel*>(index.model());
  if (const TrtStep* step = model->StepAt(index.row())) {
    if (OnStepPainted) OnStepPainted();
    // Metrics are rebuilt only when the font differs from the cached one, so a font change between
    // paints is picked up.
    if (!FMetrics || FMetrics->normal != option.font) FMetrics.emplace(option.font);
    const TCellMetrics& metrics = *FMetrics;
    TCellLayout layout =
        LayoutStepCell(*step, index.row(), index.column(), model->CurrentRow() == index.row(), cell, metrics);
    if (layout.fill) painter->fillRect(cell, option.palette.base());
    if (layout.rightLine) {
      painter->setPen(kButtonShadow);
      painter->drawLine(cell.topRight(), cell.bottomRight());
    }
    for (const TCellText& text : layout.texts) {
      painter->setFont(text.bold ? metrics.bold : metrics.normal);
      painter->setPen(text.color);
      int ascent = text.bold ? metrics.boldMetrics.ascent() : metrics.normalMetrics.ascent();
      painter->drawText(text.at + QPoint(0, ascent), text.text);
    }
    if (layout.flags) PaintFlags(*painter, cell.topLeft(), FImages, TFlagDisplay(true, step->Pattern));
    if (option.state & QStyle::State_Selected) {
      painter->setPen(kButtonShadow);
      painter->drawLine(cell.left(), cell.top(), cell.right(), cell.top());
      painter->drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    }
  }
  painter->restore();
}

QSize TStepGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return option.rect.size();
}

}  // namespace tarvok::ui
