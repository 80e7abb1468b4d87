// The example files: each loads without warnings, and each is exactly what a
// save with the matching window inputs writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "station/station.h"
#include "support/station_harness.h"

namespace tarvok {
namespace {

// The folder is found from this source file's own path, so it does not depend on the working
// directory the tests run in.
const std::filesystem::path kExamples = std::filesystem::path(__FILE__).parent_path() / "../../examples";

std::string Example(const std::string& name) { return (kExamples / name).string(); }

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode keeps CR LF pairs untranslated, so the files compare byte for byte.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ExamplesTest, EveryExampleLoadsWithoutWarnings) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    std::string path = entry.path().string();
    // Only .rtp and .gsm files are examples; anything else in the folder is skipped.
    if (!path.ends_with(".rtp") && !path.ends_with(".gsm")) continue;
    test::StationHarness h;
    h.station->LoadProject(path);
    EXPECT_EQ(h.station->LastLoad().status, TLoadReport::Status::kLoaded) << path;
    // gtest builds the streamed message only on failure, so warnings[0] is read only when there is
    // at least one warning.
    EXPECT_TRUE(h.station->LastLoad().warnings.empty()) << path << ": " << h.station->LastLoad().warnings[0].text;
    std::string bytes = Bytes(path);
    EXPECT_TRUE(bytes.ends_with("\r\n")) << path;
    // This holds only if the first LF comes right after a CR, so it checks the first line end of
    // each file.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << path << " must end its lines with CR LF";
    ++count;
  }
  // Requiring at least five files makes a misplaced or empty folder fail instead of passing with
  // nothing checked.
  EXPECT_GE(count, 5);
}

TEST(ExamplesTest, EventPairIsWhatTheEventSaveWrites) {
  test::StationHarness h;
  TStation& s = *h.station;
  s.LoadProject(Example("Hex51.rtp"));
  s.LoadEventSettings(Example("Dfl51.gsm"));
  EXPECT_EQ(s.Program().Count(), 2);
  EXPECT_EQ(s.Link().PendingSms, "ALARM");
  // These settings stand for the window inputs; Save then writes both files under the example
  // names in the home folder.
  s.Settings().inBits = 5;
  s.Settings().onEdge = true;
  s.Settings().messageText = "ALARM";
  s.Save();
  EXPECT_EQ(h.home.Read("Hex51.rtp"), Bytes(Example("Hex51.rtp")));
  EXPECT_EQ(h.home.Read("Dfl51.gsm"), Bytes(Example("Dfl51.gsm")));
}

TEST(ExamplesTest, WorkedExampleIsWhatAProjectSaveWrites) {
  test::StationHarness h;
  TStation& s = *h.station;
  s.LoadProject(Example("worked-example.rtp"));
  // Pointing the save at a copy in the home folder keeps the example file from being overwritten.
  s.SetProjectFile(h.home.File("copy.rtp"));
  s.Settings().call = false;
  s.Save();
  EXPECT_EQ(h.home.Read("copy.rtp"), Bytes(Example("worked-example.rtp")));
}

TEST(ExamplesTest, CallModeDefaultSettingsAreWhatACallSaveWrites) {
  test::StationHarness h;
  TStation& s = *h.station;
  s.LoadProject(Example("Rdef.gsm"));
  EXPECT_TRUE(s.Settings().call);
  EXPECT_EQ(s.Link().DefaultPhone, "49150000009");
  s.Settings().messageText = "secret7/49150000009";
  // With no project file set, the save in call mode writes Rdef.gsm into the home folder.
  s.SetProjectFile("");
  s.Save();
  EXPECT_EQ(h.home.Read("Rdef.gsm"), Bytes(Example("Rdef.gsm")));
}

TEST(ExamplesTest, MessageSettingsAreWhatASkipProgramSaveAsWrites) {
  test::StationHarness h;
  TStation& s = *h.station;
  s.LoadProject(Example("message-mode.gsm"));
  EXPECT_FALSE(s.Settings().call);
  EXPECT_EQ(s.Link().PendingSms, "DOOR-OPEN");
  s.Settings().messageText = "DOOR-OPEN";
  s.Settings().inputMode = kInputOff;
  // The harness host hands out this path when SaveAs asks for a file name.
  h.host.fileAnswers.push_back(h.home.File("settings.gsm"));
  s.SaveAs();
  EXPECT_EQ(h.home.Read("settings.gsm"), Bytes(Example("message-mode.gsm")));
}

}  // namespace
}  // namespace tarvok
