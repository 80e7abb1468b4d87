#pragma once
// The dialog "Configuration": the parallel port's base address (LPT 1 to 3 or
// a typed hexadecimal address) and the modem's COM port. Below the address a
// read-only line names what serves the chosen address on this machine (the
// ppdev device, direct I/O, the simulated port's file, a library), so that a
// port that does not answer can be told from one that is not there.

#include <QDialog>
#include <array>

#include "engine/spin_value.h"
#include "station/station.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvok {
class IPortBackend;
}

namespace tarvok::ui {

class TSpinEdit;

struct TConfigDialogControls {
  QButtonGroup* radios = nullptr;  // ids as ConfigRadio: "LPT 1", "LPT 2", "LPT 3", custom
  QLineEdit* address = nullptr;    // the custom address, hexadecimal
  QLineEdit* backend = nullptr;    // what serves the chosen address
  TSpinEdit* comPort = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

class TConfigDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr QSize kClientSize{225, 189};

  // `backend` (null without port access) answers what serves an address.
  TConfigDialog(const TConfigDialogState& state, const IPortBackend* backend, QWidget* parent = nullptr);

  // The fields as they stand (read at OK).
  TConfigDialogState State() const;
  const TConfigDialogControls& Controls() const { return FControls; }

 private:
  void ShowChoice();

  const IPortBackend* FBackend;
  TSpinValue FComPort{1, 6};
  TConfigDialogControls FControls;
};

}  // namespace tarvok::ui
