#include "port/backend_ppdev.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarvok {
namespace {

using test::TempDir;

// A /proc/sys/dev/parport look-alike: parportN/base-addr files.
void AddBase(const TempDir& proc, const std::string& entry, const std::string& text) {
  std::filesystem::create_directories(proc.File(entry));
  proc.Write(entry + "/base-addr", text);
}

TEST(ParportBases, ReadsTheFirstNumberOfEachPortInTheOrderOfItsNumber) {
  TempDir proc;
  AddBase(proc, "parport10", "956\t1980\n");
  AddBase(proc, "parport0", "888\t1912\n");
  AddBase(proc, "parport1", "632\n");
  AddBase(proc, "parport2", "none\n");      // not a number
  AddBase(proc, "parport3", "70000\t0\n");  // not an I/O port address
  AddBase(proc, "default", "1\n");          // the driver's settings, not a port
  std::filesystem::create_directories(proc.File("parport4"));  // no base-addr
  std::vector<ParportBase> expected = {{0, 0x378}, {1, 0x278}, {10, 0x3BC}};
  EXPECT_EQ(ReadParportBases(proc.Dir()), expected);
  EXPECT_TRUE(ReadParportBases(proc.File("absent")).empty());
}

TEST(ParportBases, RouteAnAddressToThePortAndRegisterThatHaveIt) {
  const std::vector<ParportBase> ports = {{0, 0x378}, {1, 0x278}, {2, 0xFFFE}};
  struct Case {
    uint16_t address;
    std::optional<ParportRoute> route;
  };
  const Case cases[] = {
      {0x378, ParportRoute{0, 0}},  {0x379, ParportRoute{0, 1}}, {0x37A, ParportRoute{0, 2}},
      {0x37B, std::nullopt},        {0x377, std::nullopt},       {0x27A, ParportRoute{1, 2}},
      {0xFFFF, ParportRoute{2, 1}}, {0x0000, std::nullopt},  // no wrap past 0xFFFF
      {0x3BC, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RouteAddress(ports, c.address), c.route) << c.address;
}

TEST(PpdevBackend, CannotBeHadWithoutAParportDevice) {
  TempDir proc;
  TempDir dev;
  AddBase(proc, "parport0", "888\n");
  dev.Write("parportal", "");  // not parportN
  PpdevBackend port(proc.Dir(), dev.Dir());
  EXPECT_FALSE(port.Opened());
  EXPECT_EQ(port.Route(0x378), std::nullopt);
  EXPECT_EQ(port.Inp32(0x378), 0);
}

// Plain files stand for the devices: they open, so the backend can be had and
// routes addresses, but they take no parport ioctl, as a port that cannot be
// claimed.
TEST(PpdevBackend, RoutesToTheDeviceOfTheListedPortAndGivesZeroWhenUnclaimable) {
  TempDir proc;
  TempDir dev;
  AddBase(proc, "parport0", "888\t1912\n");
  AddBase(proc, "parport2", "956\n");  // listed, but no device
  dev.Write("parport0", "");
  dev.Write("parport1", "");  // a device, but not listed
  PpdevBackend port(proc.Dir(), dev.Dir());
  ASSERT_TRUE(port.Opened());

  using Target = PpdevBackend::Target;
  EXPECT_EQ(port.Route(0x378), (Target{dev.File("parport0"), 0}));
  EXPECT_EQ(port.Route(0x37A), (Target{dev.File("parport0"), 2}));
  EXPECT_EQ(port.Route(0x3BC), std::nullopt);
  EXPECT_EQ(port.Route(0x278), std::nullopt);
  // What the configuration dialog shows for a base address.
  EXPECT_EQ(port.Describe(0x378), "ppdev " + dev.File("parport0"));
  EXPECT_EQ(port.Describe(0x379), "ppdev " + dev.File("parport0") + " from register 1");
  EXPECT_EQ(port.Describe(0x3BC), "ppdev: no opened parport has 03BC");

  port.Out32(0x378, 0x55);
  EXPECT_EQ(port.Inp32(0x378), 0);
  EXPECT_EQ(std::filesystem::file_size(dev.File("parport0")), 0u);
}

}  // namespace
}  // namespace tarvok
