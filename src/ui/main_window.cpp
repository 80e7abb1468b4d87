#include "ui/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/flag_display_widget.h"
#include "ui/flag_frame.h"
#include "ui/key_hook.h"
#include "ui/mode_window.h"
#include "ui/pictograms.h"
#include "ui/step_grid.h"
#include "ui/step_grid_model.h"
#include "ui/style.h"
#include "ui/text.h"

#ifndef TARVOK_VERSION
#define TARVOK_VERSION "0"
#endif

namespace tarvok::ui {
namespace {

const QColor kMoneyGreen{192, 220, 192};
const QColor kMediumGrey{128, 128, 128};
const QColor kYellow{255, 255, 0};

// The window's font: the size of the classic 8-point dialog font.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(11);
  return font;
}

void Paint(QWidget* widget, const QColor& colour, QPalette::ColorRole role = QPalette::Window) {
  QPalette colours = widget->palette();
  colours.setColor(role, colour);
  widget->setPalette(colours);
  widget->setAutoFillBackground(true);
}

QLabel* Label(const QString& text, QWidget* parent, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->move(at);
  return label;
}

// The phone box takes control keys, "-", "." and digits; every other typed
// character is dropped.
class TPhoneKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      QString typed = static_cast<QKeyEvent*>(event)->text();
      for (QChar c : typed) {
        if (c.unicode() >= 32 && (c.unicode() > 127 || !TStation::AcceptPhoneKey(static_cast<char>(c.unicode())))) {
          return true;
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// "IN bits": left empty, it reads 0.
class TInBitsBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  void fixup(QString& input) const override {
    if (input.trimmed().isEmpty()) input = QStringLiteral("0");
  }
};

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
  FHost = std::make_unique<TQtHost>(*this, static_cast<IHostWindow&>(*this));
  FStation = std::make_unique<TStation>(*FHost, std::move(setup));
  FHost->SetPollTick([this] { return FStation->PollTick(); });
  FModel = std::make_unique<TStepGridModel>(FStation->Program());

  setWindowTitle(QStringLiteral("Tarvok"));
  setFont(WindowFont());
  Paint(this, kSilver);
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
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  left->addWidget(BuildCaptions());
  FControls.grid = new TStepGrid(*FModel);
  FControls.grid->setFixedWidth(441);
  FControls.grid->setMinimumHeight(TStepGrid::kRowHeight * 3);
  ConnectStepEdits(*FControls.grid, *FModel, *FStation);
  // An auto-run copy never shows its steps: painting one ends the copy, so
  // restoring its window ends the run.
  FControls.grid->SetStepPaintHook([this] {
    const std::string& mode = FStation->RunMode();
    if ((mode == "00" || mode == "000") && !isMinimized()) CloseWindow();
  });
  left->addWidget(FControls.grid, 1);
  left->addSpacing(7);

  auto* pane = new QScrollArea;
  pane->setFixedSize(441, 65);
  pane->setFrameShape(QFrame::NoFrame);
  Paint(pane->viewport(), Qt::white);
  FControls.logLine = new QLabel;
  FControls.logLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FControls.logLine->setTextFormat(Qt::PlainText);
  FControls.logLine->setContentsMargins(2, 2, 2, 2);
  pane->setWidget(FControls.logLine);
  pane->setWidgetResizable(true);
  left->addWidget(pane);
  middle->addLayout(left);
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
  resize(kInitialClientSize + QSize(0, menuBar()->sizeHint().height()));

  FKeyHook = std::make_unique<TKeyHook>(*FStation);
  qApp->installEventFilter(FKeyHook.get());

  FStation->StartUp(projectFile);
  connect(&FRefreshTimer, &QTimer::timeout, this, [this] { FStation->RefreshTick(); });
  FRefreshTimer.start(100);
  ShowView();
}

TMainForm::~TMainForm() {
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
  file->addAction(QStringLiteral("&New Project"), this, [this] { FStation->NewProject(); });
  file->addAction(QStringLiteral("&Open Project"), this, [this] { FStation->OpenProject(); });
  file->addAction(QStringLiteral("&Save"), this, [this] { FStation->Save(); });
  file->addAction(QStringLiteral("Save &As"), this, [this] { FStation->SaveAs(); });
  file->addSeparator();
  file->addAction(QStringLiteral("E&xit"), this, [this] { FStation->Exit(); });

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  // The configuration dialog is not built yet.
  options->addAction(QStringLiteral("&Configuration"))->setEnabled(false);

  QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("About"), this, &TMainForm::ShowAbout);
  help->addAction(QStringLiteral("Readme"), this, [this] { OpenFirstOf({"readme.html", "readme.txt"}); });
  // Present but hidden.
  help->addSeparator()->setVisible(false);
  help->addAction(QStringLiteral("Help"), this, [this] { OpenFirstOf({"help.html", "help.txt"}); })
      ->setVisible(false);
  help->addAction(QStringLiteral("Hilfe (Deutsch)"))->setVisible(false);
}

