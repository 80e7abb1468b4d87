/*
 * Builds the main window around a TStation. The constructor makes the Qt host, the station and the
 * step grid model, then the menu, the bands of controls and the application-wide key filter. It
 * then starts the station and a 100 ms timer driving RefreshTick. ShowView copies the station's
 * view and settings into the controls, writing only what differs. ShowWindowState applies opacity,
 * enabling, minimising and close requests. Closing stops the timer and the program, and the
 * destructor removes the widgets before the model and the station they show.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

#include "station/home_folder.h"
#include "ui/config_dialog.h"
#include "ui/flag_display_widget.h"
#include "ui/key_hook.h"
#include "ui/mode_window.h"
#include "ui/pictograms.h"
#include "ui/step_grid.h"
#include "ui/step_grid_model.h"
#include "ui/style.h"
#include "ui/timeline_window.h"
#include "ui/text.h"

#ifndef TARVOK_VERSION
// Fallback when the build supplies no version.
#define TARVOK_VERSION "0"
#endif

namespace tarvok::ui {
namespace {

// Skipping an equal text spares the label a needless relayout and repaint on each refresh.
void SetText(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

void SetText(QLineEdit* edit, const QString& text) {
  if (edit->text() != text) edit->setText(text);  // a needless setText moves the cursor
}

}  // namespace

TMainForm::TMainForm(const std::optional<std::string>& projectFile, TStationSetup setup, QWidget* parent)
    : QMainWindow(parent) {
  if (setup.exeDir.empty()) setup.exeDir = ResolveExeDir();
  // The host comes first because the station is built on it. The callbacks set next reach FStation
  // through this, so they are attached only once it exists.
  FHost = std::make_unique<TQtHost>(*this, static_cast<IHostWindow&>(*this));
  FStation = std::make_unique<TStation>(*FHost, std::move(setup));
  FHost->SetPollTick([this] { return FStation->PollTick(); });
  FHost->DataAddress = [this] { return FStation->Port().DataAddress(); };
  FModel = std::make_unique<TStepGridModel>(FStation->Program());

  setWindowTitle(QStringLiteral("Tarvok"));
  setFont(WindowFont());
  FillBackground(this, kSilver);
  BuildMenu();

  auto* central = new QWidget;
  central->setMinimumSize(kMinimumClientSize);
  auto* rows = new QVBoxLayout(central);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addWidget(BuildTopBand());

  // The grid column and the right column side by side; only the grid grows
  // with the window's height.
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(8, 0, 2, 0);
  middle->setSpacing(7);
  middle->addWidget(BuildStepColumn());
  middle->addWidget(BuildRightColumn(), 0, Qt::AlignTop);
  rows->addLayout(middle, 1);

  // One pixel lower than the design, which lays the group over the pane's
  // last row.
  auto* events = new QHBoxLayout;
  events->setContentsMargins(8, 0, 2, 2);
  events->addWidget(BuildEventsGroup());
  events->addStretch();
  rows->addLayout(events);
  rows->addWidget(BuildRunBar());
  setCentralWidget(central);
  // The menu bar's height is added so the client area below it starts at kInitialClientSize.
  resize(kInitialClientSize + QSize(0, menuBar()->sizeHint().height()));

  // Filtering on the whole application lets the function keys reach the station whichever window
  // has focus; the filter has no Qt parent and is owned here.
  FKeyHook = std::make_unique<TKeyHook>(*FStation);
  qApp->installEventFilter(FKeyHook.get());

  // Started only after every widget exists, so ShowView below can fill them all.
  FStation->StartUp(projectFile);
  connect(&FRefreshTimer, &QTimer::timeout, this, [this] { FStation->RefreshTick(); });
  FRefreshTimer.start(100);
  ShowView();
}

TMainForm::~TMainForm() {
  // Nothing may reach the station while it goes: the timer, the key filter and the host's posted
  // work are stopped first.
  FRefreshTimer.stop();
  FKeyHook.reset();
  FHost->DropPosted();
  // The widgets show the station's words and steps: they go before it.
  delete takeCentralWidget();
  FModel.reset();
  FStation.reset();
}

void TMainForm::BuildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&New Project"), this, [this] {
    FStation->NewProject();
    ShowStepsChanged(false);
  });
  file->addAction(QStringLiteral("&Open Project"), this, [this] {
    if (FStation->OpenProject()) NoteOpenedProject();
    ShowStepsChanged(false);
  });
  file->addAction(QStringLiteral("&Save"), this, [this] { FStation->Save(); });
  file->addAction(QStringLiteral("Save &As"), this, [this] { FStation->SaveAs(); });
  file->addSeparator();
  // The recent projects come here, between two separators.
  file->addSeparator();
  file->addAction(QStringLiteral("E&xit"), this, [this] { FStation->Exit(); });
  FillRecentProjects(file);
  // Refilled on each opening, so the list matches FRecent as it stands then.
  connect(file, &QMenu::aboutToShow, this, [this, file] { FillRecentProjects(file); });

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  options->addAction(QStringLiteral("&Configuration"), this, &TMainForm::OpenConfiguration);

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->addAction(QStringLiteral("&Timeline"), this, [this] { ShowTimeline(this, *FStation); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("About"), this, &TMainForm::ShowAbout);
  help->addAction(QStringLiteral("Readme"), this, [this] { OpenFirstOf({"readme.html", "readme.txt"}); });
  // Present but hidden.
  help->addSeparator()->setVisible(false);
  help->addAction(QStringLiteral("Help"), this, [this] { OpenFirstOf({"help.html", "help.txt"}); })
      ->setVisible(false);
  help->addAction(QStringLiteral("Hilfe (Deutsch)"))->setVisible(false);
}

void TMainForm::FillRecentProjects(QMenu* file) {
  for (QAction* action : FRecentActions) {
    file->removeAction(action);
    // deleteLater rather than delete, since this runs inside the menu's own aboutToShow signal.
    action->deleteLater();
  }
  FRecentActions.clear();
  // Below the second separator from the end: just above "E&xit".
  QList<QAction*> items = file->actions();
  // With actions [New, Open, Save, Save As, separator, recent..., separator, Exit], size-2 is the
  // second separator, so recent entries go just above it. With fewer than 2 actions, null appends
  // them at the end.
  QAction* before = items.size() >= 2 ? items[items.size() - 2] : nullptr;
  int number = 0;
  for (const QString& project : FRecent.Existing()) {
    // Ampersands are doubled so a path such as a&b.rtp shows literally and does not set a
    // mnemonic.
    QString shown = QStringLiteral("&%1 %2").arg(++number).arg(QString(project).replace('&', QStringLiteral("&&")));
    auto* action = new QAction(shown, file);
    action->setData(project);
    connect(action, &QAction::triggered, this, [this, project] { OpenRecentProject(project); });
    file->insertAction(before, action);
    FRecentActions.append(action);
  }
}

void TMainForm::OpenRecentProject(const QString& file) {
  // Gone since the menu was filled: forgotten without a word.
  if (!QFileInfo(file).isFile()) {
    FRecent.Remove(file);
    return;
  }
  if (FStation->OpenProjectFile(QFile::encodeName(file).toStdString())) NoteOpenedProject();
  ShowStepsChanged(false);
}

void TMainForm::NoteOpenedProject() {
  QString file = QFile::decodeName(QByteArray::fromStdString(FStation->ProjectFile()));
  // Stored as an absolute path, so an entry does not depend on the working directory.
  FRecent.Add(QFileInfo(file).absoluteFilePath());
}

void TMainForm::OpenConfiguration() {
  // OpenPortSettings and ClosePortSettings come as a pair: ok stays empty on Cancel, and the
  // station is still told the dialog closed.
  TConfigDialogState state = FStation->OpenPortSettings();
  std::optional<TConfigDialogState> ok;
  {
    TConfigDialog dialog(state, FStation->Port().Backend(), this);
    if (dialog.exec() == QDialog::Accepted) ok = dialog.State();
  }
  FStation->ClosePortSettings(ok);
}

void TMainForm::SetModeWindow(TModeWindow* window) {
  FModeWindow = window;
  // Applies the current opacity at once, since the mode window can be attached after the station
  // has started.
  if (FModeWindow) FModeWindow->SetOpacity(FStation->View().modeOpacity);
}

void TMainForm::ShowAsStarted() {
  if (QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
  FShown = true;
  // Records what was shown, so ShowWindowState acts only when the station later changes it.
  FShownMinimised = FStation->View().mainMinimised;
  if (FShownMinimised) {
    showMinimized();
  } else {
    show();
  }
  ShowWindowState();
}

void TMainForm::ShowCaption(const QString& caption) { setWindowTitle(caption); }

void TMainForm::ShowLogLine(const QString& text) { SetText(FControls.logLine, text); }

void TMainForm::ShowView() {
  const TStationView& view = FStation->View();
  const TStationSettings& settings = FStation->Settings();
  setWindowTitle(FromCore(view.caption));
  SetText(FControls.logLine, FromCore(view.logLine));
  // An empty date or time text leaves the previous one on screen.
  if (!view.dateText.empty()) SetText(FControls.dateText, FromCore(view.dateText));
  if (!view.timeText.empty()) SetText(FControls.timeText, FromCore(view.timeText));
  SetText(FControls.elapsedText, FromCore(view.elapsedText));
  SetText(FControls.statusLabel, FromCore(view.statusLabel));
  SetText(FControls.controlLabel, FromCore(view.controlLabel));
  SetText(FControls.maskLabel, FromCore(view.maskLabel));
  SetText(FControls.activity, PictogramText(view.activityText));
  for (auto [button, text] : {std::pair(FControls.start, &view.startButtonText),
                               std::pair(FControls.modemStart, &view.modemButtonText)}) {
    if (QString shown = FromCore(*text); button->text() != shown) button->setText(shown);
  }

  // The controls as the station holds them (a file or the modem may have
  // changed them); setting them this way reports nothing back.
  FControls.loop->setChecked(settings.loop);
  FControls.disable->setChecked(FStation->Port().Disable);
  FControls.call->setChecked(settings.call);
  FControls.onEdge->setChecked(settings.onEdge);
  if (QAbstractButton* mode = FControls.inputMode->button(settings.inputMode)) mode->setChecked(true);
  {
    // The blocker keeps valueChanged from passing this programmatic change back to the station.
    QSignalBlocker quiet(FControls.inBits);
    if (FControls.inBits->value() != settings.inBits) FControls.inBits->setValue(settings.inBits);
  }
  SetText(FControls.message, FromCore(settings.messageText));
  SetText(FControls.phone, FromCore(settings.phoneText));
  FControls.phone->setEnabled(settings.phoneEnabled);

  for (TFlagDisplayWidget* flags : {FControls.data, FControls.control, FControls.mask, FControls.status}) {
    flags->Refresh();
  }
  // A load may have replaced the steps; the mark follows the step fired last.
  int steps = FStation->Program().Count();
  if (steps != FShownStepCount) {
    FShownStepCount = steps;
    FModel->StepsChanged();
  } else {
    FModel->StepIndexChanged();
  }
  FControls.grid->viewport()->update();
  ShowStepEditor();

  ShowWindowState();
}

void TMainForm::ShowWindowState() {
  const TStationView& view = FStation->View();
  if (FModeWindow) FModeWindow->SetOpacity(view.modeOpacity);
  // Checked before FShown, so a close requested before the window is first shown still goes
  // through.
  if (view.closeRequested) CloseWindow();
  if (!FShown) return;
  if (view.mainOpacity != FShownOpacity) {
    FShownOpacity = view.mainOpacity;
    // The station keeps opacity as 0 to 255: 128 gives about 0.502.
    setWindowOpacity(view.mainOpacity / 255.0);
  }
  if (view.mainEnabled != isEnabled()) setEnabled(view.mainEnabled);
  // Followed only when the station changes it: the user may minimise too.
  if (view.mainMinimised != FShownMinimised) {
    FShownMinimised = view.mainMinimised;
    if (FShownMinimised) {
      showMinimized();
    } else {
      showNormal();
      raise();
      activateWindow();
    }
  }
}

void TMainForm::CloseWindow() {
  // Queued: the request may come from inside a paint or a timer's tick.
  if (std::exchange(FClosing, true)) return;
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // No step fires once the window has closed; the outputs keep their levels.
  FRefreshTimer.stop();
  FStation->Program().Stop();
  // Also set here, so a later CloseWindow queues nothing after a close by the user or a signal.
  FClosing = true;
  event->accept();
}

void TMainForm::OpenFirstOf(std::initializer_list<const char*> documents) {
  // The home folder's own documents first, else those installed with the
  // examples (an installed program's home starts empty).
  for (const std::string& folder : {FStation->ExeDir(), tarvok::InstalledExamplesFolder()}) {
    if (folder.empty()) continue;
    for (const char* document : documents) {
      // Stops at the first document the host manages to open.
      if (FHost->ShellOpen(document, folder)) return;
    }
  }
}

void TMainForm::ShowAbout() {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About"),
                  QStringLiteral("Tarvok for Linux " TARVOK_VERSION "\n"
                                 "The Tarvok developers, 2026\n"
                                 "A relay timer for the parallel port; see README.md"),
                  QMessageBox::Ok, this);
  box.exec();
}

}  // namespace tarvok::ui
