#include "port/backend_library.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace tarvok {
namespace {

TEST(LibraryBackend, PassesAddressAndWholeValueToTheLibrary) {
  LibraryBackend port(FAKE_PORT_LIBRARY);
  ASSERT_TRUE(port.Opened());
  EXPECT_EQ(port.Name(), FAKE_PORT_LIBRARY);

  // The library decides what of the value reaches the port; the backend
  // passes all 16 bits, as the write path (high byte 0xFF) gives them.
  port.Out32(0x378, static_cast<int16_t>(0xFF81));
  EXPECT_EQ(port.Inp32(0x378), static_cast<int16_t>(0xFF81));
  // Addresses of 0x8000 and more are negative shorts to the library; they
  // must reach it as themselves, not folded onto a lower address.
  port.Out32(0x8378, 7);
  port.Out32(0xFFFF, 9);
  EXPECT_EQ(port.Inp32(0x8378), 7);
  EXPECT_EQ(port.Inp32(0xFFFF), 9);
  EXPECT_EQ(port.Inp32(0x378), static_cast<int16_t>(0xFF81));
  EXPECT_FALSE(port.SetInput(0x379, 1));
}

TEST(LibraryBackend, CannotBeHadWithoutBothEntries) {
  test::TempDir folder;
  folder.Write("not-a-library.so", "text\n");
  const std::string cases[] = {
      folder.File("missing.so"),
      folder.File("not-a-library.so"),
      FAKE_PORT_LIBRARY_WITHOUT_OUT32,
  };
  for (const std::string& path : cases) {
    LibraryBackend port(path);
    EXPECT_FALSE(port.Opened()) << path;
    EXPECT_EQ(port.Inp32(0x378), 0) << path;
    port.Out32(0x378, 1);  // nothing to call; must not crash
  }
}

}  // namespace
}  // namespace tarvok
