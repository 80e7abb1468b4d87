#pragma once
// The core station: everything the main window of the relay controller does,
// without a window. It owns the timed program, the port registers and flag
// words, the run state, the values of the window's settings controls, the
// modem dialogue with its queues; a front end (the Qt window, the headless
// loop, a test) implements IHost, forwards user actions to the operations
// below and shows View().
//
// Threads: everything runs on the main thread (the one that constructed the
// station) except ApplyState when a step fires, which runs on the timer
// thread: it writes the port there at once and hands the window's updates to
// the main thread through a TStepHandOver, delivered by one IHost::Post task
// at a time, so that what waits for the main thread stays bounded whatever
// the step rate.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/program.h"
#include "engine/real_timer.h"
#include "modem/modem_station.h"
#include "modem/poll_cycle.h"
#include "modem/serial_channel.h"
#include "port/flag_display.h"
#include "port/port_registers.h"
#include "project/load_report.h"
#include "project/project_reader.h"
#include "station/host.h"
#include "station/message_throttle.h"
#include "station/step_hand_over.h"
#include "station/step_editor.h"

namespace tarvok {

// What start-up does when no port backend opens.
enum class TWithoutPort {
  // The window's way: a message box says so, and the station goes on without
  // port access (reads skipped, nothing written).
  kWarnAndGoOn,
  // A station nobody watches refuses to run: PortFailure() says why, and its
  // program never starts. So does a base address whose registers the
  // backend cannot reach.
  kRefuse,
};

// What a station is built from; the defaults are the real thing.
struct TStationSetup {
  std::string exeDir;  // with a trailing '/'; see ResolveExeDir (station/home_folder.h)
  // Opens the port backend at start-up (default: TARVOK_PORT).
  std::function<PortOpenResult()> openPort;
  TWithoutPort withoutPort = TWithoutPort::kWarnAndGoOn;
  // Makes the program's timer (default: a TRealTimer reporting through the host).
  std::function<std::unique_ptr<ITimer>(TRealTimer::ErrorHandler)> makeTimer;
  // Local wall-clock "now" (default: Now).
  std::function<TDateTime()> clock;
  // Opens the modem's serial channel (default: the serial device of "COM"n).
  TPollCycle::ChannelFactory makeChannel;
  // A monotonic clock in milliseconds for the modem's time-outs and the
  // message throttle (default: the steady clock).
  std::function<int64_t()> monotonic;
  // The port address of the station that started this one (an unattended
  // copy), used until a file names one.
  std::optional<uint16_t> inheritedBase;
};

// Function keys as the key handler sees them (F1..F9).
inline constexpr int kKeyF1 = 112;
inline constexpr int kKeyF9 = 120;

// The input mode: how the function keys act.
enum TInputMode { kInputHold = 0, kInputToggle = 1, kInputOff = 2 };

// The configuration dialog's fields.
struct TConfigDialogState {
  std::string addressText;  // "0378", "FFFF8000"
  int radio = 0;            // 0 "LPT 1", 1 "LPT 2", 2 "LPT 3", 3 custom
  int comPort = 1;          // 1..6
};

// The values of the window's settings controls, which the front end sets as
// the user changes them and the station reads (and sets, when a file or the
// modem changes them).
struct TStationSettings {
  bool loop = false;                            // "Loop"
  std::atomic<bool> controlRegisterChosen{false};  // register box: checked = control register
  int inputMode = kInputToggle;                 // through SetInputMode
  bool call = false;                            // "Call"; through SetCall
  bool onEdge = false;                          // "On |": event files for lines coming on
  int inBits = 0;                               // "IN bits": the event number a save writes, 0..256
  // The message box: the text to send, the password and default phone, or
  // the text of the message read last.
  std::string messageText = "0011000B919711111111F10008A70A041F04400438043204350442";
  std::string phoneText = "AT+CMGS=17";        // the phone box
  bool phoneEnabled = true;
};

// What the window shows; the station keeps it current and calls
// IHost::Repaint (or CaptionChanged, LogLineChanged) when it changes.
struct TStationView {
  std::string caption = "Tarvok";
  std::string logLine;                         // the message pane
  std::string dateText, timeText;              // the refresh tick's clock
  std::string elapsedText = "00:00:00.000";    // time since the pass began
  std::string statusLabel = "Status";          // the values of the status,
  std::string controlLabel = "Control";        // control and mask words,
  std::string maskLabel = "Mask";              // in decimal once the refresh runs
  std::string startButtonText = "Start";       // the program's Start button
  std::string modemButtonText = "Start";       // the modem's Start, "Send" once it reads
  std::string activityText = "MQERTIPASDFGHJ";  // the pictograms the poll cycle turns
  int mainOpacity = 255;                       // of 255
  int modeOpacity = 10;                        // the "MODE" window
  bool mainMinimised = false;
  bool mainEnabled = true;
  bool closeRequested = false;
};

class TStation : private IModemStation {
 public:
  TStation(IHost& host, TStationSetup setup);
  ~TStation() override;
  TStation(const TStation&) = delete;
  TStation& operator=(const TStation&) = delete;

