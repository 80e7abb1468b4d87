#include "ui/step_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <numeric>
#include <utility>

#include "station/station.h"
#include "ui/flag_display_widget.h"
#include "ui/step_grid_delegate.h"
#include "ui/step_grid_model.h"
#include "ui/style.h"

namespace tarvok::ui {

TStepGrid::TStepGrid(TStepGridModel& model, QWidget* parent)
    : QTableView(parent), FModel(model), FDelegate(new TStepGridDelegate(this)) {
  setModel(&model);
  setItemDelegate(FDelegate);
  setFont(GridFont());
  setShowGrid(false);  // the delegate draws the vertical lines; there are no horizontal ones
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setEditTriggers(NoEditTriggers);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
  setVerticalScrollMode(ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(NoFrame);
  // The style would fill a selected row with the highlight before the
  // delegate paints; the grid shows its selection as two lines instead.
  QPalette colours = palette();
  colours.setColor(QPalette::Highlight, colours.color(QPalette::Base));
  setPalette(colours);

  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setMinimumSectionSize(kRowHeight);
  rows->setDefaultSectionSize(kRowHeight);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* columns = horizontalHeader();
  columns->hide();
  columns->setMinimumSectionSize(1);
  columns->setSectionResizeMode(QHeaderView::Fixed);
  for (int c = 0; c < static_cast<int>(kColumnWidths.size()); ++c) {
    setColumnWidth(c, kColumnWidths[static_cast<size_t>(c)] + 1);
  }

  // The selected row survives a new layout of the steps when it still exists.
  connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { FRowBeforeReset = SelectedRow(); });
  connect(&model, &QAbstractItemModel::modelReset, this, [this] { SelectRow(FRowBeforeReset); });
  SelectRow(0);
}

int TStepGrid::ContentWidth() {
  return std::accumulate(kColumnWidths.begin(), kColumnWidths.end(), 0) + static_cast<int>(kColumnWidths.size());
}

void TStepGrid::SetStepPaintHook(std::function<void()> hook) { FDelegate->OnStepPainted = std::move(hook); }

int TStepGrid::SelectedRow() const {
  QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TStepGrid::SelectRow(int row) {
  row = std::clamp(row, 0, FModel.rowCount() - 1);
  selectionModel()->setCurrentIndex(FModel.index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TStepGrid::HasStep(int row) const { return FModel.StepAt(row) != nullptr; }

TStepGrid::FlagHit TStepGrid::FlagAt(QPoint position) const {
  QModelIndex index = indexAt(position);
  if (!index.isValid() || index.column() != TStepGridModel::kPatternColumn || !HasStep(index.row())) return {};
  QPoint inCell = position - visualRect(index).topLeft();
  int cellSize = FDelegate->FlagImages().cellSize;
  if (inCell.x() >= TFlagDisplayWidget::kFlagCount * cellSize || inCell.y() >= cellSize) return {};
  return {index.row(), inCell.x() / cellSize};
}

void TStepGrid::mousePressEvent(QMouseEvent* event) {
  // Only the left button acts on the grid, and only on its rows.
  if (event->button() != Qt::LeftButton) return;
  QPoint at = event->position().toPoint();
  FFlagPress = FlagAt(at);
  if (FFlagPress.row >= 0) {
    FPress = Press::kFlag;
  } else if (!indexAt(at).isValid()) {
    FPress = Press::kOutside;
    setFocus(Qt::MouseFocusReason);
  } else {
    FPress = Press::kRow;
    QTableView::mousePressEvent(event);
  }
}

void TStepGrid::mouseMoveEvent(QMouseEvent* event) {
  // Dragging from a flag or from below the rows moves no selection.
  if (FPress == Press::kNone || FPress == Press::kRow) QTableView::mouseMoveEvent(event);
}

void TStepGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  Press press = std::exchange(FPress, Press::kNone);
  if (press == Press::kFlag) {
    emit flagToggleRequested(FFlagPress.row, FFlagPress.index);
    return;
  }
  if (press == Press::kOutside) return;
  QTableView::mouseReleaseEvent(event);
  if (press == Press::kRow && HasStep(SelectedRow())) emit registerSwitchRequested(SelectedRow());
}

void TStepGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The second press of a double click, delivered instead of a press: a flag
  // advances again; a row is not clicked again but edited.
  QPoint at = event->position().toPoint();
  FFlagPress = FlagAt(at);
  if (FFlagPress.row >= 0) {
    FPress = Press::kFlag;
    return;
  }
  FPress = Press::kOutside;  // its release clicks nothing
  QModelIndex index = indexAt(at);
  if (!index.isValid()) return;
  SelectRow(index.row());
  if (HasStep(index.row())) emit editRequested(index.row());
}

void TStepGrid::keyPressEvent(QKeyEvent* event) {
  int row = SelectedRow();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (HasStep(row)) emit registerSwitchRequested(row);
    return;
  }
  QString text = event->text();
  if (text.size() == 1 && text[0] >= u'1' && text[0] <= u'8') {
    if (HasStep(row)) emit flagToggleRequested(row, text[0].unicode() - u'1');
    return;
  }
  QTableView::keyPressEvent(event);
}

// Typing selects nothing: the keys of the grid are Enter and the digits.
void TStepGrid::keyboardSearch(const QString&) {}

void ConnectStepEdits(TStepGrid& grid, TStepGridModel& model, TStation& station) {
  QObject::connect(&grid, &TStepGrid::registerSwitchRequested, &model, [&model, &station](int row) {
    if (station.SwitchStepRegister(row)) model.StepChanged(row);
  });
  QObject::connect(&grid, &TStepGrid::flagToggleRequested, &model, [&model, &station](int row, int index) {
    if (station.ToggleStepFlag(row, index)) model.StepChanged(row);
  });
}

}  // namespace tarvok::ui
