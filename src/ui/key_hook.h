#pragma once
// The function keys from anywhere in the application: an event filter on
// the application that hands every key press and release to the station's
// key handling before any window sees it, and swallows what it takes.

#include <QObject>

namespace tarvok {
class TStation;
}

namespace tarvok::ui {

// F1..F9 as the station numbers them (112..120); 0 for any other key.
int StationKeyCode(int qtKey);

class TKeyHook : public QObject {
  Q_OBJECT

 public:
  explicit TKeyHook(TStation& station, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TStation& FStation;
};

}  // namespace tarvok::ui
