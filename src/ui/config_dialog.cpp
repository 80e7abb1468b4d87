/*
 * Builds the fixed-size Configuration dialog from a TConfigDialogState: three LPT radios plus a
 * custom radio with a typed address, a COM port spin edit working on FComPort, and a read-only
 * line naming what serves the chosen address. State reads the controls back into a fresh
 * TConfigDialogState. ShowChoice calls State, passes the radio and address text through
 * ConfigResultBase and PortAccessText, and puts the result in the read-only line. It runs once at
 * the end of the constructor and again on each radio click or address edit, so the line follows
 * the fields as they change.
 */
#include "ui/config_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "port/config_dialog.h"
#include "port/port_backend.h"
#include "ui/spin_edit.h"
#include "ui/style.h"
#include "ui/text.h"

namespace tarvok::ui {

TConfigDialog::TConfigDialog(const TConfigDialogState& state, const IPortBackend* backend, QWidget* parent)
    : QDialog(parent), FBackend(backend) {
  setWindowTitle(QStringLiteral("Configuration"));
  setFont(WindowFont());
  setFixedSize(kClientSize);
  TConfigDialogControls& c = FControls;

  auto* group = new QGroupBox(QStringLiteral("IO-Port "), this);
  group->setGeometry(8, 6, 209, 144);
  c.radios = new QButtonGroup(this);
  const char* names[] = {"LPT 1", "LPT 2", "LPT 3"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(names[i]), group);
    radio->setGeometry(12, 18 + 20 * i, 80, 20);
    c.radios->addButton(radio, i);
  }
  auto* custom = new QRadioButton(group);
  custom->setGeometry(12, 80, 20, 20);
  // The custom radio has no text: the address box beside it serves as its label, and its id
  // kRadioCustom tells it apart from the LPT ids 0 to 2.
  c.radios->addButton(custom, kRadioCustom);
  c.address = new QLineEdit(FromCore(state.addressText), group);
  c.address->setGeometry(32, 79, 80, 21);

  c.backend = new QLineEdit(group);
  c.backend->setGeometry(12, 106, 185, 21);
  c.backend->setReadOnly(true);
  c.backend->setFrame(false);
  // The read-only, frameless line takes the window's colour so it reads as a label, though its
  // text can still be scrolled and selected.
  FillBackground(c.backend, palette().color(QPalette::Window));

  auto* comLabel = new QLabel(QStringLiteral("# COM"), group);
  comLabel->setGeometry(124, 20, 40, 16);
  // The spin edit is built on FComPort, so the value set here is what it shows and what State
  // reads back.
  FComPort.SetValue(state.comPort);
  c.comPort = new TSpinEdit(FComPort, 3, group);
  c.comPort->setGeometry(124, 38, 60, 22);

  c.ok = new QPushButton(QStringLiteral("Ok"), this);
  c.ok->setGeometry(22, 158, 80, 25);
  c.ok->setDefault(true);
  c.cancel = new QPushButton(QStringLiteral("Cancel"), this);
  c.cancel->setGeometry(122, 158, 80, 25);
  connect(c.ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(c.cancel, &QPushButton::clicked, this, &QDialog::reject);

  // A state.radio that matches no button leaves every radio unchecked, and State then reports -1.
  if (QAbstractButton* chosen = c.radios->button(state.radio)) chosen->setChecked(true);
  connect(c.radios, &QButtonGroup::idClicked, this, &TConfigDialog::ShowChoice);
  connect(c.address, &QLineEdit::textChanged, this, &TConfigDialog::ShowChoice);
  // Sets the address box's enabled state and the backend line before the dialog is first shown.
  ShowChoice();
}

TConfigDialogState TConfigDialog::State() const {
  TConfigDialogState state;
  state.radio = FControls.radios->checkedId();
  state.addressText = ToCore(FControls.address->text());
  state.comPort = FComPort.Value();
  return state;
}

void TConfigDialog::ShowChoice() {
  // The address box is for the custom address only.
  FControls.address->setEnabled(FControls.radios->checkedId() == kRadioCustom);
  TConfigDialogState state = State();
  QString text = FromCore(PortAccessText(FBackend, ConfigResultBase(state.radio, state.addressText)));
  FControls.backend->setText(text);
  FControls.backend->setToolTip(text);
  // setText leaves the cursor at the end, so a long text would show only its tail without this.
  FControls.backend->setCursorPosition(0);
}

}  // namespace tarvok::ui
