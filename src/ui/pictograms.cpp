/*
 * Replaces each character of the activity row with its pictogram by comparing it against every
 * entry of a fixed letter table. The comparison is case-sensitive, so lower-case letters and any
 * other characters are left as they are.
 */
#include "ui/pictograms.h"

#include "ui/text.h"

namespace tarvok::ui {

QString PictogramText(const std::string& letters) {
  static constexpr struct {
    char letter;
    char16_t symbol;
  } kSymbols[] = {
      {'M', u'\u260E'}, {'Q', u'\u2709'}, {'E', u'\u26A1'}, {'R', u'\u2602'}, {'T', u'\u2600'},
      {'I', u'\u2601'}, {'P', u'\u2605'}, {'A', u'\u266B'}, {'S', u'\u2691'}, {'D', u'\u2699'},
      {'F', u'\u2708'}, {'G', u'\u2693'}, {'H', u'\u2622'}, {'J', u'\u2665'},
  };
  QString shown = FromCore(letters);
  for (QChar& c : shown) {
    for (const auto& s : kSymbols) {
      if (c == QLatin1Char(s.letter)) c = QChar(s.symbol);
    }
  }
  return shown;
}

}  // namespace tarvok::ui
