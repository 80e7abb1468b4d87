/*
 * Draws a dry run of the station's program as a timeline. TTimelineWindow polls the station on a
 * timer and reruns DryRun in Recompute only when the steps, loop setting, running state, idle line
 * values or span changed, or when a new pass began. It then hands the result to TTimelineView,
 * which lays it out for its width with LayOutTimeline. The view paints the ticks, the numbered
 * step marks, one row of levels per timeline row, the end of the run and the present moment. The
 * view keeps only a pointer to the window's FRun, so each recompute replaces the run in place and
 * sets it again.
 */
#include "ui/timeline_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>
#include <chrono>

#include "engine/time_text.h"
#include "ui/style.h"

namespace tarvok::ui {
namespace {

// Pixel margins beside the plot; row names are right-aligned 8 pixels left of kLeft, and both
// margins are taken off the width given to the layout.
constexpr int kLeft = 44, kRight = 44;
// Step numbers sit on a baseline at y 14, rows start at 24 and are 22 high, and rows from 8 on get
// an extra 8 pixels that set the control rows apart from the data rows.
constexpr int kMarksBaseline = 14, kRowsTop = 24, kRowHeight = 22, kGroupGap = 8;
// Offsets within a row: a high level is drawn 4 pixels below its top and a low level 16 below.
constexpr int kHighY = 4, kLowY = 16;
// Room under the rows for the axis (RowsBottom + 4) and two label lines at +15 (time) and +28
// (date).
constexpr int kAxisRoom = 34;
const QColor kDataColour{0x1b, 0x7a, 0x3d};
const QColor kControlColour{0x1f, 0x5f, 0xa8};

// Example: row 7 starts at 24 + 7 * 22 = 178, row 8 at 24 + 8 * 22 + 8 = 208.
int RowTop(int row) { return kRowsTop + row * kRowHeight + (row >= 8 ? kGroupGap : 0); }
int RowsBottom() { return RowTop(kTimelineRows - 1) + kRowHeight; }

// Compares field by field; any difference, including +0.0 against -0.0 in a double, makes Refresh
// run the dry run again.
bool SameSteps(const std::vector<TrtStep>& a, const std::vector<TrtStep>& b) {
  if (a.size() != b.size()) return false;
  auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };  // NaN equals NaN
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Target != b[i].Target || bits(a[i].StartTime) != bits(b[i].StartTime) ||
        bits(a[i].Interval) != bits(b[i].Interval) || a[i].Limit != b[i].Limit || a[i].Pattern != b[i].Pattern) {
      return false;
    }
  }
  return true;
}

// The window's own span for a looping program: three passes, so that the
// restarts show and each step's edges are still told apart; a day (as
// tarvokctl plot shows) when a pass never ends or is longer than that.
std::optional<double> LoopSpan(const std::vector<TrtStep>& steps, const TDryRunOptions& options) {
  // One pass alone: no looping and no span limit, so the dry run stops where the pass itself ends.
  TDryRunOptions once = options;
  once.loop = false;
  once.seconds.reset();
  TDryRun pass = DryRun(steps, once);
  // A pass that does not finish gives no span, and Recompute then leaves options.seconds empty.
  if (pass.reason != TDryRunEnd::Finished) return std::nullopt;
  // Example: a 40 s pass gives a 120 s window, provided 40 s is at least kMinPassSeconds and 120 s
  // at most kLoopSpanSeconds.
  double seconds = std::max(SecondsBetween(pass.from, pass.end), TrtProgram::kMinPassSeconds);
  return std::min(3 * seconds, kLoopSpanSeconds);
}

QString Moment(Instant at) {
  TDateTime local = ToDateTime(at);
  return QString::fromStdString(DateText(local) + " " + TimeText(local, true));
}

}  // namespace

// The painted picture: lays the run out for its own width.
class TTimelineView : public QWidget {
 public:
  explicit TTimelineView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(400, RowsBottom() + kAxisRoom);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
  }

  // Keeps a pointer, not a copy, so the run must outlive its display; here it is always the
  // window's FRun.
  void SetRun(const TDryRun* run) {
    run_ = run;
    LayOut();
  }
  // Only repaints: the marker's x comes from the current layout in NowX, so no new layout is
  // needed.
  void SetNow(std::optional<Instant> now) {
    now_ = now;
    update();
  }
  const TTimeline& Timeline() const { return timeline_; }
  std::optional<double> NowX() const {
    if (!now_ || *now_ < timeline_.from || *now_ > timeline_.to) return std::nullopt;
    return timeline_.X(*now_);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { LayOut(); }
  void paintEvent(QPaintEvent*) override;

 private:
  // Before the first SetRun there is nothing to lay out. The width passed excludes both margins
  // and is at least 1, and the width of a '0' in the widget's font is passed along with it.
  void LayOut() {
    if (!run_) return;
    double charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    timeline_ = LayOutTimeline(*run_, {static_cast<double>(std::max(width() - kLeft - kRight, 1)), charWidth});
    update();
  }

  const TDryRun* run_ = nullptr;
  TTimeline timeline_;
  std::optional<Instant> now_;
};

