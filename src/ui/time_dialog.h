#pragma once
// The dialog "Enter a Time ": when a step fires (an offset from the program
// start, a time of day, or a date and time) and whether it repeats. Each
// dialog is made for one edit and starts from the model's initial state; it
// shows a TTimeDialogModel and hands it what the user does.

#include <QDialog>
#include <array>
#include <functional>

#include "engine/datetime.h"
#include "engine/step_time_dialog.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tarvok::ui {

class TSpinEdit;

// Hours, minutes, seconds and milliseconds of one group.
using TTimeEdits = std::array<TSpinEdit*, 4>;

struct TTimeDialogControls {
  QTabWidget* pages = nullptr;  // 0 "Simple Mode", 1 "Advanced Mode"
  TTimeEdits simple{};
  QRadioButton* offsetStart = nullptr;
  QRadioButton* exactStart = nullptr;
  QCheckBox* useDay = nullptr;
  QDateEdit* day = nullptr;
  QPushButton* now = nullptr;
  TTimeEdits start{};
  QRadioButton* noRepeat = nullptr;
  QRadioButton* repeat = nullptr;
  TTimeEdits repeatEdits{};
  TSpinEdit* iterations = nullptr;
  QLabel* endless = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

class TTimeDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr QSize kClientSize{444, 305};

  // `clock` gives "now" for "Now" and today's date for the day picker.
  explicit TTimeDialog(std::function<TDateTime()> clock, QWidget* parent = nullptr);

  // The step's times, loaded as SetStartTime, SetRepeatInterval and
  // SetIterations do.
  void Load(const TStepTimes& times);
  // What OK gave, read from the fields as they stood when it was pressed:
  // closing the dialog leaves the focused field, which would clamp a typed
  // value that Enter takes as it is.
  TStepTimes Results() const { return FResults; }

  void accept() override;

  const TTimeDialogModel& Model() const { return FModel; }
  const TTimeDialogControls& Controls() const { return FControls; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TTimeEdits AddTimeEdits(QGroupBox* group, int top, TTimeSpinFields& fields);
  void ShowModel();

  std::function<TDateTime()> FClock;
  TTimeDialogModel FModel;
  TTimeDialogControls FControls;
  TStepTimes FResults;
};

// Days since 1899-12-30 and the calendar's dates.
QDate DateOfDay(int32_t day);
int32_t DayOfDate(const QDate& date);

}  // namespace tarvok::ui
