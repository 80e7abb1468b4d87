/*
 * Prints tarvokctl's errors on standard error, each line starting "tarvokctl: ", with a hint line
 * whenever HintFor finds one for the text. Fail returns kExitFailure for a command to pass on,
 * while PrintStationMessage prints a station's titled message and returns nothing.
 */
#include "cli/diagnostics.h"

#include <cstdio>

namespace tarvok::cli {

int Fail(const std::string& message, const std::string& hint) {
  std::fprintf(stderr, "tarvokctl: %s\n", message.c_str());
  if (!hint.empty()) std::fprintf(stderr, "tarvokctl: hint: %s\n", hint.c_str());
  return kExitFailure;
}

void PrintStationMessage(const std::string& title, const std::string& text) {
  std::string hint = HintFor(text);
  std::fprintf(stderr, "tarvokctl: %s: %s\n", title.c_str(), text.c_str());
  if (!hint.empty()) std::fprintf(stderr, "tarvokctl: hint: %s\n", hint.c_str());
}

std::string HintFor(const std::string& text) {
  // Only a text starting with these exact words gets a hint; a load failure must also mention
  // "parallel port".
  if ((text.starts_with("Could not load ") && text.find("parallel port") != std::string::npos) ||
      text.starts_with("No port access: could not open ")) {
    return "TARVOK_PORT=sim runs on a simulated port; /dev/parport* needs membership of the group lp "
           "(sudo usermod -aG lp $USER, then log in again)";
  }
  if (text.starts_with("Unable to open COM")) {
    return "COMn is the device in TARVOK_COMn (else /dev/ttyS(n-1)); serial devices need membership of "
           "the group dialout (sudo usermod -aG dialout $USER, then log in again)";
  }
  // Empty means no hint line is printed.
  return {};
}

}  // namespace tarvok::cli