  // ---- Start-up and run control ----
  // The window's creation: with a project file argument an auto-run copy
  // (run mode "00": load it, open the port, start the program), without one
  // a normal start with "default.rtp" of the home folder.
  void StartUp(const std::optional<std::string>& projectArgument);
  // A normal start with a given project file instead of "default.rtp" (a
  // headless station serving a file).
  void StartUpWithProject(const std::string& projectFile);
  // Turns a state word into a new value of the chosen register and writes it.
  void ApplyState(uint32_t word);
  void Start();
  void Stop();      // the outputs keep their levels
  void StepOnce();  // one step in array order, without timing
  // "All On/Off": every line of the register the register box chooses on
  // when that register is 0, else off.
  void AllOnOff();
  void RefreshTick();  // every 100 ms: clocks, port readings, closing rule
  void Exit();      // stop the program and close the window

  // ---- Manual output keys ----
  // A key press or release (F1..F9 = 112..120); returns whether it was taken.
  bool HandleKey(int keyCode, bool keyDown);
  void SetInputMode(int mode);
  // The function keys are off while a dialog (file, time, configuration) is
  // open; false gives them back as the input mode says.
  void SetDialogOpen(bool open);

  // ---- Configuration dialog ----
  TConfigDialogState OpenPortSettings();
  // nullopt = Cancel; otherwise the dialog's fields at OK.
  void ClosePortSettings(const std::optional<TConfigDialogState>& ok);

  // ---- Project files ----
  void LoadProject(const std::string& fileName);
  // The load an input event (or the modem's first Start) makes: the file's
  // settings lines as LoadProject applies them, leaving the program, its run
  // state and the previous input value alone; a file that holds step lines is
  // loaded whole with LoadProject. A missing file changes nothing.
  void LoadEventSettings(const std::string& fileName) override;
  // What the last LoadProject or LoadEventSettings made of its file.
  const TLoadReport& LastLoad() const { return lastLoad_; }
  void Save();
  void SaveAs();
  void NewProject();
  // True when a file was chosen and loaded.
  bool OpenProject();

  // ---- Modem link and input events ----
  // One tick of the modem poll cycle; returns the next interval in ms.
  int PollTick();
  // The modem's Start/Send button: starts the dialogue, then sends the
  // message text (or, with "Call", hands it to the modem as a command line).
  void SendMessage();
  // The "Call" box changed (by the user or a file): the phone and message
  // boxes show what the chosen action needs.
  void SetCall(bool call);
  // Filters a key typed into the phone box; false = the key is dropped.
  static bool AcceptPhoneKey(char key);

  // ---- The window's edits of steps and output words ----
  // A click on a step's row (or Enter): the step switches between the data
  // register (Target 0) and the control register (any other Target becomes
  // 0). False, and nothing changed, for a row without a step.
  bool SwitchStepRegister(int32_t row);
  // A click on flag `index` (0..7) of a step, or the digit key index + 1:
  // that line of the step's pattern cycles off -> on -> keep -> off. False,
  // and nothing changed, for a row without a step or an index outside 0..7.
  bool ToggleStepFlag(int32_t row, int index);
  // A click on flag `index` of one of the port's output words: toggles it
  // and writes the port, under the register lock so that it cannot
  // interleave with a step's write.
  enum class TPortWord { kData, kControl, kMask };
  void ClickPortFlag(TPortWord word, int index);

