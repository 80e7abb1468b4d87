#pragma once
// The on-screen face of a TFlagDisplay: eight flag pictures in a row, flag 0
// (line 1) at the left. A left press on a flag and its release (wherever the
// mouse is then) advance that flag and report the change through the
// display's OnChange; a double click advances it twice.

#include <QWidget>
#include <cstdint>
#include <functional>

#include "port/flag_display.h"
#include "ui/flag_images.h"

namespace tarvok::ui {

// Draws the eight flags of `flags` with their top-left corner at `origin`.
// A flag without a picture (value 3, or a picture the set lacks) is left as it is.
void PaintFlags(QPainter& painter, QPoint origin, const TFlagImages& images, const TFlagDisplay& flags);

class TFlagDisplayWidget : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFlagCount = 8;

  TFlagDisplayWidget(TFlagDisplay& display, TFlagImages images, QWidget* parent = nullptr);

  TFlagDisplay& Display() const { return FDisplay; }
  int CellSize() const { return FImages.cellSize; }
  // New pictures; the widget becomes 8 cells wide and one cell high.
  void SetImages(TFlagImages images);
  // Repaints only when the display's State differs from the one on screen:
  // the 100 ms refresh calls this for every display.
  void Refresh();
  // When set, a click calls this with the flag's index instead of the
  // display's own Click (an output word is clicked through the station).
  std::function<void(int index)> OnClick;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Press(QMouseEvent* event);

  TFlagDisplay& FDisplay;
  TFlagImages FImages;
  int FDownIndex = -1;  // the flag under the last left press, -1 when none
  uint32_t FPaintedState;
};

}  // namespace tarvok::ui
