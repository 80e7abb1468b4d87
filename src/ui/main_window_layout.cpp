// The main window's controls, each area built where the window's design
// places it.

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/flag_display_widget.h"
#include "ui/flag_frame.h"
#include "ui/main_window.h"
#include "ui/step_grid.h"
#include "ui/style.h"
#include "ui/text.h"

namespace tarvok::ui {
namespace {

// Places a label by its top-left corner only, for the hand-placed areas below; the label is
// returned so a caller can keep it.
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
  // Swallows a key press when any character of its text is printable (code 32 or more) and either
  // lies above 127 or is refused by AcceptPhoneKey. Control characters such as Backspace's pass,
  // and keys with no text, like the arrows, never enter the loop. The check against 127 comes
  // first, so only ASCII is narrowed to char; "é" (233) is dropped without asking the station.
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
  // Qt calls this for input that is not yet a valid number; blank or all-space text becomes "0".
  void fixup(QString& input) const override {
    if (input.trimmed().isEmpty()) input = QStringLiteral("0");
  }
};

}  // namespace

// Builds a 32 px sunken strip. The data word's flags sit in a blue frame placed by hand at 13,3,
// and the activity pictograms are right-aligned by a layout that holds only that label.
QWidget* TMainForm::BuildTopBand() {
  auto* band = new QFrame;
  band->setFixedHeight(32);
  band->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  band->setLineWidth(1);
  FillBackground(band, kButtonShadow);

  FControls.data = new TFlagDisplayWidget(FStation->Port().FDataDisplay, OutputFlagImages());
  FControls.data->OnClick = [this](int i) { FStation->ClickPortFlag(TStation::TPortWord::kData, i); };
  auto* frame = new TFlagFrame(kBlue, FControls.data, band);
  frame->move(13, 3);

  FControls.activity = new QLabel(band);
  QFont symbols;
  // Two families are given so symbols missing from the first can come from the second; 24 px keeps
  // the glyphs inside the 32 px strip.
  symbols.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Symbols")});
  symbols.setPixelSize(24);
  FControls.activity->setFont(symbols);
  QPalette colours = FControls.activity->palette();
  colours.setColor(QPalette::WindowText, kYellow);
  FControls.activity->setPalette(colours);
  FControls.activity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* row = new QHBoxLayout(band);
  // The layout moves only the label; the data frame is not added to it and stays where move put
  // it. The 190 px left margin starts the label's area at x 190.
  row->setContentsMargins(190, 0, 6, 0);
  row->addWidget(FControls.activity);
  return band;
}

// Stacks the captions, step grid and message pane with no margins or gaps, except 7 px above the
// pane. Only the grid has stretch 1, so all extra window height goes to it.
QWidget* TMainForm::BuildStepColumn() {
  auto* column = new QWidget;
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  // Each caption above its column; the column starts 8 pixels in.
  auto* captions = new QWidget;
  captions->setFixedSize(441, 24);
  Label(QStringLiteral("Step"), captions, {7 - 8, 7});
  Label(QStringLiteral("Start time"), captions, {71 - 8, 7});
  // For example, the column at 167 puts its caption at x 159.
  Label(QStringLiteral("Repeat interval"), captions, {167 - 8, 7});
  Label(QStringLiteral("Line"), captions, {279 - 8, 7});
  Label(QStringLiteral("State change"), captions, {319 - 8, 7});
  rows->addWidget(captions);

  FControls.grid = new TStepGrid(*FModel);
  FControls.grid->setFixedWidth(441);
  FControls.grid->setMinimumHeight(TStepGrid::kRowHeight * 3);
  ConnectStepEdits(*FControls.grid, *FModel, *FStation);
  // The grid's edit request, such as a double click, opens the time dialog for that row.
  connect(FControls.grid, &TStepGrid::editRequested, this, &TMainForm::EditStep);
  // An auto-run copy never shows its steps: painting one ends the copy, so
  // restoring its window ends the run.
  FControls.grid->SetStepPaintHook([this] {
    const std::string& mode = FStation->RunMode();
    if ((mode == "00" || mode == "000") && !isMinimized()) CloseWindow();
  });
  rows->addWidget(FControls.grid, 1);
  rows->addSpacing(7);

  // The message pane.
  auto* pane = new QScrollArea;
  // Uses the same 441 px width as the captions and the grid, so all three line up.
  pane->setFixedSize(441, 65);
  pane->setFrameShape(QFrame::NoFrame);
  FillBackground(pane->viewport(), Qt::white);
  FControls.logLine = new QLabel;
  FControls.logLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Shows log text literally; a "<" or "&" is never read as markup.
  FControls.logLine->setTextFormat(Qt::PlainText);
  FControls.logLine->setContentsMargins(2, 2, 2, 2);
  pane->setWidget(FControls.logLine);
  // The label fills the pane's width, and when its text is taller than the pane the pane scrolls.
  pane->setWidgetResizable(true);
  rows->addWidget(pane);
  return column;
}