// Paints back to front: grid and tick labels, axis, step marks, rows, then the end line and the
// present moment on top.
void TTimelineView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TTimeline& t = timeline_;
  int axis = RowsBottom() + 4;
  QColor grid(0xdd, 0xdd, 0xdd), grey(0x55, 0x55, 0x55);

  for (const TTimeTick& tick : t.ticks) {
    double x = kLeft + tick.x;
    p.setPen(grid);
    p.drawLine(QPointF(x, kRowsTop - 4), QPointF(x, axis + 4));
    p.setPen(Qt::black);
    QString time = QString::fromStdString(tick.time);
    int w = p.fontMetrics().horizontalAdvance(time);
    p.drawText(QPointF(x - w / 2.0, axis + 15), time);
    if (!tick.date.empty()) {
      QString date = QString::fromStdString(tick.date);
      p.setPen(grey);
      p.drawText(QPointF(x - p.fontMetrics().horizontalAdvance(date) / 2.0, axis + 28), date);
    }
  }
  p.setPen(QColor(0x88, 0x88, 0x88));
  p.drawLine(QPointF(kLeft, axis), QPointF(kLeft + t.width, axis));

  // Step numbers are shown from 1, coloured by whether the step targets the control or the data
  // lines.
  for (const TStepMark& mark : t.marks) {
    double x = kLeft + mark.x;
    QString number = QString::number(mark.step + 1);
    p.setPen(mark.control ? kControlColour : kDataColour);
    p.drawText(QPointF(x - p.fontMetrics().horizontalAdvance(number) / 2.0, kMarksBaseline), number);
    p.setPen(QColor(0x99, 0x99, 0x99));
    p.drawLine(QPointF(x, kMarksBaseline + 3), QPointF(x, kRowsTop - 2));
  }

  for (int row = 0; row < kTimelineRows; ++row) {
    int top = RowTop(row);
    double high = top + kHighY, low = top + kLowY;
    QColor colour = row < 8 ? kDataColour : kControlColour;
    p.setPen(Qt::black);
    QString name = QString::fromStdString(TimelineRowName(row));
    p.drawText(QPointF(kLeft - 8 - p.fontMetrics().horizontalAdvance(name), top + 14), name);
    QColor busy = colour, lit = colour;
    busy.setAlphaF(0.45f);
    lit.setAlphaF(0.12f);
    QPen line(colour, 1.5);
    bool previousDrawn = false;
    double previousY = 0;
    // A Busy run fills the band at 45% alpha and clears previousDrawn, so no vertical edge joins
    // it to its neighbours. High and Low runs draw a line, and a vertical edge at x0 only where
    // the level changed from the previous drawn run.
    for (const TLevelRun& run : t.rows[row]) {
      double x0 = kLeft + run.x0, x1 = kLeft + run.x1;
      if (run.level == TLevel::Busy) {
        p.fillRect(QRectF(x0, high, x1 - x0, low - high), busy);
        previousDrawn = false;
        continue;
      }
      double y = run.level == TLevel::High ? high : low;
      if (run.level == TLevel::High) p.fillRect(QRectF(x0, high, x1 - x0, low - high), lit);
      p.setPen(line);
      if (previousDrawn && previousY != y) p.drawLine(QPointF(x0, previousY), QPointF(x0, y));
      p.drawLine(QPointF(x0, y), QPointF(x1, y));
      previousDrawn = true;
      previousY = y;
    }
  }

  // The dashed end line appears only when the run ended before the right edge of the picture.
  if (t.endX < t.width) {
    QPen end(QColor(0xb0, 0x30, 0x30), 1, Qt::DashLine);
    p.setPen(end);
    p.drawLine(QPointF(kLeft + t.endX, kRowsTop - 4), QPointF(kLeft + t.endX, RowsBottom()));
  }
  if (std::optional<double> x = NowX()) {
    p.setPen(QPen(kCurrentStep, 2));
    p.drawLine(QPointF(kLeft + *x, kRowsTop - 6), QPointF(kLeft + *x, RowsBottom() + 2));
  }
}