QWidget* TMainForm::BuildTopBand() {
  auto* band = new QFrame;
  band->setFixedHeight(32);
  band->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  band->setLineWidth(1);
  Paint(band, kMediumGrey);

  FControls.data = new TFlagDisplayWidget(FStation->Port().FDataDisplay, OutputFlagImages());
  FControls.data->OnClick = [this](int i) { FStation->ClickPortFlag(TStation::TPortWord::kData, i); };
  auto* frame = new TFlagFrame(kBlue, FControls.data, band);
  frame->move(13, 3);

  FControls.activity = new QLabel(band);
  QFont symbols;
  symbols.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Symbols")});
  symbols.setPixelSize(24);
  FControls.activity->setFont(symbols);
  QPalette colours = FControls.activity->palette();
  colours.setColor(QPalette::WindowText, kYellow);
  FControls.activity->setPalette(colours);
  FControls.activity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(190, 0, 6, 0);
  row->addWidget(FControls.activity);
  return band;
}

QWidget* TMainForm::BuildCaptions() {
  // Each caption above its column; the grid starts 8 pixels in.
  auto* captions = new QWidget;
  captions->setFixedSize(441, 24);
  Label(QStringLiteral("Step"), captions, {7 - 8, 7});
  Label(QStringLiteral("Start time"), captions, {71 - 8, 7});
  Label(QStringLiteral("Repeat interval"), captions, {167 - 8, 7});
  Label(QStringLiteral("Line"), captions, {279 - 8, 7});
  Label(QStringLiteral("State change"), captions, {319 - 8, 7});
  return captions;
}

