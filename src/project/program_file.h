#pragma once
// Whether a file named to `run` or `serve` can be a program file at all,
// before a station loads it: the loader takes any bytes and makes an empty
// program of what it cannot read.

#include <string>

namespace tarvok {

// Empty when `file` is a readable regular file of text; else why not:
// "no such file", "is a folder, not a program file", "cannot be read: ...",
// "holds binary data, not a program file".
std::string ProgramFileProblem(const std::string& file);

}  // namespace tarvok
