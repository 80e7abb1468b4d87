/*
 * Binds a QAbstractSpinBox's line edit to a TSpinValue. Every change the user makes (typing,
 * stepping, leaving the field) goes to the value first. Refresh then copies the value's text back
 * into the field, and edited is emitted. The value decides what the field shows, and the box
 * applies no correction of its own.
 */
#include "ui/spin_edit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tarvok::ui {

TSpinEdit::TSpinEdit(TSpinValue& value, int maxLength, QWidget* parent) : QAbstractSpinBox(parent), FValue(value) {
  lineEdit()->setMaxLength(maxLength);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  setCorrectionMode(CorrectToPreviousValue);
  lineEdit()->setText(QString::fromStdString(FValue.Text()));
  connect(lineEdit(), &QLineEdit::textEdited, this, &TSpinEdit::Typed);
}

void TSpinEdit::Refresh() {
  QString shown = QString::fromStdString(FValue.Text());
  // Comparing first avoids resetting the text, and with it the cursor, when the value kept exactly
  // what was typed.
  if (lineEdit()->text() != shown) lineEdit()->setText(shown);
}

void TSpinEdit::Typed(const QString& text) {
  FValue.Type(text.toStdString());
  Refresh();
  emit edited();
}

void TSpinEdit::stepBy(int steps) {
  FValue.StepBy(steps);
  Refresh();
  selectAll();
  emit edited();
}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
  for (QChar c : input) {
    bool digit = c >= u'0' && c <= u'9';
    if (!digit && c != u'-' && c != u'+') return QValidator::Invalid;
  }
  return QValidator::Acceptable;
}

// What the field holds is the value's to judge, never the box's.
void TSpinEdit::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  // A read-only or disabled box offers no steps, so the arrows and the Up/Down keys do nothing
  // there.
  if (isReadOnly() || !isEnabled()) return StepNone;
  return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  FValue.Leave();
  Refresh();
  emit edited();
  QAbstractSpinBox::focusOutEvent(event);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit enterPressed();
    event->ignore();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

}  // namespace tarvok::ui
