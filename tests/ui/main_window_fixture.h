#pragma once
// The main window over a real station on a simulated port, which a test
// reads and sets as another process would; and the answering of the modal
// dialogs the window opens.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "port/backend_sim.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/mode_window.h"

namespace tarvok::ui {

inline constexpr uint16_t kData = 0x378, kStatus = 0x379, kControl = 0x37A;

inline std::string StepLine(double offset, uint32_t pattern, int target = 0, double interval = 0) {
  char line[128];
  std::snprintf(line, sizeof line, "SH00f#| %.9f %.9f %X 0 %d\r\n", -offset, interval, pattern, target);
  return line;
}

class MainWindowTest : public ::testing::Test {
 protected:
  // The port at 378 unless a test writes a default.rtp of its own.
  MainWindowTest() {
    std::filesystem::create_directories(folder.Dir() + "home");
    Home("default.rtp", "");
  }

  // The window over the home folder's files; with `autoRun` an auto-run copy
  // of that file of the home folder.
  void Open(std::optional<std::string> autoRun = std::nullopt) {
    TStationSetup setup;
    setup.exeDir = folder.Dir() + "home/";
    setup.openPort = [dir = portDir] { return OpenPortBackend("sim:" + dir); };
    std::optional<std::string> file;
    if (autoRun) file = setup.exeDir + *autoRun;
    window = std::make_unique<TMainForm>(file, std::move(setup));
    window->SetModeWindow(&mode);
    window->ShowAsStarted();
    if (!autoRun) {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
  }
  void Home(const std::string& name, const std::string& text) {
    folder.Write("home/" + name, "P00ff#| 378\r\n" + text);
  }
  uint8_t Register(uint16_t address) { return static_cast<uint8_t>(port.Inp32(address)); }
  const TMainControls& c() const { return window->Controls(); }
  TStation& s() { return window->Station(); }
  QWindow* Handle() { return window->windowHandle(); }
  void Key(Qt::Key key, bool press) {
    if (press) {
      QTest::keyPress(Handle(), key);
    } else {
      QTest::keyRelease(Handle(), key);
    }
  }
  // Where a widget is in the client area below the menu.
  QRect Placed(QWidget* widget) {
    QWidget* central = window->centralWidget();
    return QRect(widget->mapTo(central, QPoint(0, 0)), widget->size());
  }
  QAction* MenuAction(const QString& menu, const QString& item) {
    for (QAction* top : window->menuBar()->actions()) {
      if (top->text() != menu) continue;
      for (QAction* action : top->menu()->actions()) {
        if (action->text() == item) return action;
      }
    }
    return nullptr;
  }
  bool Closed() { return !window->isVisible(); }

  test::TempDir folder;
  std::string portDir = folder.Folder("port");
  SimBackend port{portDir};
  TModeWindow mode;
  std::unique_ptr<TMainForm> window;
};

// Answers the next modal dialog of type `Dialog` once it is up: `answer`
// runs inside the dialog's own event loop, as a user's clicks would. A
// dialog that does not come within `timeout` ms fails the test, and any
// other modal dialog then up is closed, so that the test goes on.
template <typename Dialog>
void WhenModal(std::function<void(Dialog*)> answer, int timeout = 10000) {
  auto* poll = new QTimer;
  QDeadlineTimer deadline(timeout);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer), deadline] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<Dialog*>(modal); dialog && dialog->isVisible()) {
      poll->stop();
      poll->deleteLater();
      answer(dialog);
    } else if (deadline.hasExpired()) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "no " << Dialog::staticMetaObject.className() << " came up";
      if (modal) modal->close();
    }
  });
  poll->start(10);
}

}  // namespace tarvok::ui