// Builds a 217 px column starting 8 px from the top: the step editor, the input-mode radios, and
// the control and mask words, stacked with no gaps.
QWidget* TMainForm::BuildRightColumn() {
  auto* column = new QWidget;
  column->setFixedWidth(217);
  auto* groups = new QVBoxLayout(column);
  groups->setContentsMargins(0, 8, 0, 0);
  groups->setSpacing(0);

  groups->addWidget(BuildStepEditor());

  auto* modes = new QGroupBox(QStringLiteral("Input mode (F1-F8, save file)"));
  modes->setFixedHeight(64);
  FillBackground(modes, kMoneyGreen);
  auto* modeRows = new QVBoxLayout(modes);
  modeRows->setContentsMargins(8, 2, 4, 2);
  modeRows->setSpacing(0);
  // The group is a plain object owned by the window and keeps its three buttons exclusive; ids 0
  // to 2 are the values SetInputMode receives. idClicked fires only on a click, so checking a
  // button from code does not call SetInputMode.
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
  FillBackground(words, kMoneyGreen);
  // Labels go in column 0 and framed flag displays in column 1, aligned right, one row per word.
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

// Builds a fixed 665 by 41 group with no layout. Each control either writes straight into the
// station's settings or calls one station setter.
QWidget* TMainForm::BuildEventsGroup() {
  // Every control at the place the group's design gives it.
  auto* group = new QGroupBox(QStringLiteral("Events of Status"));
  group->setFixedSize(665, 41);

  FControls.call = new QCheckBox(QStringLiteral("Call"), group);
  FControls.call->move(8, 16);
  connect(FControls.call, &QCheckBox::clicked, this, [this](bool on) { FStation->SetCall(on); });

  FControls.phone = new QLineEdit(group);
  FControls.phone->setGeometry(56, 13, 75, 21);
  // The filter's parent is the phone box, so it is destroyed with the box.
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
  // Accepts 0 to 256. Unlike textEdited, valueChanged also fires when the value is set from code,
  // which writes that same value back into inBits.
  FControls.inBits->setRange(0, 256);
  QFont bold = FControls.inBits->font();
  bold.setBold(true);
  FControls.inBits->setFont(bold);
  connect(FControls.inBits, &QSpinBox::valueChanged, this, [this](int value) { FStation->Settings().inBits = value; });

  FControls.onEdge = new QCheckBox(QStringLiteral("On |"), group);
  FControls.onEdge->move(415, 16);
  FControls.onEdge->setToolTip(QStringLiteral("Front"));
  connect(FControls.onEdge, &QCheckBox::clicked, this, [this](bool on) { FStation->SetOnEdge(on); });

  FControls.statusLabel = Label(QStringLiteral("Status"), group, {459, 17});
  FControls.statusLabel->setToolTip(QStringLiteral("STATUS"));
  // Shows the status word's flags with their own images, in an aqua frame at 493,11.
  FControls.status = new TFlagDisplayWidget(FStation->StatusDisplay(), StatusFlagImages());
  FControls.status->setToolTip(QStringLiteral("Status"));
  auto* frame = new TFlagFrame(kAqua, FControls.status, group);
  frame->move(493, 11);
  return group;
}

// Builds a 28 px strip with every control placed by hand: three clock readouts, the modem's Start,
// then Step, Disable and Loop, and the run's Start and Stop at the right end.
QWidget* TMainForm::BuildRunBar() {
  auto* bar = new QFrame;
  bar->setFixedHeight(28);
  FillBackground(bar, kButtonShadow);

  // Each readout is a white, sunken, bold label at y 4: the date at x 8 (84 wide), the time at 100
  // (78 wide) and the elapsed time at 184 (90 wide).
  auto readout = [bar](int x, int width) {
    auto* label = new QLabel(QStringLiteral("00:00:00.000"), bar);
    label->setGeometry(x, 4, width, 20);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    FillBackground(label, Qt::white);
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
  // This Start sends the modem message; the run itself is started by the other Start at x 584.
  connect(FControls.modemStart, &QPushButton::clicked, this, [this] { FStation->SendMessage(); });
  FControls.step = button(QStringLiteral("Step"), 420, 40);
  FControls.step->setFlat(true);
  connect(FControls.step, &QPushButton::clicked, this, [this] { FStation->StepOnce(); });

  FControls.disable = new QCheckBox(QStringLiteral("Disable"), bar);
  FControls.disable->setGeometry(465, 3, 62, 22);
  // Disable is written straight into the port and Loop straight into the settings, with no station
  // method in between.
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

}  // namespace tarvok::ui
