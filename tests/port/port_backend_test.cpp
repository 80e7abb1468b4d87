/*
 * Checks how OpenPortBackend turns a selection string into a backend and what it reports when that
 * fails, the texts that say where a base address is served, and that no backend reads or writes
 * address 0. A "sim:<folder>" selection or a library path picks that backend directly. "ppdev",
 * "direct" and the empty selection depend on the machine, so those tests first open the backends
 * themselves and then expect OpenPortBackend to agree with what they found.
 */
#include "port/port_backend.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "port/backend_direct.h"
#include "port/backend_library.h"
#include "port/backend_ppdev.h"
#include "port/backend_sim.h"
#include "support/temp_dir.h"

namespace tarvok {
namespace {

using test::TempDir;

// What result.tried holds when ppdev or direct cannot be opened; the empty selection joins both
// with " or ".
constexpr const char* kPpdev = "ppdev (/dev/parport*)";
constexpr const char* kDirect = "direct port I/O";

TEST(OpenPortBackend, SimSelectionUsesItsFolder) {
  TempDir folder;
  PortOpenResult result = OpenPortBackend("sim:" + folder.Dir());
  ASSERT_NE(result.backend, nullptr);
  EXPECT_EQ(result.backend->Name(), "sim");
  EXPECT_TRUE(result.backend->SetInput(0x379, 0x40));
  // SetInput on 0x379 creates the file of its four-address block, named after 0x378.
  EXPECT_TRUE(std::filesystem::exists(folder.File("tarvok-port-0378")));
  // Where the registers of a base address are, for the configuration dialog.
  EXPECT_EQ(PortAccessText(result.backend.get(), 0x378), "sim " + folder.File("tarvok-port-0378"));
  // 0x27A lies in the block starting at 0x278, so the text names that block's file.
  EXPECT_EQ(PortAccessText(result.backend.get(), 0x27A), "sim " + folder.File("tarvok-port-0278"));
  EXPECT_EQ(PortAccessText(nullptr, 0x378), "none: no port access");
}

TEST(OpenPortBackend, LibrarySelectionLoadsThePath) {
  PortOpenResult result = OpenPortBackend(FAKE_PORT_LIBRARY);
  ASSERT_NE(result.backend, nullptr);
  EXPECT_EQ(result.backend->Name(), FAKE_PORT_LIBRARY);
  EXPECT_EQ(result.backend->Describe(0x278), std::string("library ") + FAKE_PORT_LIBRARY);
  result.backend->Out32(0x278, 0x12);
  EXPECT_EQ(result.backend->Inp32(0x278), 0x12);
}

TEST(OpenPortBackend, ANamedSelectionThatFailsNamesItselfAndWhy) {
  TempDir folder;
  folder.Write("plain", "x");
  // Each case gives the selection, what result.tried must name and a part of result.reason; a sim
  // selection is tried as "sim (<folder>)".
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {folder.File("missing.so"), folder.File("missing.so"), "No such file or directory"},
      {FAKE_PORT_LIBRARY_WITHOUT_OUT32, FAKE_PORT_LIBRARY_WITHOUT_OUT32, "it has no entry Out32"},
      {"sim:" + folder.File("plain/sub"), "sim (" + folder.File("plain/sub") + ")", "Not a directory"},
      {"sim:" + folder.File("absent"), "sim (" + folder.File("absent") + ")", "no such folder"},
  };
  for (const auto& [selection, tried, reason] : cases) {
    PortOpenResult result = OpenPortBackend(selection);
    EXPECT_EQ(result.backend, nullptr) << selection;
    EXPECT_EQ(result.tried, tried) << selection;
    EXPECT_THAT(result.reason, testing::HasSubstr(reason)) << selection;
  }
  // The failed sim selection did not create its missing folder.
  EXPECT_FALSE(std::filesystem::exists(folder.File("absent")));
}

// Address 0 is the PC's DMA controller: whatever a file or a dialog says, no
// backend touches it, and each says why when asked.
TEST(PortBackends, NoneReadsOrWritesAddressZero) {
  TempDir sim;
  TempDir proc;
  TempDir dev;
  std::filesystem::create_directories(proc.File("parport0"));
  proc.Write("parport0/base-addr", "0\n");  // a kernel that listed a port at 0
  dev.Write("parport0", "");

  std::vector<std::pair<uint16_t, int>> directCalls;  // (address, 0 read / 1 write / 2 ioperm)
  PortIo io;
  // Every ioperm request is granted, so a refusal of address 0 has to come from the backend
  // itself.
  io.ioperm = [&](unsigned long from, unsigned long, int) {
    directCalls.emplace_back(static_cast<uint16_t>(from), 2);
    return 0;
  };
  io.inb = [&](uint16_t port) {
    directCalls.emplace_back(port, 0);
    return uint8_t{0x5A};
  };
  io.outb = [&](uint8_t, uint16_t port) { directCalls.emplace_back(port, 1); };

  std::vector<std::unique_ptr<IPortBackend>> backends;
  backends.push_back(std::make_unique<SimBackend>(sim.Dir()));
  backends.push_back(std::make_unique<DirectBackend>(io));
  backends.push_back(std::make_unique<LibraryBackend>(FAKE_PORT_LIBRARY));
  // Its proc tree lists parport0 at base 0 and a device file exists for it, so only the backend's
  // own check keeps it away.
  backends.push_back(std::make_unique<PpdevBackend>(proc.Dir(), dev.Dir()));
  for (auto& backend : backends) {
    SCOPED_TRACE(backend->Name());
    directCalls.clear();
    backend->Out32(0, 0x55);
    EXPECT_EQ(backend->Inp32(0), 0);
    EXPECT_FALSE(backend->SetInput(0, 0x55));
    // All four backends give the same refusal text, the one RefusedAddressText returns.
    EXPECT_EQ(backend->WhyUnreachable(0), RefusedAddressText());
    // Direct I/O may ask for or touch other addresses, but no recorded ioperm, read or write may
    // name 0.
    for (const auto& call : directCalls) EXPECT_NE(call.first, 0) << call.second;
  }
  // The sim backend did not even create the block file for address 0.
  EXPECT_FALSE(std::filesystem::exists(sim.File("tarvok-port-0000")));
  // What the library holds at 0, asked directly: nothing was written there.
  void* library = dlopen(FAKE_PORT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  auto inp32 = reinterpret_cast<short (*)(short)>(dlsym(library, "Inp32"));
  ASSERT_NE(inp32, nullptr);
  EXPECT_EQ(inp32(0), 0);
  dlclose(library);
}

// ppdev and direct depend on the machine: the expectation follows what the
// backends themselves say about it.
TEST(OpenPortBackend, HardwareSelectionsNameThemselvesWhenTheyFail) {
  // Opening the backends directly tells what this machine offers; each selection is then expected
  // to match.
  bool ppdev = PpdevBackend().Opened();
  bool direct = DirectBackend().Opened();
  const std::tuple<std::string, bool, std::string> cases[] = {
      {"ppdev", ppdev, kPpdev},
      {"direct", direct, kDirect},
  };
  for (const auto& [selection, available, tried] : cases) {
    PortOpenResult result = OpenPortBackend(selection);
    if (available) {
      ASSERT_NE(result.backend, nullptr) << selection;
      // An opened hardware backend is named by its selection word.
      EXPECT_EQ(result.backend->Name(), selection);
    } else {
      EXPECT_EQ(result.backend, nullptr) << selection;
      EXPECT_EQ(result.tried, tried) << selection;
    }
  }
}

TEST(OpenPortBackend, NoSelectionTakesPpdevThenDirectElseNamesBoth) {
  bool ppdev = PpdevBackend().Opened();
  bool direct = DirectBackend().Opened();
  // The empty selection tries ppdev first and falls back to direct.
  PortOpenResult result = OpenPortBackend("");
  if (ppdev || direct) {
    ASSERT_NE(result.backend, nullptr);
    EXPECT_EQ(result.backend->Name(), ppdev ? "ppdev" : "direct");
  } else {
    EXPECT_EQ(result.backend, nullptr);
    EXPECT_EQ(result.tried, std::string(kPpdev) + " or " + kDirect);
    // The fixed failure sentence is built around result.tried.
    EXPECT_EQ(PortFailureMessage(result.tried),
              "Could not load ppdev (/dev/parport*) or direct port I/O. "
              "This Application won't be able to access the parallel port");
  }
}

}  // namespace
}  // namespace tarvok