  // ---- The step editor, the time dialog and the recent projects ----
  // Steps are added, deleted and re-timed only while the program is stopped:
  // appending, deleting and sorting move the step records the timer thread
  // reads. While it runs these change nothing and the caption says why.
  TStepEditor& Editor() { return editor_; }
  const TStepEditor& Editor() const { return editor_; }
  // Enter in the seconds field: a step from the editor's fields as they
  // stand, the editor's pattern and the register box; the steps are sorted.
  bool AddStep();
  // "Add": the checked "+/-" boxes advance their fields, then AddStep.
  bool AdvanceAndAddStep();
  // "Delete": the step in `row` goes when there is one; then the checked
  // boxes count back, whether or not a step went. False when refused.
  bool DeleteStep(int32_t row);
  // The time dialog for the step in `row`: its times to load, with the
  // function keys off; nullopt (and no dialog) for a row without a step or
  // while the program runs.
  std::optional<TStepTimes> BeginStepEdit(int32_t row);
  // The dialog closed: with OK's results the step takes them and the steps
  // are sorted. The keys come back either way. False when nothing changed,
  // also when a load replaced the step while the dialog was open.
  bool EndStepEdit(const std::optional<TStepTimes>& ok);
  // The register box, the "+/-" boxes and "On |" clicked; each also gives
  // the register box its caption.
  void SetRegisterChoice(bool control);
  void SetAutoChange(TStepEditor::Field field, bool on);
  void SetOnEdge(bool on);
  // Opens a named file as Open does with that name chosen, without a
  // dialog (a recent project); true when it loaded.
  bool OpenProjectFile(const std::string& file);

  // ---- Remote control (a network bridge of a front end) ----
  // They switch the outputs the way the function keys do (ApplyState's
  // conversion and caption; no port write while "Disable" is set), on the
  // register they name rather than on the one of the step fired last.
  enum class TOutputRegister { kData, kControl };
  enum class TLineSwitch { kOn, kOff, kToggle };
  static constexpr int kDataLines = 8;
  static constexpr int kControlLines = 4;
  static constexpr int kInputLines = 8;  // the status word's, as input events count them
  // The register's lines to `value`: data 0..255; control 0..15 (lines 1 to
  // 4; the register's upper bits keep their levels). False, and nothing
  // changed, for a value out of range.
  bool SetRegisterLines(TOutputRegister target, uint32_t value);
  // Line `line` (data 1..8, control 1..4) on, off, or to the opposite of
  // its level now. False, and nothing changed, for a line out of range.
  bool SwitchLine(TOutputRegister target, int line, TLineSwitch how);
  // The lines of a register as the user sees them: the data register's
  // value, the control register's before the mask (lines 1 to 4 only).
  uint32_t RegisterLines(TOutputRegister target) const;
  // The position of the step fired last since Start; nullopt before the
  // first.
  std::optional<int32_t> StepFiredLast() const;

  // ---- State ----
  const std::string& ExeDir() const { return setup_.exeDir; }

  TrtProgram& Program() { return *program_; }
  const TrtProgram& Program() const { return *program_; }
  TPortRegisters& Port() { return port_; }
  const TPortRegisters& Port() const { return port_; }
  TModemLink& Link() { return modem_.Link(); }
  const TModemLink& Link() const { return modem_.Link(); }
  TPollCycle& Modem() { return modem_; }
  TStationSettings& Settings() { return settings_; }
  const TStationSettings& Settings() const { return settings_; }
  const TStationView& View() const { return view_; }

  // The input lines' word, and the pattern of the step being composed.
  TFlagDisplay& StatusDisplay() { return statusDisplay_; }
  TFlagDisplay& EditDisplay() { return editDisplay_; }

