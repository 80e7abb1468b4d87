#pragma once
// "View" -> "Timeline": the program in memory as the dry run sees it, one
// row per output line (D1..D8, C1..C4) over a time axis with the numbers of
// the steps at their changes, as tarvokctl plot draws it. It looks at the
// station every 200 ms: changed steps, the "Loop" box, a start or a stop run
// the dry run again; while the program runs, the present moment is marked.
//
// Idle, the picture starts now, from the lines as they are. Running, it
// starts at the pass in progress, from the lines as they were when the
// window last saw the program idle (the present ones when it was opened on a
// running program).

#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "engine/dry_run.h"
#include "engine/timeline.h"
#include "station/station.h"

class QComboBox;
class QLabel;

namespace tarvok::ui {

class TTimelineView;

class TTimelineWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 200;

  explicit TTimelineWindow(TStation& station, QWidget* parent = nullptr);

  // Looks at the station: runs the dry run again when what it depends on
  // changed, and moves the present moment's mark.
  void Refresh();

  const TDryRun& Run() const { return FRun; }
  const TTimeline& Timeline() const;
  // Where the present moment is marked (x within the timeline), or none
  // while the program is idle or the moment lies outside the picture.
  std::optional<double> NowX() const;
  // The span chosen above the picture: none for the program's own (until
  // the pass ends; for a looping program three passes, at most a day).
  void SetSpan(std::optional<double> seconds);
  QComboBox* SpanBox() const { return FSpanBox; }

 private:
  void Recompute(bool active, bool loop, uint32_t data, uint32_t control);

  TStation& FStation;
  TTimelineView* FView = nullptr;
  QLabel* FCaption = nullptr;
  QComboBox* FSpanBox = nullptr;
  QTimer FTimer;

  // What the picture was made of.
  bool FMade = false;
  std::vector<TrtStep> FSteps;
  bool FLoop = false;
  bool FActive = false;
  Instant FPassStart{};
  uint32_t FData = 0, FControl = 0;
  std::optional<double> FSpan;
  // The lines when the program was last seen idle: where a run began.
  uint32_t FIdleData = 0, FIdleControl = 0;
  TDryRun FRun;
};

// Shows the timeline window of `owner` (made on first use) and raises it.
TTimelineWindow* ShowTimeline(QWidget* owner, TStation& station);

}  // namespace tarvok::ui
