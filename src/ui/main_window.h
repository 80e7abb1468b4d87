#pragma once
// The main window: the step grid with its column captions, the message pane,
// the live port displays, the input mode, the modem's event settings, the
// clocks and the run controls. It owns the station (whose start-up runs when
// the window is made), shows the station's view whenever the station says it
// changed, and hands every user action to a station operation.

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "station/station.h"
#include "ui/qt_host.h"
#include "ui/recent_projects.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;

namespace tarvok::ui {

class TFlagDisplayWidget;
class TKeyHook;
class TModeWindow;
class TSpinEdit;
class TStepGrid;
class TStepGridModel;

// The window's controls, for the window's own code and for tests.
struct TMainControls {
  QLabel* activity = nullptr;  // the pictogram strip of the top band
  TFlagDisplayWidget* data = nullptr;
  TFlagDisplayWidget* control = nullptr;
  TFlagDisplayWidget* mask = nullptr;
  TFlagDisplayWidget* status = nullptr;
  TStepGrid* grid = nullptr;
  QLabel* logLine = nullptr;
  QButtonGroup* inputMode = nullptr;  // ids 0 "Hold", 1 "Toggle", 2 "Off (skip programm)"
  QLabel* controlLabel = nullptr;
  QLabel* maskLabel = nullptr;
  QCheckBox* call = nullptr;
  QLineEdit* phone = nullptr;
  QLineEdit* message = nullptr;
  QSpinBox* inBits = nullptr;
  QCheckBox* onEdge = nullptr;
  QLabel* statusLabel = nullptr;
  QLabel* dateText = nullptr;
  QLabel* timeText = nullptr;
  QLabel* elapsedText = nullptr;
  QPushButton* modemStart = nullptr;
  QPushButton* step = nullptr;
  QCheckBox* disable = nullptr;
  QCheckBox* loop = nullptr;
  QPushButton* start = nullptr;
  QPushButton* stop = nullptr;

  // The step editor, "State of step's".
  std::array<TSpinEdit*, TStepEditor::kFieldCount> editorFields{};  // hours, minutes, seconds, milliseconds
  std::array<QCheckBox*, TStepEditor::kFieldCount> autoChange{};     // the "+/-" boxes
  TFlagDisplayWidget* editorFlags = nullptr;
  QCheckBox* registerBox = nullptr;
  QPushButton* add = nullptr;
  QPushButton* edit = nullptr;
  QPushButton* remove = nullptr;  // "Delete"
  QPushButton* editorStep = nullptr;
  QPushButton* allOnOff = nullptr;
};

class TMainForm : public QMainWindow, private IHostWindow {
  Q_OBJECT

 public:
  // The client area below the menu as first shown, and its least size.
  static constexpr QSize kInitialClientSize{675, 376};
  static constexpr QSize kMinimumClientSize{675, 346};

  // Builds the window and runs the station's start-up: with `projectFile`
  // an auto-run copy, without one a normal start with "default.rtp". An
  // empty exeDir in `setup` is the resolved home folder.
  explicit TMainForm(const std::optional<std::string>& projectFile, TStationSetup setup = {},
                     QWidget* parent = nullptr);
  ~TMainForm() override;

  TStation& Station() { return *FStation; }
  TQtHost& Host() { return *FHost; }
  const TMainControls& Controls() const { return FControls; }
  TStepGridModel& GridModel() { return *FModel; }
  // The time dialog for the step in `row` (Edit, a double click on the
  // grid); nothing for a row without a step or while the program runs.
  void EditStep(int row);
  // "&Configuration" of "&Options".
  void OpenConfiguration();

  // The "MODE" window, whose opacity follows the station's.
  void SetModeWindow(TModeWindow* window);
  // Shows the window as the start-up left it: in the middle of the screen,
  // or minimised and disabled for an auto-run copy.
  void ShowAsStarted();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // IHostWindow
  void ShowCaption(const QString& caption) override;
  void ShowLogLine(const QString& text) override;
  void ShowView() override;
  void CloseWindow() override;

  void BuildMenu();
  QWidget* BuildTopBand();
  QWidget* BuildStepColumn();
  QWidget* BuildRightColumn();
  QWidget* BuildStepEditor();
  void ShowStepEditor();
  // The steps were added, deleted or sorted: every row anew, and with
  // `selectLast` the last row selected.
  void ShowStepsChanged(bool selectLast);
  void FillRecentProjects(QMenu* file);
  void OpenRecentProject(const QString& file);
  void NoteOpenedProject();
  QWidget* BuildEventsGroup();
  QWidget* BuildRunBar();
  void ShowWindowState();
  void OpenFirstOf(std::initializer_list<const char*> documents);
  void ShowAbout();

  std::unique_ptr<TQtHost> FHost;
  std::unique_ptr<TStation> FStation;
  std::unique_ptr<TStepGridModel> FModel;
  std::unique_ptr<TKeyHook> FKeyHook;
  TMainControls FControls;
  TRecentProjects FRecent;
  QList<QAction*> FRecentActions;
  TModeWindow* FModeWindow = nullptr;
  QTimer FRefreshTimer;

  // What of the station's view the window state already follows.
  bool FShown = false;
  bool FShownMinimised = false;
  int FShownOpacity = 255;
  int FShownStepCount = -1;
  bool FClosing = false;
};

}  // namespace tarvok::ui
