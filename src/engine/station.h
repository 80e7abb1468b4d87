#pragma once
// The core station: everything the main window of the relay controller does,
// without a window. It owns the timed program, the port registers and flag
// words, the run state, the values of the window's settings controls, the
// modem link and the event ring; a front end (the Qt window, the headless
// loop, a test) implements IHost and forwards user actions to the handlers
// below, which keep the names of the window's handlers.
//
// Threads: everything runs on the main thread (the one that constructed the
// station) except ApplyState when a step fires, which runs on the timer
// thread: it writes the port there at once and hands the window's updates to
// the main thread through IHost::Post.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/host.h"
#include "engine/program.h"
#include "engine/real_timer.h"
#include "modem/modem_link.h"
#include "modem/serial_channel.h"
#include "port/flag_display.h"
#include "port/port_registers.h"
#include "project/load_report.h"

namespace tarvok {

// What a station is built from; the defaults are the real thing.
struct TStationSetup {
  std::string exeDir;  // with a trailing '/'; see ResolveExeDir
  // Opens the port backend at start-up (default: TARVOK_PORT).
  std::function<PortOpenResult()> openPort;
  // Makes the program's timer (default: a TRealTimer reporting through the host).
  std::function<std::unique_ptr<ITimer>(TRealTimer::ErrorHandler)> makeTimer;
  // Local wall-clock "now" (default: Now).
  std::function<TDateTime()> clock;
  // Opens the modem's serial channel (default: the serial device of "COM"n).
  std::function<std::unique_ptr<ISerialChannel>()> makeChannel;
};

// Function keys as the key handler sees them (F1..F9).
inline constexpr int kKeyF1 = 112;
inline constexpr int kKeyF9 = 120;

enum TInputMode { kInputHold = 0, kInputToggle = 1, kInputOff = 2 };

// The configuration dialog's fields.
struct TConfigDialogState {
  std::string addressText;  // "0378", "FFFF8000"
  int radio = 0;            // 0 "LPT 1", 1 "LPT 2", 2 "LPT 3", 3 custom
  int comPort = 1;          // 1..6
};

class TStation {
 public:
  TStation(IHost& host, TStationSetup setup);
  ~TStation();
  TStation(const TStation&) = delete;
  TStation& operator=(const TStation&) = delete;

  // ---- Start-up and run control ----
  // The window's creation: run mode from the optional project file argument,
  // load the project, open the port, start an auto-run.
  void FormCreate(const std::optional<std::string>& projectArgument);
  // The same start-up in normal mode with a given project file instead of
  // "default.rtp" (a headless station serving a file).
  void StartUpNormal(const std::string& projectFile);
  // Turns a step's state word into a new register value and writes it.
  void ApplyState(uint32_t word);
  void Button9Click();        // Start
  void Button39Click();       // Stop
  void SpeedButton3Click();   // Step
  void Timer1Timer();         // the 100 ms refresh tick
  void Exit1Click();          // stop the program, close the window

  // ---- Manual output keys ----
  // A key message (F1..F9 = 112..120); returns whether it was handled.
  bool ApplicationEvents1Message(int keyCode, bool keyDown);
  void RadioGroup1Click(int itemIndex);

  // ---- Configuration dialog ----
  TConfigDialogState Parallelportsettings1Open();
  // nullopt = Cancel; otherwise the dialog's fields at OK.
  void Parallelportsettings1Close(const std::optional<TConfigDialogState>& ok);

  // ---- Project files ----
  void LoadProject(const std::string& fileName);
  // The load an input event (or the modem link's first Start) makes: the
  // file's settings lines as LoadProject applies them, leaving the program,
  // its run state and FPrevStatus alone; a file that holds step lines is
  // loaded whole with LoadProject. A missing file changes nothing.
  void LoadEventSettings(const std::string& fileName);
  // What the last LoadProject or LoadEventSettings made of its file.
  TLoadReport LastLoad;
  void Save1Click();
  void SaveAs1Click();
  void NewProject1Click();
  void OpenProject1Click();

  // ---- Modem link and input events ----
  // One tick of the modem poll cycle; returns the next interval in ms.
  int Timer2Timer();
  void InputEventHandler();
  void SendSMS();
  void CheckBox9Click();
  // Filters a key typed into the phone box; false = the key is dropped.
  static bool Edit2KeyPress(char key);

  // ---- State ----
  IHost& Host() { return FHost; }
  const std::string& ExeDir() const { return FSetup.exeDir; }
  TDateTime NowTime() const { return FSetup.clock(); }
  bool OnMainThread() const { return std::this_thread::get_id() == FMainThread; }

  std::unique_ptr<TrtProgram> FProgram;
  TPortRegisters FPort;
  TFlagDisplay FStatusDisplay{false};
  TFlagDisplay FEditDisplay{true, kKeepAllPattern};

  std::string FRunMode;       // "0" normal, "00" auto-run, "000" taken over, "" after Stop
  std::string FProjectFile;   // empty = no project file
  std::atomic<bool> FManualTarget{false};
  std::atomic<bool> FStepFiredSinceStart{false};
  int32_t FPrevStatus = 0;
  bool FKeysOff = false;
  bool SaveAsPending = false;

  // Values of the window's controls that the logic reads or sets.
  bool Loop = false;                            // "Loop" (CheckBox1)
  std::atomic<bool> ControlRegisterChosen{false};  // register choice (CheckBox2): checked = control
  int InputMode = kInputToggle;                 // RadioGroup1 item
  bool Call = false;                            // "Call" (CheckBox9)
  bool OnEdge = false;                          // "On |" (CheckBox8)
  int InBits = 0;                               // "IN bits" (SpinEdit5), 0..256
  std::string Edit1 = "0011000B919711111111F10008A70A041F04400438043204350442";  // message text
  std::string Edit2 = "AT+CMGS=17";             // phone box
  bool Edit2Enabled = true;

  // Texts the window shows.
  std::string Caption = "Tarvok";
  std::string Label1;                     // message pane / modem log line
  std::string StaticText1, StaticText2;   // date and time of the refresh tick
  std::string StaticText3 = "00:00:00.000";  // elapsed time of the pass
  std::string Lab1 = "Status", Lab2 = "Control", Label4 = "Mask";
  std::string Button4Caption = "Start";   // Start of the program
  std::string Button6Caption = "Start";   // Start / Send of the modem link
  std::string Panel1Caption = "MQERTIPASDFGHJ";  // activity indicator

  // Window state.
  int MainOpacity = 255;
  int ModeOpacity = 10;         // the "MODE" window
  bool MainMinimised = false;
  bool MainEnabled = true;
  bool CloseRequested = false;

  TModemLink FLink;
  int Timer2Interval = 0;  // the poll timer; 0 = stopped
  std::unique_ptr<ISerialChannel> FChannel;

  // Main-thread setters that also tell the host.
  void SetCaption(const std::string& caption);
  void SetLabel1(const std::string& text);
  void SetTimer2Interval(int milliseconds);

 private:
  void StartUp(const std::string& projectFile, bool autoRun);
  void OnProgramStep(uint32_t pattern);
  void PortStartUp();
  void RequestRepaint();
  void ReportPortWrite(uint16_t port, uint8_t value);
  void TakeOver();

  IHost& FHost;
  TStationSetup FSetup;
  std::thread::id FMainThread;
};

// The folder of "default.rtp", "Rdef.gsm" and the event files, with a
// trailing '/': $TARVOK_HOME when set; else the executable's folder when it is
// writable; else ${XDG_DATA_HOME:-~/.local/share}/tarvok/ (created).
std::string ResolveExeDir();

}  // namespace tarvok
