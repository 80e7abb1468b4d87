// The group "State of step's": the time fields a new step is taken from,
// their "+/-" boxes, the pattern, the register box and the buttons that
// add, edit and delete steps. The fields and boxes are the station's step
// editor; every button is one station operation.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "ui/flag_display_widget.h"
#include "ui/flag_frame.h"
#include "ui/main_window.h"
#include "ui/spin_edit.h"
#include "ui/step_grid.h"
#include "ui/step_grid_model.h"
#include "ui/style.h"
#include "ui/text.h"
#include "ui/time_dialog.h"

namespace tarvok::ui {

// Places every control of the group at fixed pixel positions in a 136 px high box and wires each
// one to a single station call. The fields and boxes start from the station's step editor, and
// ShowStepEditor later brings them back in line with it.
QWidget* TMainForm::BuildStepEditor() {
  auto* group = new QGroupBox(QStringLiteral("State of step's"));
  group->setFixedHeight(136);
  FillBackground(group, kMoneyGreen);
  TStepEditor& editor = FStation->Editor();

  // Each row holds the label text, the left edge shared by label and field, the field width, the
  // character count handed to TSpinEdit and the "+/-" box's left edge. Each label is 16 px wider
  // than its field, so "Milliseconds" gets 64 px.
  static constexpr struct {
    const char* label;
    int x, width, characters, boxX;
  } kFields[] = {{"Hours", 8, 41, 5, 8},
                 {"Minutes", 56, 41, 3, 56},
                 {"Seconds", 104, 41, 3, 104},
                 {"Milliseconds", 161, 48, 4, 160}};
  for (int i = 0; i < TStepEditor::kFieldCount; ++i) {
    const auto& f = kFields[i];
    // The row index is used as the field's enum value, so the table rows must stay in the editor's
    // field order.
    auto field = static_cast<TStepEditor::Field>(i);
    auto* label = new QLabel(QString::fromLatin1(f.label), group);
    label->setGeometry(f.x, 17, f.width + 16, 14);
    auto* edit = new TSpinEdit(editor.FieldValue(field), f.characters, group);
    edit->setGeometry(f.x, 32, f.width, 22);
    FControls.editorFields[static_cast<size_t>(i)] = edit;

    auto* box = new QCheckBox(QStringLiteral("+/-"), group);
    box->setGeometry(f.boxX, 56, 44, 18);
    box->setToolTip(QStringLiteral("Auto change"));
    // Connected to clicked rather than toggled, so only a user's click reaches the station;
    // setChecked in ShowStepEditor emits no clicked and cannot echo the station's state back. The
    // field is captured by value, so each box names its own field.
    connect(box, &QCheckBox::clicked, this, [this, field](bool on) { FStation->SetAutoChange(field, on); });
    FControls.autoChange[static_cast<size_t>(i)] = box;
  }
  // Enter in the seconds adds the step as the fields stand.
  connect(FControls.editorFields[TStepEditor::kSeconds], &TSpinEdit::enterPressed, this, [this] {
    // Uses plain AddStep, whereas the Add button calls AdvanceAndAddStep. The rows are rebuilt and
    // the last one selected only when the station reports success.
    if (FStation->AddStep()) ShowStepsChanged(true);
  });

  FControls.editorFlags = new TFlagDisplayWidget(FStation->EditDisplay(), StepFlagImages());
  // The flags sit 2 px inside a 132 by 20 black frame, placed below the check boxes.
  auto* frame = new TFlagFrame(Qt::black, FControls.editorFlags, group, QSize(132, 20), QPoint(2, 2));
  frame->move(8, 80);

  // The caption comes from the editor and can change later; ShowStepEditor swaps the new text in.
  FControls.registerBox = new QCheckBox(FromCore(editor.registerBoxText), group);
  FControls.registerBox->setGeometry(144, 80, 72, 18);
  FControls.registerBox->setToolTip(QStringLiteral("direct Data or Control"));
  connect(FControls.registerBox, &QCheckBox::clicked, this, [this](bool on) { FStation->SetRegisterChoice(on); });

  auto button = [group](const QString& text, QRect at) {
    auto* b = new QPushButton(text, group);
    b->setGeometry(at);
    return b;
  };
  FControls.add = button(QStringLiteral("Add"), {8, 104, 38, 25});
  connect(FControls.add, &QPushButton::clicked, this, [this] {
    if (FStation->AdvanceAndAddStep()) ShowStepsChanged(true);
  });
  FControls.edit = button(QStringLiteral("Edit"), {48, 104, 38, 25});
  // EditStep itself turns away a row with no step, or any row while the program runs, so no check
  // is made here.
  connect(FControls.edit, &QPushButton::clicked, this, [this] { EditStep(FControls.grid->SelectedRow()); });
  FControls.remove = button(QStringLiteral("Delete"), {88, 104, 48, 25});
  connect(FControls.remove, &QPushButton::clicked, this, [this] {
    // Passing false leaves the selection as the grid keeps it after the rows are rebuilt.
    if (FStation->DeleteStep(FControls.grid->SelectedRow())) ShowStepsChanged(false);
  });

  FControls.editorStep = button(QStringLiteral("Step"), {144, 108, 45, 21});
  FControls.editorStep->setFlat(true);
  connect(FControls.editorStep, &QPushButton::clicked, this, [this] { FStation->StepOnce(); });
  // A half-lit circle: every line on or off.
  FControls.allOnOff = button(QString(QChar(0x25D0)), {194, 109, 20, 20});
  FControls.allOnOff->setFlat(true);
  FControls.allOnOff->setToolTip(QStringLiteral("All On/Off"));
  connect(FControls.allOnOff, &QPushButton::clicked, this, [this] { FStation->AllOnOff(); });
  return group;
}

// Brings every editor control up to the station's current state. None of the setChecked calls emit
// clicked, so none of the station setters wired above run again.
void TMainForm::ShowStepEditor() {
  const TStepEditor& editor = FStation->Editor();
  for (TSpinEdit* field : FControls.editorFields) field->Refresh();
  for (size_t i = 0; i < FControls.autoChange.size(); ++i) FControls.autoChange[i]->setChecked(editor.autoChange[i]);
  // The register box follows the station's settings, not the editor.
  FControls.registerBox->setChecked(FStation->Settings().controlRegisterChosen);
  // The text is only set when it differs from the text already shown.
  if (QString text = FromCore(editor.registerBoxText); FControls.registerBox->text() != text) {
    FControls.registerBox->setText(text);
  }
  FControls.editorFlags->Refresh();
}

void TMainForm::ShowStepsChanged(bool selectLast) {
  // Recording the count marks that the grid already follows this many steps.
  FShownStepCount = FStation->Program().Count();
  FModel->StepsChanged();
  // For example, with 5 steps row 4 is selected.
  if (selectLast) FControls.grid->SelectRow(FModel->rowCount() - 1);
  FControls.grid->viewport()->update();
}

void TMainForm::EditStep(int row) {
  // Returns nothing for a row with no step or while the program runs; no dialog opens, and
  // EndStepEdit is not called.
  auto times = FStation->BeginStepEdit(row);
  if (!times) return;
  // Stays empty when the dialog is cancelled, so EndStepEdit is called on both paths and receives
  // nothing on a cancel.
  std::optional<TStepTimes> ok;
  {
    // Made for this edit only: each edit starts from the dialog's first state.
    TTimeDialog dialog(Now, this);
    dialog.Load(*times);
    if (dialog.exec() == QDialog::Accepted) ok = dialog.Results();
  }
  // The rows are rebuilt only when the station reports that the step changed.
  if (FStation->EndStepEdit(ok)) ShowStepsChanged(false);
}

}  // namespace tarvok::ui
