// Remote control: what a front end's network bridge does to the outputs.
// Each command becomes a state word for ApplyState's conversion, as a
// function key's does, on the register the command names.

#include "station/station.h"

namespace tarvok {
namespace {

int32_t Choice(TStation::TOutputRegister target) { return target == TStation::TOutputRegister::kData ? 0 : 1; }

uint32_t AllLines(TStation::TOutputRegister target) {
  return target == TStation::TOutputRegister::kData ? 0xFFu : (1u << TStation::kControlLines) - 1;
}

}  // namespace

bool TStation::SetRegisterLines(TOutputRegister target, uint32_t value) {
  const uint32_t lines = AllLines(target);
  if (value > lines) return false;
  // The named lines on or off, the register's other lines kept.
  ApplyStateOn((0xFFu & ~lines) << 16 | value, Choice(target));
  return true;
}

bool TStation::SwitchLine(TOutputRegister target, int line, TLineSwitch how) {
  const int count = target == TOutputRegister::kData ? kDataLines : kControlLines;
  if (line < 1 || line > count) return false;
  const uint32_t bit = 1u << (line - 1);
  bool on = how == TLineSwitch::kOn;
  if (how == TLineSwitch::kToggle) on = (RegisterLines(target) & bit) == 0;
  // Every other line kept; this one on, or neither on nor kept: off.
  ApplyStateOn((0xFFu & ~bit) << 16 | (on ? bit : 0u), Choice(target));
  return true;
}

uint32_t TStation::RegisterLines(TOutputRegister target) const {
  if (target == TOutputRegister::kData) return static_cast<uint32_t>(port_.FDataValue.load()) & 0xFFu;
  return port_.FControlDisplay.State() & AllLines(target);
}

std::optional<int32_t> TStation::StepFiredLast() const {
  if (!stepFiredSinceStart_) return std::nullopt;
  return stepFiredLast_.load();
}

}  // namespace tarvok
