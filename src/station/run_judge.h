#pragma once
// Whether an unattended copy of a program file would ever end. A copy ends
// once the last step of the array has fired; a step whose moment has passed
// at the start is left out of the pass, so then it would wait for ever.

#include <string>

namespace tarvok {

// Why a copy running `file` would never end ("no such file", "is a folder,
// not a program file", "the file holds no steps", ...), or empty when it will. The file is judged in a station
// of its own, without a port and on a timer that never fires: judging
// touches no port and runs nothing.
std::string WhyUnattendedRunWouldNeverEnd(const std::string& file);

}  // namespace tarvok
