// The File menu with Qt's own file dialogs, answered by typing a name into
// them as a user does: Save As of a program composed in the window, read back
// byte for byte; the question before replacing a file; Open, Cancel, New;
// and the projects opened last, kept in the user's settings.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "main_window_fixture.h"
#include "ui/flag_display_widget.h"
#include "ui/spin_edit.h"
#include "ui/step_grid_model.h"

namespace tarvok::ui {
namespace {

class FileMenuTest : public MainWindowTest {
 protected:
  FileMenuTest() {
    QSettings(QStringLiteral("Tarvok"), QStringLiteral("tarvok")).remove(QStringLiteral("recentProjects"));
    std::filesystem::create_directories(work);
  }

  // The next file dialog gets `name` typed into it (relative to `work`) and
  // Enter; `check` looks at it first.
  void AnswerFileDialog(const QString& name, std::function<void(QFileDialog*)> check = {}) {
    WhenModal<QFileDialog>([this, name, check](QFileDialog* dialog) {
      if (check) check(dialog);
      keysOffInDialog = s().KeysOff();
      dialog->setDirectory(QString::fromStdString(work));
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setText(name);
      QTest::keyClick(edit, Qt::Key_Return);
    });
  }
  void Menu(const QString& item) {
    QAction* action = MenuAction(QStringLiteral("&File"), item);
    ASSERT_NE(action, nullptr) << item.toStdString();
    action->trigger();
  }
  QMenu* FileMenu() {
    for (QAction* top : window->menuBar()->actions()) {
      if (top->text() == QStringLiteral("&File")) return top->menu();
    }
    return nullptr;
  }
  // The recent projects as the File menu shows them once opened.
  QStringList RecentItems() {
    QMenu* file = FileMenu();
    emit file->aboutToShow();
    QStringList items;
    for (QAction* action : file->actions()) {
      if (action->text().startsWith('&') && action->text().at(1).isDigit()) items << action->text();
    }
    return items;
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // A program of two steps composed in the step editor, and the message
  // settings a save needs.
  void Compose() {
    auto type = [](auto* box, const QString& text) {
      box->setFocus();
      box->selectAll();  // typing replaces what the box held
      QTest::keyClicks(box, text);
    };
    type(c().phone, QStringLiteral("79111111111"));
    type(c().message, QStringLiteral("ALARM"));
    type(c().editorFields[TStepEditor::kSeconds], QStringLiteral("5"));
    QTest::mouseClick(c().editorFlags, Qt::LeftButton, {}, QPoint(8, 8));  // line 1 off
    QTest::mouseClick(c().add, Qt::LeftButton);
    QTest::mouseClick(c().registerBox, Qt::LeftButton);
    type(c().editorFields[TStepEditor::kMilliseconds], QStringLiteral("250"));
    type(c().editorFields[TStepEditor::kSeconds], QStringLiteral("10"));
    QTest::mouseClick(c().add, Qt::LeftButton);
  }

  std::string work = folder.Dir() + "work";
  bool keysOffInDialog = false;
  static constexpr const char* kComposed =
      "Smcf#| 0 79111111111 ALARM\r\n"
      "Cfabf#| 0\r\n"
      "P00ff#| 378\r\n"
      "MsKf0#| 0\r\n"
      "Lf0f0#| 0\r\n"
      "SH00f#| -5.000000000 0.000000000 FE0000 0 0\r\n"
      "SH00f#| -10.250000000 0.000000000 FE0000 0 1\r\n";
};

TEST_F(FileMenuTest, SaveAsWritesTheComposedProgramAddingTheExtension) {
  Open();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  Compose();
  ASSERT_EQ(s().Program().Count(), 2);
  s().Settings().inBits = 7;
  AnswerFileDialog(QStringLiteral("composed"), [](QFileDialog* dialog) {
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("relais timer program (*.rtp)")});
    EXPECT_EQ(dialog->defaultSuffix(), "rtp");
  });
  Menu(QStringLiteral("Save &As"));
  EXPECT_TRUE(keysOffInDialog);
  EXPECT_FALSE(s().KeysOff());
  EXPECT_EQ(Read(work + "/composed.rtp"), kComposed);
  EXPECT_EQ(window->windowTitle(), "SAVE PROGRAMM.");
  EXPECT_EQ(s().ProjectFile(), "");
  EXPECT_EQ(s().Settings().inBits, 0);  // a Save As never writes an event pair

