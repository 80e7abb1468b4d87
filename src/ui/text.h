#pragma once
// The core keeps its texts as Windows-1251 bytes; the window shows and takes
// Unicode. These convert at that edge.

#include <QString>
#include <string>

namespace tarvok::ui {

QString FromCore(const std::string& text);
// A character the code page cannot hold becomes '?'.
std::string ToCore(const QString& text);

}  // namespace tarvok::ui
