#pragma once
// A spin edit over a core TSpinValue: the field shows the value's text, and
// typing, the arrows (and Up/Down keys), and leaving the field go to the value,
// whose rules decide what the field then shows. Only digits and signs can be
// typed, up to a number of characters.
//
// Enter is offered to whoever listens (enterPressed) and then passed on, so
// that in a dialog it also presses the default button.

#include <QAbstractSpinBox>

#include "engine/spin_value.h"

namespace tarvok::ui {

class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT

 public:
  TSpinEdit(TSpinValue& value, int maxLength, QWidget* parent = nullptr);

  TSpinValue& Value() const { return FValue; }
  // Shows the value's text when something else changed it.
  void Refresh();

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 signals:
  void enterPressed();
  // The user changed the value: typed, stepped or left the field.
  void edited();

 protected:
  StepEnabled stepEnabled() const override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Typed(const QString& text);

  TSpinValue& FValue;
};

}  // namespace tarvok::ui