  // "0" normal, "00" auto-run, "000" taken over with F1, "" after Stop.
  const std::string& RunMode() const { return runMode_; }
  // The current project file; empty = none.
  const std::string& ProjectFile() const { return projectFile_; }
  void SetProjectFile(const std::string& file) { projectFile_ = file; }
  bool KeysOff() const { return keysOff_; }
  bool SaveAsPending() const { return saveAsPending_; }
  // The input value at the last input event.
  int32_t PrevStatus() const { return prevStatus_; }
  int PollInterval() const override { return pollInterval_; }
  // Why start-up refused to run without port access (TWithoutPort::kRefuse);
  // empty when the port opened, or when the station goes on without it.
  const std::string& PortFailure() const { return portFailure_; }

  // Main-thread setters that also tell the host.
  void SetCaption(const std::string& caption) override;
  void SetLogLine(const std::string& text) override;

 private:
  void RunStartUp(const std::string& projectFile, bool autoRun);
  // ApplyState on register `target` (0 data, 1 control), or, without one,
  // on the register ApplyState chooses.
  void ApplyStateOn(uint32_t word, std::optional<int32_t> target);
  void PortStartUp();
  void OnProgramStep(uint32_t pattern);
  void HandleInputEvent();
  void TakeOver();
  void ApplyLines(const TParsedProject& parsed, bool withSteps);
  std::optional<TParsedProject> ReadForLoad(const std::string& fileName);
  void RequestRepaint();
  void ReportPortWrite(uint16_t port, uint8_t value);
  // Posts the delivery of the hand-over unless one is waiting already.
  void PostHandOver();
  void DeliverHandOver();
  bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // IModemStation: what the poll cycle reaches of the station.
  const std::string& LogLine() const override { return view_.logLine; }
  // Messages that can repeat unattended (the modem, event files, the timer)
  // go through the throttle.
  void ShowMessage(const std::string& title, const std::string& text) override;
  void SetPollInterval(int milliseconds) override;
  void ShowReceivedText(const std::string& text) override { settings_.messageText = text; }
  void SetOutputs(std::optional<uint32_t> data, std::optional<uint32_t> control) override;
  void OpenDocument(const std::string& file) override { host_.ShellOpen(file, ExeDir()); }
  void ModemSent(const std::string& bytes) override { host_.ModemSent(bytes); }
  void ModemRead(const std::string& answer) override { host_.ModemRead(answer); }

  IHost& host_;
  TStationSetup setup_;
  std::thread::id mainThread_;

  std::unique_ptr<TrtProgram> program_;
  TPortRegisters port_;
  TFlagDisplay statusDisplay_{false};
  TFlagDisplay editDisplay_{true, kKeepAllPattern};
  TPollCycle modem_;
  TStationSettings settings_;
  TStationView view_;
  TLoadReport lastLoad_;
  TMessageThrottle messageThrottle_;

  std::string runMode_;
  std::string projectFile_;
  // The next ApplyState chooses its register by the register box ("All
  // On/Off") instead of by the step fired last.
  std::atomic<bool> manualTarget_{false};
  // A step has fired since Start: the closing rule of an auto-run copy
  // counts only then.
  std::atomic<bool> stepFiredSinceStart_{false};
  TStepHandOver handOver_;
  // A failure of the system timer is being shown; more are not queued.
  std::atomic<bool> timerErrorPending_{false};
  std::atomic<int32_t> stepFiredLast_{0};  // its position, for StepFiredLast
  int32_t prevStatus_ = 0;
  bool keysOff_ = false;
  bool saveAsPending_ = false;
  // A "defd#|" line of the file being loaded set the log line; a notice of
  // malformed lines then goes below it.
  bool logLineSetByLoad_ = false;
  int pollInterval_ = 0;  // the poll timer; 0 = stopped
  std::string portFailure_;

  // The step editor and the step the time dialog has open (-1: none), with
  // its times as the dialog got them.
  bool RefuseWhileRunning();
  bool OpenChosenProject(const std::string& file);
  void NoteRegisterBoxClick();
  TStepEditor editor_;
  int32_t editRow_ = -1;
  TrtStep editedStep_;
};

}  // namespace tarvok
