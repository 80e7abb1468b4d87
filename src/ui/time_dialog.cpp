/*
 * Builds the time-entry dialog's two tabs of fixed-position controls around a TTimeDialogModel
 * that holds all of its state. Each control's signal becomes one model call, and then ShowModel
 * pushes the whole model back into the controls: checked buttons, enabled states, the date and
 * every spin edit's text. Spin edits write straight into the model's TSpinValues. On OK, accept
 * takes the model's results before closing.
 */
#include "ui/time_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <cmath>

#include "ui/spin_edit.h"
#include "ui/style.h"

namespace tarvok::ui {
namespace {

// Day numbers count days from this date, so DateOfDay and DayOfDate undo each other; earlier days
// are negative.
const QDate kDayZero(1899, 12, 30);

QGroupBox* Group(const QString& title, QWidget* parent, QRect at) {
  auto* group = new QGroupBox(title, parent);
  group->setGeometry(at);
  return group;
}

// Sets the geometry and hands the widget back with its own type, so creating, placing and storing
// fit in one expression.
template <typename Widget>
Widget* Placed(Widget* widget, QRect at) {
  widget->setGeometry(at);
  return widget;
}

}  // namespace

QDate DateOfDay(int32_t day) { return kDayZero.addDays(day); }

int32_t DayOfDate(const QDate& date) { return static_cast<int32_t>(kDayZero.daysTo(date)); }

TTimeDialog::TTimeDialog(std::function<TDateTime()> clock, QWidget* parent)
    : QDialog(parent), FClock(std::move(clock)), FModel(static_cast<int32_t>(std::floor(FClock()))) {
  setWindowTitle(QStringLiteral("Enter a Time "));
  setFont(WindowFont());
  setFixedSize(kClientSize);
  TTimeDialogControls& c = FControls;

  c.pages = Placed(new QTabWidget(this), {8, 8, 428, 257});
  c.pages->setDocumentMode(true);

  auto* simplePage = new QWidget;
  auto* offset = Group(QStringLiteral("Program start offset"), simplePage, {8, 8, 404, 76});
  c.simple = AddTimeEdits(offset, 22, FModel.simpleFields);
  c.pages->addTab(simplePage, QStringLiteral("Simple Mode"));

  auto* advancedPage = new QWidget;
  auto* start = Group(QStringLiteral("Start Time"), advancedPage, {8, 4, 404, 116});
  c.offsetStart = Placed(new QRadioButton(QStringLiteral("Program start offset"), start), {10, 18, 170, 20});
  c.exactStart = Placed(new QRadioButton(QStringLiteral("Start at exact date time"), start), {10, 38, 170, 20});
  c.useDay = Placed(new QCheckBox(QStringLiteral("Use Day"), start), {196, 18, 80, 20});
  Placed(new QLabel(QStringLiteral("Day"), start), {196, 40, 24, 20});
  c.day = Placed(new QDateEdit(start), {222, 38, 110, 22});
  c.day->setCalendarPopup(true);
  c.day->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  c.now = Placed(new QPushButton(QStringLiteral("Now"), start), {340, 38, 52, 22});
  c.now->setFlat(true);
  c.start = AddTimeEdits(start, 62, FModel.startFields);

  auto* repeat = Group(QStringLiteral("Repeat"), advancedPage, {8, 124, 404, 100});
  c.noRepeat = Placed(new QRadioButton(QStringLiteral("Do not repeat"), repeat), {10, 18, 120, 20});
  c.repeat = Placed(new QRadioButton(QStringLiteral("repeat"), repeat), {140, 18, 100, 20});
  c.repeatEdits = AddTimeEdits(repeat, 44, FModel.repeatFields);
  Placed(new QLabel(QStringLiteral("Iterations"), repeat), {262, 44, 60, 16});
  c.iterations = Placed(new TSpinEdit(FModel.iterations, 5, repeat), {262, 60, 60, 22});
  c.endless = Placed(new QLabel(QStringLiteral("endless loop"), repeat), {328, 63, 70, 16});
  c.pages->addTab(advancedPage, QStringLiteral("Advanced Mode"));

  c.ok = Placed(new QPushButton(QStringLiteral("OK"), this), {272, 273, 75, 25});
  c.ok->setDefault(true);
  c.cancel = Placed(new QPushButton(QStringLiteral("Cancel"), this), {360, 273, 75, 25});
  connect(c.ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(c.cancel, &QPushButton::clicked, this, &QDialog::reject);

  connect(c.pages, &QTabWidget::currentChanged, this, [this](int page) {
    // Index 0 is the simple page and any other index is the advanced one; the model only records
    // the page.
    FModel.SetPage(page == 0 ? TTimeDialogModel::kSimplePage : TTimeDialogModel::kAdvancedPage);
  });
  // act wraps a model change into a slot that ignores the signal's arguments, makes the change and
  // then refreshes every control through ShowModel.
  auto act = [this](auto&& change) {
    return [this, change](auto&&...) {
      change();
      ShowModel();
    };
  };
  connect(c.offsetStart, &QRadioButton::clicked, this, act([this] { FModel.ChooseOffsetStart(); }));
  connect(c.exactStart, &QRadioButton::clicked, this, act([this] { FModel.ChooseExactStart(); }));
  // The new state is read from the widget, since clicked arrives after the box has already
  // toggled.
  connect(c.useDay, &QCheckBox::clicked, this, act([this] { FModel.SetUseDay(FControls.useDay->isChecked()); }));
  connect(c.noRepeat, &QRadioButton::clicked, this, act([this] { FModel.SetRepeat(false); }));
  connect(c.repeat, &QRadioButton::clicked, this, act([this] { FModel.SetRepeat(true); }));
  connect(c.now, &QPushButton::clicked, this, act([this] { FModel.TakeNow(FClock()); }));
  // ShowModel blocks this signal while it sets the date, so its own update does not come back here
  // as a user change.
  connect(c.day, &QDateEdit::dateChanged, this, [this](QDate date) { FModel.SetDay(DayOfDate(date)); });
  // Iterations are already written into the value by its edit, so only the refresh is needed.
  connect(c.iterations, &TSpinEdit::edited, this, &TTimeDialog::ShowModel);
  ShowModel();
}

TTimeEdits TTimeDialog::AddTimeEdits(QGroupBox* group, int top, TTimeSpinFields& fields) {
  static constexpr struct {
    const char* label;
    int x, width, characters;
  } kEdits[] = {{"Hours", 10, 52, 5}, {"Minutes", 68, 52, 3}, {"Seconds", 126, 52, 3}, {"Milliseconds", 184, 64, 4}};
  TTimeEdits edits{};
  // The order of fields.All() pairs with kEdits: hours, minutes, seconds, milliseconds.
  std::array<TSpinValue*, 4> values = fields.All();
  for (size_t i = 0; i < edits.size(); ++i) {
    Placed(new QLabel(QString::fromLatin1(kEdits[i].label), group), {kEdits[i].x, top, kEdits[i].width + 10, 16});
    edits[i] = Placed(new TSpinEdit(*values[i], kEdits[i].characters, group),
                      {kEdits[i].x, top + 16, kEdits[i].width, 22});
  }
  return edits;
}

void TTimeDialog::Load(const TStepTimes& times) {
  FModel.Load(times);
  ShowModel();
}

void TTimeDialog::ShowModel() {
  TTimeDialogControls& c = FControls;
  {
    QSignalBlocker quiet(c.pages);
    // Blocked so that setting the tab does not call SetPage back into the model.
    c.pages->setCurrentIndex(FModel.CurrentPage() == TTimeDialogModel::kSimplePage ? 0 : 1);
  }
  (FModel.ExactStart() ? c.exactStart : c.offsetStart)->setChecked(true);
  c.useDay->setChecked(FModel.UseDay());
  c.useDay->setEnabled(FModel.UseDayEnabled());
  {
    QSignalBlocker quiet(c.day);
    c.day->setDate(DateOfDay(FModel.Day()));
  }
  c.day->setEnabled(FModel.DayEnabled());
  c.now->setEnabled(FModel.DayEnabled());
  (FModel.Repeat() ? c.repeat : c.noRepeat)->setChecked(true);
  for (TSpinEdit* edit : c.repeatEdits) edit->setEnabled(FModel.RepeatFieldsEnabled());
  c.iterations->setEnabled(FModel.RepeatFieldsEnabled());
  c.endless->setVisible(FModel.EndlessShown());
  // Every spin edit re-reads its value, since one model change may alter fields other than the one
  // edited.
  for (const TTimeEdits* edits : {&c.simple, &c.start, &c.repeatEdits}) {
    for (TSpinEdit* edit : *edits) edit->Refresh();
  }
  c.iterations->Refresh();
}

void TTimeDialog::accept() {
  // Taken before closing, so FResults holds the accepted values once the dialog returns.
  FResults = FModel.Results();
  QDialog::accept();
}

void TTimeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The seconds of the page that is up.
  TSpinEdit* seconds = FModel.CurrentPage() == TTimeDialogModel::kSimplePage ? FControls.simple[2] : FControls.start[2];
  seconds->setFocus(Qt::OtherFocusReason);
  seconds->selectAll();
}

}  // namespace tarvok::ui
