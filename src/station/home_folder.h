#pragma once
// The station's home folder ("ExeDir"): where "default.rtp", "Rdef.gsm", the
// event files and remote-command programs live.

#include <string>

namespace tarvok {

// What the choice depends on, gathered from the process and the system.
struct THomeFacts {
  std::string tarvokHome;        // $TARVOK_HOME
  std::string exeDir;            // the executable's folder; empty when unknown
  bool exeDirWritable = false;
  bool exeDirInstalled = false;  // see IsInstalledBinFolder
  std::string xdgDataHome;       // $XDG_DATA_HOME
  std::string userHome;          // $HOME
};

// With a trailing '/': $TARVOK_HOME when set; else the executable's folder
// when it is writable and not an installed program's bin folder (a build
// tree, a copy unpacked by hand); else ${XDG_DATA_HOME:-~/.local/share}/tarvok/
// (/tmp/tarvok/ without any home). A system-wide service sets TARVOK_HOME.
std::string ChooseHomeFolder(const THomeFacts& facts);

// An installed program's bin folder, never a home: a system one (/usr/bin,
// /usr/local/bin, ...), the bin folder this build installs into
// (`installBinDir`), or a bin folder with the installed data folder beside it
// (`dir`/`dataFromBin` exists: an install into another prefix).
bool IsInstalledBinFolder(const std::string& dir, const std::string& installBinDir, const std::string& dataFromBin);

// ChooseHomeFolder with the facts of this process; the XDG folder is created.
std::string ResolveExeDir();

// The installed examples and documents beside a bin folder:
// `exeDir`/`dataFromBin`/examples/ with a trailing '/', empty when there is no
// such folder (a build tree).
std::string ExamplesFolderBeside(const std::string& exeDir, const std::string& dataFromBin);

// ExamplesFolderBeside for this program as installed; the window falls back to
// the documents there when the home folder has none of its own.
std::string InstalledExamplesFolder();

}  // namespace tarvok
