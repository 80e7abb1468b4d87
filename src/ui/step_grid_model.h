#pragma once
// The steps of a TrtProgram as the rows of the step grid: one row per step in
// the order of the step list, and one blank row when there is no step. The
// cells are painted by TStepGridDelegate from the step itself.

#include <QAbstractTableModel>

#include "engine/program.h"

namespace tarvok::ui {

class TStepGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kNumberColumn, kStartColumn, kRepeatColumn, kLineColumn, kPatternColumn, kColumnCount };

  explicit TStepGridModel(TrtProgram& program, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The step shown in `row`; null for the blank row and rows beyond the steps.
  const TrtStep* StepAt(int row) const;
  // The row of the step fired last (FStepIndex), marked in the grid.
  int CurrentRow() const { return FProgram.FStepIndex; }

  // The step list changed (a step added or deleted, the list sorted or
  // loaded): every row is laid out anew.
  void StepsChanged();
  // FStepIndex moved (a step fired, the program stopped): the mark follows.
  void StepIndexChanged();
  // One step's fields changed: its row is repainted.
  void StepChanged(int row);

 private:
  TrtProgram& FProgram;
  int FMarkedRow;  // the row last reported as current
};

}  // namespace tarvok::ui
