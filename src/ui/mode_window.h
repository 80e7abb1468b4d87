#pragma once
// The small "MODE" window: an aqua strip with the struck-through words
// "AUTO CONTROL", almost transparent when created and brought in by the
// window's 100 ms refresh tick. It has no buttons in its title bar and lives
// until the application ends.

#include <QWidget>

class QLabel;

namespace tarvok::ui {

class TModeWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kInitialOpacity = 10;  // of 255

  explicit TModeWindow(QWidget* parent = nullptr);

  // One refresh tick: below 254 the opacity rises by 6, never above 255.
  void RaiseOpacity();
  // The opacity as the station works it out (of 255).
  void SetOpacity(int opacity);
  int Opacity() const { return FOpacity; }
  QLabel* Label() const { return FLabel; }

 private:
  void ApplyOpacity();

  QLabel* FLabel;
  int FOpacity = kInitialOpacity;
};

}  // namespace tarvok::ui
