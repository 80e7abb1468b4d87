/*
 * Each override appends its arguments, in call order, to a public vector or bumps a counter, and
 * the test compares these with the == of the small record structs. AskFileName also consumes the
 * next queued answer, and ShellOpen returns whatever shellOpenResult holds. Post only queues the
 * task under the mutex, so it may be called from another thread; nothing runs until the test calls
 * RunPosted. The mutex guards the task queue alone; the recorded vectors are not locked.
 */
#pragma once
// An IHost that records what the station asks of its front end, answers file
// dialogs from a queue, and runs posted tasks when the test says so.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "station/host.h"

namespace tarvok::test {

struct Message {
  std::string title, text;
  bool operator==(const Message&) const = default;
};

struct ShellOpenCall {
  std::string document, folder;
  bool operator==(const ShellOpenCall&) const = default;
};

class RecordingHost : public IHost {
 public:
  void ShowMessage(const std::string& title, const std::string& text) override {
    messages.push_back({title, text});
  }
  void CaptionChanged(const std::string& caption) override { captions.push_back(caption); }
  void LogLineChanged(const std::string& text) override { logLines.push_back(text); }
  bool ShellOpen(const std::string& document, const std::string& folder) override {
    shellOpens.push_back({document, folder});
    return shellOpenResult;
  }
  void Repaint() override { ++repaints; }
  std::optional<std::string> AskFileName(const FileDialogRequest& request) override {
    dialogs.push_back(request);
    // The request is recorded even when the queue is empty, and an empty queue answers as Cancel
    // does.
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  void SetPollInterval(int milliseconds) override { pollIntervals.push_back(milliseconds); }
  void Close() override { ++closes; }
  void Post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  void StepFired(const StepFiredEvent& event) override { steps.push_back(event); }
  // Storing steps.size() shows where the drop fell among the step events: a drop reported after
  // three steps is {3, count}.
  void StepsDropped(uint64_t count) override { drops.push_back({steps.size(), count}); }
  void PortWritten(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }
  void InputEvent(uint32_t on, uint32_t off) override { inputs.push_back({on, off}); }
  void ModemSent(const std::string& line) override { modemSent.push_back(line); }
  void ModemRead(const std::string& answer) override { modemRead.push_back(answer); }

  // Runs the tasks posted so far (and those they post), in order.
  int RunPosted() {
    int count = 0;
    for (;;) {
      // The task is moved out under the lock and run after the lock is released, so a task that
      // calls Post does not block on the same mutex. The loop then picks that new task up in this
      // same call, and count includes it.
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) return count;
        task = std::move(posted_.front());
        posted_.pop_front();
      }
      task();
      ++count;
    }
  }
  size_t PostedCount() {
    std::lock_guard lock(mutex_);
    return posted_.size();
  }

  std::vector<Message> messages;
  std::vector<std::string> captions;
  std::vector<std::string> logLines;
  std::vector<ShellOpenCall> shellOpens;
  bool shellOpenResult = true;
  int repaints = 0;
  std::vector<FileDialogRequest> dialogs;
  std::deque<std::optional<std::string>> fileAnswers;  // nullopt = Cancel
  std::vector<int> pollIntervals;
  int closes = 0;
  std::vector<StepFiredEvent> steps;
  struct Drop {
    size_t after;    // steps reported before it
    uint64_t count;
    bool operator==(const Drop&) const = default;
  };
  std::vector<Drop> drops;
  struct Write {
    uint16_t port;
    uint8_t value;
    bool operator==(const Write&) const = default;
  };
  std::vector<Write> writes;
  struct Input {
    uint32_t on, off;
    bool operator==(const Input&) const = default;
  };
  std::vector<Input> inputs;
  std::vector<std::string> modemSent, modemRead;

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace tarvok::test