QWidget* TMainForm::BuildRightColumn() {
  auto* column = new QWidget;
  column->setFixedWidth(217);
  auto* groups = new QVBoxLayout(column);
  groups->setContentsMargins(0, 8, 0, 0);
  groups->setSpacing(0);

  // The step editor's group; its controls come with the step editor.
  auto* editor = new QGroupBox(QStringLiteral("State of step's"));
  editor->setFixedHeight(136);
  Paint(editor, kMoneyGreen);
  groups->addWidget(editor);

  auto* modes = new QGroupBox(QStringLiteral("Input mode (F1-F8, save file)"));
  modes->setFixedHeight(64);
  Paint(modes, kMoneyGreen);
  auto* modeRows = new QVBoxLayout(modes);
  modeRows->setContentsMargins(8, 2, 4, 2);
  modeRows->setSpacing(0);
  FControls.inputMode = new QButtonGroup(this);
  const char* names[] = {"Hold", "Toggle", "Off (skip programm)"};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QRadioButton(QString::fromLatin1(names[i]));
    FControls.inputMode->addButton(button, i);
    modeRows->addWidget(button);
  }
  connect(FControls.inputMode, &QButtonGroup::idClicked, this, [this](int mode) { FStation->SetInputMode(mode); });
  groups->addWidget(modes);

  auto* words = new QGroupBox(QStringLiteral(" Control * Mask "));
  words->setFixedHeight(65);
  Paint(words, kMoneyGreen);
  auto* wordRows = new QGridLayout(words);
  wordRows->setContentsMargins(8, 2, 6, 3);
  wordRows->setHorizontalSpacing(6);
  wordRows->setVerticalSpacing(0);
  FControls.control = new TFlagDisplayWidget(FStation->Port().FControlDisplay, OutputFlagImages());
  FControls.control->OnClick = [this](int i) { FStation->ClickPortFlag(TStation::TPortWord::kControl, i); };
  FControls.mask = new TFlagDisplayWidget(FStation->Port().FMaskDisplay, OutputFlagImages());
  FControls.mask->OnClick = [this](int i) { FStation->ClickPortFlag(TStation::TPortWord::kMask, i); };
  FControls.controlLabel = new QLabel(QStringLiteral("Control"));
  FControls.maskLabel = new QLabel(QStringLiteral("Mask"));
  wordRows->addWidget(FControls.controlLabel, 0, 0);
  wordRows->addWidget(new TFlagFrame(kBlue, FControls.control), 0, 1, Qt::AlignRight);
  wordRows->addWidget(FControls.maskLabel, 1, 0);
  wordRows->addWidget(new TFlagFrame(kBlue, FControls.mask), 1, 1, Qt::AlignRight);
  groups->addWidget(words);
  return column;
}

QWidget* TMainForm::BuildEventsGroup() {
  // Every control at the place the group's design gives it.
  auto* group = new QGroupBox(QStringLiteral("Events of Status"));
  group->setFixedSize(665, 41);

  FControls.call = new QCheckBox(QStringLiteral("Call"), group);
  FControls.call->move(8, 16);
  connect(FControls.call, &QCheckBox::clicked, this, [this](bool on) { FStation->SetCall(on); });

  FControls.phone = new QLineEdit(group);
  FControls.phone->setGeometry(56, 13, 75, 21);
  FControls.phone->installEventFilter(new TPhoneKeyFilter(FControls.phone));
  connect(FControls.phone, &QLineEdit::textEdited, this,
          [this](const QString& text) { FStation->Settings().phoneText = ToCore(text); });

  FControls.message = new QLineEdit(group);
  FControls.message->setGeometry(136, 13, 185, 21);
  connect(FControls.message, &QLineEdit::textEdited, this,
          [this](const QString& text) { FStation->Settings().messageText = ToCore(text); });

  Label(QStringLiteral("IN bits"), group, {326, 18});
  FControls.inBits = new TInBitsBox(group);
  FControls.inBits->setGeometry(360, 13, 49, 21);
  FControls.inBits->setRange(0, 256);
  QFont bold = FControls.inBits->font();
  bold.setBold(true);
  FControls.inBits->setFont(bold);
  connect(FControls.inBits, &QSpinBox::valueChanged, this, [this](int value) { FStation->Settings().inBits = value; });

  FControls.onEdge = new QCheckBox(QStringLiteral("On |"), group);
  FControls.onEdge->move(415, 16);
  FControls.onEdge->setToolTip(QStringLiteral("Front"));
  connect(FControls.onEdge, &QCheckBox::clicked, this, [this](bool on) { FStation->Settings().onEdge = on; });

  FControls.statusLabel = Label(QStringLiteral("Status"), group, {459, 17});
  FControls.statusLabel->setToolTip(QStringLiteral("STATUS"));
  FControls.status = new TFlagDisplayWidget(FStation->StatusDisplay(), StatusFlagImages());
  FControls.status->setToolTip(QStringLiteral("Status"));
  auto* frame = new TFlagFrame(kAqua, FControls.status, group);
  frame->move(493, 11);
  return group;
}