TTimelineWindow::TTimelineWindow(TStation& station, QWidget* parent)
    : QWidget(parent, Qt::Window), FStation(station) {
  setWindowTitle(QStringLiteral("Timeline"));
  auto* column = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  FCaption = new QLabel;
  top->addWidget(FCaption, 1);
  top->addWidget(new QLabel(QStringLiteral("Span:")));
  FSpanBox = new QComboBox;
  // A value of 0 ("Whole run") becomes no span in the handler below, which leaves the run its own
  // length.
  const std::pair<const char*, double> spans[] = {
      {"Whole run", 0}, {"10 seconds", 10}, {"1 minute", 60}, {"10 minutes", 600}, {"1 hour", 3600}, {"1 day", 86400}};
  for (auto [text, seconds] : spans) FSpanBox->addItem(QString::fromLatin1(text), seconds);
  top->addWidget(FSpanBox);
  column->addLayout(top);
  FView = new TTimelineView(this);
  column->addWidget(FView, 1);
  resize(1000, 420);

  connect(FSpanBox, &QComboBox::currentIndexChanged, this, [this] {
    double seconds = FSpanBox->currentData().toDouble();
    SetSpan(seconds > 0 ? std::optional<double>(seconds) : std::nullopt);
  });
  // The lines as they are at opening serve as the starting lines until the program is next seen
  // idle.
  FIdleData = static_cast<uint32_t>(FStation.Port().FDataValue.load()) & kDataLines;
  FIdleControl = FStation.Port().FControlDisplay.State() & kControlLines;
  // Draws once before the timer starts, so the picture shows at once rather than after the first
  // interval.
  Refresh();
  connect(&FTimer, &QTimer::timeout, this, [this] { Refresh(); });
  FTimer.start(kRefreshMs);
}

const TTimeline& TTimelineWindow::Timeline() const { return FView->Timeline(); }

std::optional<double> TTimelineWindow::NowX() const { return FView->NowX(); }

void TTimelineWindow::SetSpan(std::optional<double> seconds) {
  FSpan = seconds;
  // Clearing FMade makes the next Refresh recompute even when nothing else changed.
  FMade = false;
  Refresh();
}

void TTimelineWindow::Refresh() {
  const TrtProgram& program = FStation.Program();
  bool active = program.FActive;
  // A running program's own loop flag counts; while idle, the settings' loop box does.
  bool loop = active ? program.FLoop.load() : FStation.Settings().loop;
  uint32_t data = static_cast<uint32_t>(FStation.Port().FDataValue.load()) & kDataLines;
  uint32_t control = FStation.Port().FControlDisplay.State() & kControlLines;
  // Each idle tick records the lines, so a later start is drawn from the lines as they were just
  // before it.
  if (!active) {
    FIdleData = data;
    FIdleControl = control;
  }
  Instant now = std::chrono::system_clock::now();
  std::vector<TrtStep> steps = ProgramSteps(program);
  // Running past the picture's end, a new pass is shown from its start.
  bool passedEnd = active && now > Timeline().to && program.StartInstant() != FPassStart;
  // Line changes matter only while idle, because a running picture starts from FIdleData and
  // FIdleControl, not from the present lines.
  if (!FMade || !SameSteps(steps, FSteps) || loop != FLoop || active != FActive ||
      (!active && (data != FData || control != FControl)) || passedEnd) {
    FSteps = std::move(steps);
    Recompute(active, loop, data, control);
  }
  FView->SetNow(active ? std::optional<Instant>(now) : std::nullopt);
}

void TTimelineWindow::Recompute(bool active, bool loop, uint32_t data, uint32_t control) {
  TDryRunOptions options;
  // Stored even when idle so that passedEnd later compares against the start this picture was made
  // for.
  FPassStart = FStation.Program().StartInstant();
  options.from = active ? FPassStart : std::chrono::system_clock::now();
  options.seconds = FSpan;
  options.loop = loop;
  options.data = active ? FIdleData : data;
  options.control = active ? FIdleControl : control;
  // Only without a chosen span does a looping program get LoopSpan's three passes.
  if (!FSpan && loop) options.seconds = LoopSpan(FSteps, options);
  FRun = DryRun(FSteps, options);
  FMade = true;
  FLoop = loop;
  FActive = active;
  FData = data;
  FControl = control;
  FView->SetRun(&FRun);
  FCaption->setText(QStringLiteral("%1 to %2 (%3); loop %4")
                        .arg(Moment(FRun.from), Moment(FRun.end), QString::fromStdString(DryRunEndText(FRun)),
                             loop ? QStringLiteral("on") : QStringLiteral("off")));
}

TTimelineWindow* ShowTimeline(QWidget* owner, TStation& station) {
  // Looks only at direct children, so each owner gets one window, reused on later calls; made with
  // `owner` as parent, it is deleted with it.
  auto* window = owner->findChild<TTimelineWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (!window) window = new TTimelineWindow(station, owner);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace tarvok::ui
