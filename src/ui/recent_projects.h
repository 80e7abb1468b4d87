#pragma once
// The projects opened last, most recent first, kept in the user's settings
// (QSettings of "Tarvok"/"tarvok") so that the File menu offers them again
// in the next run.

#include <QString>
#include <QStringList>

namespace tarvok::ui {

class TRecentProjects {
 public:
  static constexpr int kMost = 5;

  QStringList Files() const;
  // `file` goes to the top; the oldest beyond kMost drops out.
  void Add(const QString& file);
  void Remove(const QString& file);
  // The files that are still there; those that are gone are forgotten.
  QStringList Existing();

 private:
  void Store(const QStringList& files);
};

}  // namespace tarvok::ui