QWidget* TMainForm::BuildRunBar() {
  auto* bar = new QFrame;
  bar->setFixedHeight(28);
  Paint(bar, kButtonShadow);

  auto readout = [bar](int x, int width) {
    auto* label = new QLabel(QStringLiteral("00:00:00.000"), bar);
    label->setGeometry(x, 4, width, 20);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    Paint(label, Qt::white);
    return label;
  };
  FControls.dateText = readout(8, 84);
  FControls.timeText = readout(100, 78);
  FControls.elapsedText = readout(184, 90);

  auto button = [bar](const QString& text, int x, int width) {
    auto* b = new QPushButton(text, bar);
    b->setGeometry(x, 3, width, 22);
    return b;
  };
  FControls.modemStart = button(QStringLiteral("Start"), 292, 75);
  connect(FControls.modemStart, &QPushButton::clicked, this, [this] { FStation->SendMessage(); });
  FControls.step = button(QStringLiteral("Step"), 420, 40);
  FControls.step->setFlat(true);
  connect(FControls.step, &QPushButton::clicked, this, [this] { FStation->StepOnce(); });

  FControls.disable = new QCheckBox(QStringLiteral("Disable"), bar);
  FControls.disable->setGeometry(465, 3, 62, 22);
  connect(FControls.disable, &QCheckBox::clicked, this, [this](bool on) { FStation->Port().Disable = on; });
  FControls.loop = new QCheckBox(QStringLiteral("Loop"), bar);
  FControls.loop->setGeometry(529, 3, 52, 22);
  connect(FControls.loop, &QCheckBox::clicked, this, [this](bool on) { FStation->Settings().loop = on; });

  FControls.start = button(QStringLiteral("Start"), 584, 38);
  connect(FControls.start, &QPushButton::clicked, this, [this] { FStation->Start(); });
  FControls.stop = button(QStringLiteral("Stop"), 624, 38);
  connect(FControls.stop, &QPushButton::clicked, this, [this] { FStation->Stop(); });
  return bar;
}

void TMainForm::SetModeWindow(TModeWindow* window) {
  FModeWindow = window;
  if (FModeWindow) FModeWindow->SetOpacity(FStation->View().modeOpacity);
}

void TMainForm::ShowAsStarted() {
  if (QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
  FShown = true;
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
  if (!view.dateText.empty()) SetText(FControls.dateText, FromCore(view.dateText));
  if (!view.timeText.empty()) SetText(FControls.timeText, FromCore(view.timeText));
  SetText(FControls.elapsedText, FromCore(view.elapsedText));
  SetText(FControls.statusLabel, FromCore(view.statusLabel));
  SetText(FControls.controlLabel, FromCore(view.controlLabel));
  SetText(FControls.maskLabel, FromCore(view.maskLabel));
  SetText(FControls.activity, PictogramText(view.activityText));
  if (FControls.start->text() != FromCore(view.startButtonText)) FControls.start->setText(FromCore(view.startButtonText));
  if (FControls.modemStart->text() != FromCore(view.modemButtonText)) {
    FControls.modemStart->setText(FromCore(view.modemButtonText));
  }

  // The controls as the station holds them (a file or the modem may have
  // changed them); setting them this way reports nothing back.
  FControls.loop->setChecked(settings.loop);
  FControls.disable->setChecked(FStation->Port().Disable);
  FControls.call->setChecked(settings.call);
  FControls.onEdge->setChecked(settings.onEdge);
  if (QAbstractButton* mode = FControls.inputMode->button(settings.inputMode)) mode->setChecked(true);
  {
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

  ShowWindowState();
}

void TMainForm::ShowWindowState() {
  const TStationView& view = FStation->View();
  if (FModeWindow) FModeWindow->SetOpacity(view.modeOpacity);
  if (view.closeRequested) CloseWindow();
  if (!FShown) return;
  if (view.mainOpacity != FShownOpacity) {
    FShownOpacity = view.mainOpacity;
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
  FClosing = true;
  event->accept();
}

void TMainForm::OpenFirstOf(std::initializer_list<const char*> documents) {
  for (const char* document : documents) {
    if (FHost->ShellOpen(document, FStation->ExeDir())) return;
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
