#pragma once
// The pictures of a flag display: one per flag value (0 off, 1 on, 2 keep),
// all square and of one size. A null picture leaves its cell empty.

#include <QPixmap>
#include <array>

namespace tarvok::ui {

struct TFlagImages {
  int cellSize = 16;
  std::array<QPixmap, 3> pictures;
};

// 16 pixels, three-valued (steps and the step editor): a green ball (off), a
// red square (on), a grey downward arrow (keep).
TFlagImages StepFlagImages();
// 20 pixels, two-valued: the output lines of the data, control and mask
// registers, a dark lamp (off) and a lit one (on).
TFlagImages OutputFlagImages();
// 20 pixels, two-valued: the input lines of the status register, an open
// socket (off) and a green light in it (on).
TFlagImages StatusFlagImages();

}  // namespace tarvok::ui
