#pragma once
// The step grid: five columns, one 16-pixel row per step, whole-row
// selection, every cell painted by TStepGridDelegate (no widget per row).
//
// It turns the user's clicks and keys into requests for the selected or
// clicked row; the station carries them out (ConnectStepEdits):
// - a click on a row, or Enter: registerSwitchRequested(selected row);
// - a double click: the click of its first press, then editRequested;
// - a click on one of the eight flags in column 4: flagToggleRequested(row,
//   flag), the flag under the press whatever the release; the selection stays;
// - "1" to "8": flagToggleRequested(selected row, 0..7).
// Moving the selection by arrow keys or from the program requests nothing,
// and nothing is requested for a row without a step.

#include <QTableView>
#include <array>
#include <functional>

namespace tarvok {
class TStation;
}

namespace tarvok::ui {

class TStepGridModel;
class TStepGridDelegate;

class TStepGrid : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 16;
  static constexpr std::array<int, 5> kColumnWidths{20, 130, 115, 22, 130};

  explicit TStepGrid(TStepGridModel& model, QWidget* parent = nullptr);

  TStepGridModel& Model() const { return FModel; }
  // Called whenever a step's row is painted (not the blank row of an empty
  // program).
  void SetStepPaintHook(std::function<void()> hook);
  // The selected row, -1 when none.
  int SelectedRow() const;
  // Selects `row` (clamped to the rows there are) without any request.
  void SelectRow(int row);
  // The width of the five columns with their grid lines.
  static int ContentWidth();

 signals:
  void registerSwitchRequested(int row);
  void editRequested(int row);
  void flagToggleRequested(int row, int index);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyboardSearch(const QString& search) override;

 private:
  struct FlagHit {
    int row = -1;
    int index = -1;
  };
  bool HasStep(int row) const;
  // The step flag under a viewport position, or row -1.
  FlagHit FlagAt(QPoint position) const;

  // What the left button went down on, until its release.
  enum class Press { kNone, kRow, kFlag, kOutside };

  TStepGridModel& FModel;
  TStepGridDelegate* FDelegate;
  Press FPress = Press::kNone;
  FlagHit FFlagPress;  // the flag of a kFlag press
  int FRowBeforeReset = 0;
};

// The grid's register switches and flag changes carried out by the station,
// the changed row repainted. Double clicks are not bound.
void ConnectStepEdits(TStepGrid& grid, TStepGridModel& model, TStation& station);

}  // namespace tarvok::ui
