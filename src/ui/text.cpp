/*
 * Converts between core byte strings and QString one character at a time through the code-page
 * tables, so the character count stays the same both ways.
 */
#include "ui/text.h"

#include "engine/cp1251.h"

namespace tarvok::ui {

QString FromCore(const std::string& text) {
  std::u32string wide;
  wide.reserve(text.size());
  for (char c : text) wide.push_back(Cp1251ToUnicode(static_cast<unsigned char>(c)));
  return QString::fromStdU32String(wide);
}

std::string ToCore(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (char32_t c : text.toStdU32String()) {
    std::optional<unsigned char> b = UnicodeToCp1251(c);
    bytes.push_back(static_cast<char>(b ? *b : '?'));
  }
  return bytes;
}

}  // namespace tarvok::ui
