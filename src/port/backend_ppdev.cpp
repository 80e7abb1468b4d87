/*
 * Reaches I/O addresses through the kernel's ppdev parallel-port devices. The constructor reads
 * each parportN base address from the proc folder and opens each parportN device in the dev
 * folder; an address is routed by base to a port number and register offset, then to the opened
 * device of that number. Each Inp32 or Out32 claims the port, does one ioctl and releases it under
 * the backend's mutex.
 */
#include "port/backend_ppdev.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tarvok {
namespace {

constexpr std::string_view kPrefix = "parport";

// N of a name "parportN"; none for any other name.
std::optional<int> ParportNumber(std::string_view name) {
  // e.g. "parport0" gives 0, while "parport", "parport1a" and "parport-1" give none; the sign
  // check is needed because from_chars on an int takes a minus.
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return std::nullopt;
  std::string_view digits = name.substr(kPrefix.size());
  int number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (ec != std::errc() || end != digits.data() + digits.size() || number < 0) return std::nullopt;
  return number;
}

std::optional<uint16_t> FirstNumber(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string::npos) return std::nullopt;
  unsigned long value = 0;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, value);
  // The number must end the text or be followed by white space, so "888\t1912" gives 888 (0x378);
  // anything above 0xFFFF is no address.
  if (ec != std::errc() || (end != last && !std::isspace(static_cast<unsigned char>(*end))) ||
      value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// The parportN entries of a folder, in the order of N.
std::vector<std::pair<int, std::filesystem::path>> ParportEntries(const std::string& root) {
  std::vector<std::pair<int, std::filesystem::path>> entries;
  std::error_code error;
  // The error_code turns a missing or unreadable folder into an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    if (auto number = ParportNumber(entry.path().filename().string())) {
      entries.emplace_back(*number, entry.path());
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

std::vector<ParportBase> ReadParportBases(const std::string& procRoot) {
  std::vector<ParportBase> ports;
  for (const auto& [number, folder] : ParportEntries(procRoot)) {
    // A port whose base-addr is missing or unreadable is left out, and so cannot be routed.
    if (auto base = FirstNumber(folder / "base-addr")) ports.push_back({number, *base});
  }
  return ports;
}

std::optional<ParportRoute> RouteAddress(const std::vector<ParportBase>& ports, uint16_t address) {
  // Registers do not wrap past 0xFFFF: address 1 is not the status of a port at 0xFFFF.
  for (int offset = 0; offset <= 2; ++offset) {
    for (const ParportBase& port : ports) {
      if (int{port.base} + offset == int{address}) return ParportRoute{port.number, offset};
    }
  }
  return std::nullopt;
}

PpdevBackend::PpdevBackend(const std::string& procRoot, const std::string& devRoot)
    : bases_(ReadParportBases(procRoot)) {
  for (const auto& [number, path] : ParportEntries(devRoot)) {
    // Each device that opens is kept; one that does not is skipped, and only the first such
    // failure is recorded.
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      devices_.push_back({number, path.string(), fd});
    } else if (failure_.empty()) {
      failure_ = "cannot open " + path.string() + ": " + std::strerror(errno);
    }
  }
  if (devices_.empty() && failure_.empty()) failure_ = "no parallel port device in " + devRoot;
}

PpdevBackend::~PpdevBackend() {
  for (const Device& device : devices_) close(device.fd);
}

const PpdevBackend::Device* PpdevBackend::Find(int number) const {
  for (const Device& device : devices_) {
    if (device.number == number) return &device;
  }
  return nullptr;
}

std::optional<PpdevBackend::Target> PpdevBackend::Route(uint16_t address) const {
  auto route = RouteAddress(bases_, address);
  if (!route) return std::nullopt;
  const Device* device = Find(route->number);
  // An address needs both a base the kernel lists and an opened device of the same number.
  if (!device) return std::nullopt;
  return Target{device->path, route->offset};
}

std::string PpdevBackend::Describe(uint16_t base) const {
  auto target = Route(base);
  if (!target) {
    char address[8];
    std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(base));
    return std::string("ppdev: no opened parport has ") + address;
  }
  // An address inside a port starts at its status or control register.
  if (target->offset != 0) return "ppdev " + target->device + " from register " + std::to_string(target->offset);
  return "ppdev " + target->device;
}

bool PpdevBackend::Claim(int fd) {
  // Blocks while another process holds the port; a signal only interrupts.
  int result;
  do {
    // EINTR is retried; any other failure makes the access read 0 or write nothing.
    result = ioctl(fd, PPCLAIM);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

std::string PpdevBackend::WhyUnreachable(uint16_t port) {
  if (port == kRefusedAddress) return RefusedAddressText();
  if (!Opened()) return failure_;
  if (Route(port)) return {};
  char text[64];
  std::snprintf(text, sizeof text, "no opened parallel port has address 0x%04X", unsigned{port});
  std::string why = text;
  // e.g. "no opened parallel port has address 0x0300 (the kernel lists parport0 at 0x0378,
  // parport1 at 0x0278)".
  for (size_t i = 0; i < bases_.size(); ++i) {
    std::snprintf(text, sizeof text, "%sparport%d at 0x%04X", i == 0 ? " (the kernel lists " : ", ",
                  bases_[i].number, unsigned{bases_[i].base});
    why += text;
  }
  if (!bases_.empty()) why += ")";
  return why;
}

int16_t PpdevBackend::Inp32(uint16_t port) {
  if (port == kRefusedAddress) return 0;
  auto route = RouteAddress(bases_, port);
  const Device* device = route ? Find(route->number) : nullptr;
  if (!device) return 0;
  static constexpr unsigned long kRead[] = {PPRDATA, PPRSTATUS, PPRCONTROL};
  unsigned char value = 0;
  // The lock spans claim, access and release, so two threads never interleave their claims and
  // ioctls.
  std::lock_guard lock(accessMutex_);
  if (!Claim(device->fd)) return 0;
  if (ioctl(device->fd, kRead[route->offset], &value) != 0) value = 0;
  // Release follows even a failed read, so the port is not left claimed.
  ioctl(device->fd, PPRELEASE);
  return value;
}

void PpdevBackend::Out32(uint16_t port, int16_t value) {
  if (port == kRefusedAddress) return;
  auto route = RouteAddress(bases_, port);
  const Device* device = route ? Find(route->number) : nullptr;
  // Offset 1, the status register, is never written: ppdev has no call that writes it.
  if (!device || route->offset == 1) return;
  unsigned char byte = static_cast<unsigned char>(value & 0xFF);
  std::lock_guard lock(accessMutex_);
  if (!Claim(device->fd)) return;
  ioctl(device->fd, route->offset == 0 ? PPWDATA : PPWCONTROL, &byte);
  ioctl(device->fd, PPRELEASE);
}

}  // namespace tarvok
