#include "port/port_backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "port/backend_direct.h"
#include "port/backend_ppdev.h"
#include "support/temp_dir.h"

namespace tarvok {
namespace {

using test::TempDir;

constexpr const char* kPpdev = "ppdev (/dev/parport*)";
constexpr const char* kDirect = "direct port I/O";

TEST(OpenPortBackend, SimSelectionUsesItsFolder) {
  TempDir folder;
  PortOpenResult result = OpenPortBackend("sim:" + folder.Dir());
  ASSERT_NE(result.backend, nullptr);
  EXPECT_EQ(result.backend->Name(), "sim");
  EXPECT_TRUE(result.backend->SetInput(0x379, 0x40));
  EXPECT_TRUE(std::filesystem::exists(folder.File("tarvok-port-0378")));
  // Where the registers of a base address are, for the configuration dialog.
  EXPECT_EQ(PortAccessText(result.backend.get(), 0x378), "sim " + folder.File("tarvok-port-0378"));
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

TEST(OpenPortBackend, ANamedSelectionThatFailsNamesItself) {
  TempDir folder;
  folder.Write("plain", "x");
  const std::pair<std::string, std::string> cases[] = {
      {folder.File("missing.so"), folder.File("missing.so")},
      {FAKE_PORT_LIBRARY_WITHOUT_OUT32, FAKE_PORT_LIBRARY_WITHOUT_OUT32},
      {"sim:" + folder.File("plain/sub"), "sim (" + folder.File("plain/sub") + ")"},
  };
  for (const auto& [selection, tried] : cases) {
    PortOpenResult result = OpenPortBackend(selection);
    EXPECT_EQ(result.backend, nullptr) << selection;
    EXPECT_EQ(result.tried, tried) << selection;
  }
}

// ppdev and direct depend on the machine: the expectation follows what the
// backends themselves say about it.
TEST(OpenPortBackend, HardwareSelectionsNameThemselvesWhenTheyFail) {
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
  PortOpenResult result = OpenPortBackend("");
  if (ppdev || direct) {
    ASSERT_NE(result.backend, nullptr);
    EXPECT_EQ(result.backend->Name(), ppdev ? "ppdev" : "direct");
  } else {
    EXPECT_EQ(result.backend, nullptr);
    EXPECT_EQ(result.tried, std::string(kPpdev) + " or " + kDirect);
    EXPECT_EQ(PortFailureMessage(result.tried),
              "Could not load ppdev (/dev/parport*) or direct port I/O. "
              "This Application won't be able to access the parallel port");
  }
}

}  // namespace
}  // namespace tarvok
