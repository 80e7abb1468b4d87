#pragma once
// A rounded frame in a colour of its own around one of the window's flag
// displays: by default 164 x 22 pixels, the display 2 pixels in from the left
// and 1 from the top.

#include <QColor>
#include <QWidget>

namespace tarvok::ui {

class TFlagFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kSize{164, 22};

  // Takes `content` as its child, placed at `contentAt`.
  TFlagFrame(const QColor& colour, QWidget* content, QWidget* parent = nullptr, QSize size = kSize,
             QPoint contentAt = {2, 1});

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor FColour;
};

}  // namespace tarvok::ui
