/*
 * Exposes a TrtProgram's steps as table rows whose data is always empty, leaving everything to the
 * delegate's painting. FMarkedRow remembers the row last reported as current, so StepIndexChanged
 * repaints just the old and new number cells.
 */
#include "ui/step_grid_model.h"

#include <algorithm>
#include <utility>

namespace tarvok::ui {

TStepGridModel::TStepGridModel(TrtProgram& program, QObject* parent)
    : QAbstractTableModel(parent), FProgram(program), FMarkedRow(program.FStepIndex) {}

int TStepGridModel::rowCount(const QModelIndex& parent) const {
  // At least one row, so an empty program still shows a blank, selectable row.
  return parent.isValid() ? 0 : std::max(1, static_cast<int>(FProgram.Count()));
}

int TStepGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant TStepGridModel::data(const QModelIndex&, int) const { return {}; }

const TrtStep* TStepGridModel::StepAt(int row) const {
  if (row < 0 || row >= FProgram.Count()) return nullptr;
  return &FProgram.Step(row);
}

void TStepGridModel::StepsChanged() {
  beginResetModel();
  FMarkedRow = FProgram.FStepIndex;
  endResetModel();
}

void TStepGridModel::StepIndexChanged() {
  int row = FProgram.FStepIndex;
  if (row == FMarkedRow) return;
  int old = std::exchange(FMarkedRow, row);
  // Rows outside 0..rowCount are skipped, such as an index of -1.
  for (int r : {old, row}) {
    if (r >= 0 && r < rowCount()) emit dataChanged(index(r, kNumberColumn), index(r, kNumberColumn));
  }
}

void TStepGridModel::StepChanged(int row) {
  if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

}  // namespace tarvok::ui
