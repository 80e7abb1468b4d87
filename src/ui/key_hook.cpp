#include "ui/key_hook.h"

#include <QKeyEvent>

#include "station/station.h"

namespace tarvok::ui {

int StationKeyCode(int qtKey) {
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F9) return kKeyF1 + (qtKey - Qt::Key_F1);
  return 0;
}

TKeyHook::TKeyHook(TStation& station, QObject* parent) : QObject(parent), FStation(station) {}

bool TKeyHook::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
    return QObject::eventFilter(watched, event);
  }
  // A key event passes the filter once for the window and again for each
  // widget it travels through; the station acts only when it takes the key,
  // and a taken key travels no further, so it acts once.
  auto* key = static_cast<QKeyEvent*>(event);
  int code = StationKeyCode(key->key());
  bool down = event->type() == QEvent::KeyPress;
  // A held key repeats its press; the releases between the repeats are not
  // the key coming up.
  if (!down && key->isAutoRepeat() && code != 0) return !FStation.KeysOff();
  return FStation.HandleKey(code, down);
}

}  // namespace tarvok::ui
