// tarvok [FILE]: the window. Without FILE a normal start with "default.rtp"
// of the home folder; with FILE an auto-run copy that runs it minimised and
// closes itself after its last step (refused when it would never end). A
// settings file (".gsm") holds nothing to run: the desktop opens those in a
// normal window that loads it, as "Open Project" would.

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "station/run_judge.h"
#include "ui/main_window.h"
#include "ui/mode_window.h"

namespace {

// SIGINT and SIGTERM close the window as its own close button would. They
// are blocked before any thread exists (Qt's and the timer's inherit that)
// and taken through a descriptor on the event loop.
int BlockTerminationSignals() {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &blocked, nullptr) != 0) return -1;
  return signalfd(-1, &blocked, SFD_CLOEXEC | SFD_NONBLOCK);
}

bool IsSettingsFile(const std::string& name) {
  constexpr std::string_view kExtension = ".gsm";
  return name.size() > kExtension.size() &&
         std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("usage: tarvok [FILE]\n\nWithout FILE the window opens the home folder's default.rtp;\n"
                  "with FILE it runs that program unattended and closes after its last step.\n");
      return 0;
    }
    if (arg == "--version") {
      std::printf("tarvok " TARVOK_VERSION "\n");
      return 0;
    }
  }
  int stopSignals = BlockTerminationSignals();
  // Copies started by the desktop's "open" are never waited for.
  signal(SIGCHLD, SIG_IGN);

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvok"));
  QApplication::setApplicationVersion(QStringLiteral(TARVOK_VERSION));
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);

  std::optional<std::string> file;
  QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) file = QFile::encodeName(arguments.at(1)).toStdString();
  std::optional<std::string> settings;
  if (file && IsSettingsFile(*file)) settings = std::exchange(file, std::nullopt);
  // A copy that would never end would stay minimised, faded and disabled
  // for ever: it is refused, as the headless copy refuses it.
  if (file) {
    if (std::string why = tarvok::WhyUnattendedRunWouldNeverEnd(*file); !why.empty()) {
      std::fprintf(stderr, "tarvok: %s: %s\n", file->c_str(), why.c_str());
      return 1;
    }
  }

  tarvok::ui::TMainForm window(file);
  if (settings) window.Station().LoadProject(*settings);
  tarvok::ui::TModeWindow mode;
  mode.setAttribute(Qt::WA_QuitOnClose, false);
  window.SetModeWindow(&mode);

  std::optional<QSocketNotifier> onSignal;
  if (stopSignals >= 0) {
    onSignal.emplace(stopSignals, QSocketNotifier::Read);
    QObject::connect(&*onSignal, &QSocketNotifier::activated, &window, [&window, stopSignals] {
      signalfd_siginfo info;
      while (read(stopSignals, &info, sizeof info) == sizeof info) {
      }
      window.close();
    });
  }

  window.ShowAsStarted();
  mode.show();
  int status = application.exec();
  onSignal.reset();
  if (stopSignals >= 0) close(stopSignals);
  return status;
}
