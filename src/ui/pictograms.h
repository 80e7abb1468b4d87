#pragma once
// The activity indicator of the top band: the poll cycle turns a row of
// letters one place per idle tick, and the window shows each letter as a
// pictogram.

#include <QString>
#include <string>

namespace tarvok::ui {

// Each letter of the indicator's row as its pictogram; any other character
// as itself.
QString PictogramText(const std::string& letters);

}  // namespace tarvok::ui
