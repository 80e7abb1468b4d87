#pragma once
// Colours and fonts the window's pieces share.

#include <QColor>
#include <QFont>

class QWidget;

namespace tarvok::ui {

inline const QColor kSilver{192, 192, 192};
inline const QColor kButtonShadow{128, 128, 128};
inline const QColor kDarkGreen{0, 64, 0};    // exact start times and dates
inline const QColor kMaroon{128, 0, 0};      // the milliseconds of offsets
inline const QColor kCurrentStep{255, 0, 0}; // the number of the step fired last
inline const QColor kAqua{0, 255, 255};
inline const QColor kBlue{0, 0, 255};
inline const QColor kMoneyGreen{192, 220, 192};
inline const QColor kYellow{255, 255, 0};

// The main window's font: the size of the classic 8-point dialog font.
QFont WindowFont();

// Fills the widget's background with `colour`.
void FillBackground(QWidget* widget, const QColor& colour);

// The step grid's font: narrow enough that a date and a time side by side fit
// the 130-pixel start-time column.
QFont GridFont();

}  // namespace tarvok::ui
