/*
 * Steps the checked time fields for an Add or Delete, each field alone.
 */
#include "station/step_editor.h"

namespace tarvok {

void TStepEditor::AutoChange(int direction) {
  static constexpr std::array<int, kFieldCount> kAmount{1, 1, 1, 100};
  for (int i = 0; i < kFieldCount; ++i) {
    if (!autoChange[static_cast<size_t>(i)]) continue;
    TSpinValue& field = FieldValue(static_cast<Field>(i));
    // The sum is taken in 64 bits so it cannot overflow before the field's rule clamps it.
    field.SetValue(int64_t{field.Value()} + int64_t{direction} * kAmount[static_cast<size_t>(i)]);
  }
}

}  // namespace tarvok