  // Read back through Open and saved again under another name: the same bytes.
  AnswerFileDialog(QStringLiteral("composed.rtp"));
  Menu(QStringLiteral("&Open Project"));
  ASSERT_EQ(s().Program().Count(), 2);
  EXPECT_EQ(window->windowTitle().toStdString(), "Tarvok - " + work + "/composed.rtp");
  AnswerFileDialog(QStringLiteral("again.rtp"));
  Menu(QStringLiteral("Save &As"));
  EXPECT_EQ(Read(work + "/again.rtp"), kComposed);
}

TEST_F(FileMenuTest, SaveAsAsksBeforeReplacingAnExistingFile) {
  Open();
  s().Settings().phoneText = "79111111111";
  Write(work + "/old.rtp", "keep me\r\n");
  AnswerFileDialog(QStringLiteral("old"));
  bool asked = false;
  WhenModal<QMessageBox>([&](QMessageBox* question) {
    asked = true;
    EXPECT_TRUE(question->text().contains("old.rtp"));
    WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });  // back in the dialog: Cancel
    question->button(QMessageBox::No)->click();
  });
  Menu(QStringLiteral("Save &As"));
  EXPECT_TRUE(asked);
  EXPECT_EQ(Read(work + "/old.rtp"), "keep me\r\n");

  AnswerFileDialog(QStringLiteral("old"));
  WhenModal<QMessageBox>([](QMessageBox* question) { question->button(QMessageBox::Yes)->click(); });
  Menu(QStringLiteral("Save &As"));
  EXPECT_NE(Read(work + "/old.rtp").find("P00ff#| 378\r\n"), std::string::npos);
}

TEST_F(FileMenuTest, OpenLoadsTheChosenFileAndCancelOrAMissingNameKeepTheSteps) {
  Write(work + "/prog.rtp", "P00ff#| 378\r\n" + StepLine(1, 0x00FF0000) + StepLine(2, 0x00FF0000) +
                                StepLine(3, 0x00FF0000));
  Open();
  AnswerFileDialog(QStringLiteral("prog.rtp"), [](QFileDialog* dialog) {
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("control program (*.rtp)")});
  });
  Menu(QStringLiteral("&Open Project"));
  EXPECT_TRUE(keysOffInDialog);
  EXPECT_EQ(s().Program().Count(), 3);
  EXPECT_EQ(window->GridModel().rowCount(), 3);
  EXPECT_EQ(s().ProjectFile(), work + "/prog.rtp");

  WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  Menu(QStringLiteral("&Open Project"));
  EXPECT_EQ(s().ProjectFile(), work + "/prog.rtp");
  EXPECT_EQ(s().Program().Count(), 3);

  AnswerFileDialog(QStringLiteral("typed.rtp"));  // not there: no project, steps kept
  Menu(QStringLiteral("&Open Project"));
  EXPECT_EQ(s().ProjectFile(), "");
  EXPECT_EQ(window->windowTitle(), "Tarvok");
  EXPECT_EQ(s().Program().Count(), 3);
}

TEST_F(FileMenuTest, NewKeepsTheFirstStepAndForgetsTheProject) {
  Home("default.rtp", StepLine(1, 0x00FE0001) + StepLine(2, 0x00FF0000) + StepLine(3, 0x00FF0000));
  Open();
  ASSERT_EQ(window->GridModel().rowCount(), 3);
  Menu(QStringLiteral("&New Project"));
  ASSERT_EQ(s().Program().Count(), 1);
  EXPECT_EQ(s().Program().Step(0).Pattern, 0x00FE0001u);
  EXPECT_EQ(window->GridModel().rowCount(), 1);
  EXPECT_EQ(window->windowTitle(), "Tarvok");
  EXPECT_EQ(s().ProjectFile(), "");
}

TEST_F(FileMenuTest, TheLastFiveOpenedProjectsAreOfferedAndOneThatIsGoneIsDropped) {
  Open();
  EXPECT_TRUE(RecentItems().isEmpty());
  for (int i = 1; i <= 6; ++i) {
    std::string name = "p" + std::to_string(i) + ".rtp";
    Write(work + "/" + name, StepLine(i, 0x00FF0000));
    AnswerFileDialog(QString::fromStdString(name));
    Menu(QStringLiteral("&Open Project"));
  }
  auto item = [this](int number, int file) {
    return QStringLiteral("&%1 %2/p%3.rtp").arg(number).arg(QString::fromStdString(work)).arg(file);
  };
  EXPECT_EQ(RecentItems(), (QStringList{item(1, 6), item(2, 5), item(3, 4), item(4, 3), item(5, 2)}));

  // Chosen from the menu, a project opens and goes to the top.
  QAction* third = MenuAction(QStringLiteral("&File"), item(3, 4));
  ASSERT_NE(third, nullptr);
  third->trigger();
  EXPECT_EQ(s().ProjectFile(), work + "/p4.rtp");
  EXPECT_EQ(s().Program().Step(0).StartTime, -4);
  EXPECT_EQ(RecentItems().front(), item(1, 4));

  // A file that is gone leaves the list without a word, in a later run too.
  std::filesystem::remove(work + "/p5.rtp");
  QStringList items = RecentItems();
  EXPECT_EQ(items.size(), 4);
  EXPECT_FALSE(items.join(' ').contains("p5.rtp"));
  window.reset();
  Open();
  EXPECT_EQ(RecentItems().size(), 4);
  // Gone between the menu's filling and the click: nothing opens, no message.
  QAction* last = MenuAction(QStringLiteral("&File"), RecentItems().back());
  ASSERT_NE(last, nullptr);
  std::filesystem::remove(work + "/p2.rtp");
  last->trigger();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(RecentItems().size(), 3);
}

}  // namespace
}  // namespace tarvok::ui
