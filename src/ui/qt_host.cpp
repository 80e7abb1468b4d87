#include "ui/qt_host.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include "station/desktop_open.h"
#include "ui/text.h"

namespace tarvok::ui {

TQtHost::TQtHost(QWidget& window, IHostWindow& face) : FWindow(window), FFace(face) {
  FPollTimer.setSingleShot(true);
  connect(&FPollTimer, &QTimer::timeout, this, &TQtHost::PollTimeout);
}

void TQtHost::ShowMessage(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, FromCore(title), FromCore(text), QMessageBox::Ok, &FWindow);
  box.exec();
}

void TQtHost::CaptionChanged(const std::string& caption) { FFace.ShowCaption(FromCore(caption)); }

void TQtHost::LogLineChanged(const std::string& text) { FFace.ShowLogLine(FromCore(text)); }

bool TQtHost::ShellOpen(const std::string& document, const std::string& folder) {
  std::string path = ExistingDocumentPath(document, folder);
  if (path.empty()) return false;
  const std::vector<std::string> environment = DataAddress ? CopyEnvironment(DataAddress()) : std::vector<std::string>{};
  if (IsProgramFile(document)) return StartDetached(ProgramCopyCommand(path, HasDisplay()), folder, environment);
  return StartDetached({"xdg-open", path}, folder, environment);
}

void TQtHost::Repaint() { FFace.ShowView(); }

std::optional<std::string> TQtHost::AskFileName(const FileDialogRequest& request) {
  QFileDialog dialog(&FWindow);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A name typed for Open that is not there is the File command's to judge.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(NameFilter(request.filter));
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

void TQtHost::SetPollInterval(int milliseconds) {
  if (milliseconds > 0) {
    FPollTimer.start(milliseconds);
  } else {
    FPollTimer.stop();
  }
}

void TQtHost::PollTimeout() {
  if (!FPollTick) return;
  // The tick sets the interval itself as it goes (and may run again inside
  // a message box it opens); what it returns is the interval as it stands.
  SetPollInterval(FPollTick());
}

void TQtHost::Close() { FFace.CloseWindow(); }

void TQtHost::Post(std::function<void()> task) {
  // A queued call on this object: Qt drops it if the object goes first.
  QMetaObject::invokeMethod(
      this,
      [this, task = std::move(task)] {
        if (!FDropped) task();
      },
      Qt::QueuedConnection);
}

QString NameFilter(const std::string& filter) {
  QString text = FromCore(filter);
  return text.left(text.indexOf('|'));
}

std::vector<std::string> ProgramCopyCommand(const std::string& path, bool display) {
  if (display) return {SiblingProgram("tarvok"), path};
  return {SiblingProgram("tarvokctl"), "run", path};
}

bool HasDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

}  // namespace tarvok::ui
