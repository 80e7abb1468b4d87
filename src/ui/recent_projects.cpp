/*
 * Keeps the recent projects as one string list under a single settings key, read afresh on every
 * call. Add, Remove and Existing each read through Files, change that copy and write it back with
 * Store, so every list they store holds at most kMost entries.
 */
#include "ui/recent_projects.h"

#include <QFileInfo>
#include <QSettings>

namespace tarvok::ui {
namespace {

const QString kKey = QStringLiteral("recentProjects");

QSettings UserSettings() { return QSettings(QStringLiteral("Tarvok"), QStringLiteral("tarvok")); }

}  // namespace

QStringList TRecentProjects::Files() const {
  QStringList files = UserSettings().value(kKey).toStringList();
  // Empty entries are dropped before the cut to kMost, so seven stored entries with one empty give
  // the first five of the other six.
  files.removeAll(QString());
  return files.mid(0, kMost);
}

void TRecentProjects::Add(const QString& file) {
  QStringList files = Files();
  files.removeAll(file);
  files.prepend(file);
  Store(files.mid(0, kMost));
}

void TRecentProjects::Remove(const QString& file) {
  QStringList files = Files();
  if (files.removeAll(file) > 0) Store(files);
}

QStringList TRecentProjects::Existing() {
  QStringList files = Files();
  QStringList existing;
  for (const QString& file : files) {
    if (QFileInfo(file).isFile()) existing.append(file);
  }
  if (existing != files) Store(existing);
  return existing;
}

void TRecentProjects::Store(const QStringList& files) { UserSettings().setValue(kKey, files); }

}  // namespace tarvok::ui
