// The few user-facing services that the core needs from whoever runs it: the
// desktop program shows real message boxes, vantry-cli prints to stderr, and
// tests script the answers.
#pragma once

#include <deque>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vantry {

enum class MbIcon { None, Stop, Question, Exclamation, Information };
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MbResult { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// The answer a box gives when nobody can press a button: its first button.
MbResult DefaultAnswer(MbButtons buttons);

class Host {
 public:
  virtual ~Host() = default;
  // `text` and `caption` are UTF-8.
  virtual MbResult MessageBox(std::string_view text, std::string_view caption, MbIcon icon,
                              MbButtons buttons) = 0;
  virtual void BeginWaitCursor() {}
  virtual void EndWaitCursor() {}
};

// Shows the wait cursor for the lifetime of the guard.
class WaitCursor {
 public:
  explicit WaitCursor(Host& host) : host_(host) { host_.BeginWaitCursor(); }
  ~WaitCursor() { host_.EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  Host& host_;
};

// Prints each message as "caption: text" (UTF-8) and answers with the first button.
class ConsoleHost : public Host {
 public:
  explicit ConsoleHost(std::ostream& out) : out_(out) {}
  MbResult MessageBox(std::string_view text, std::string_view caption, MbIcon icon,
                      MbButtons buttons) override;

 private:
  std::ostream& out_;
};

// Records every message and answers from a queue (the first button once it is empty).
class ScriptedHost : public Host {
 public:
  struct Message {
    std::string text;
    std::string caption;
    MbIcon icon;
    MbButtons buttons;
  };

  MbResult MessageBox(std::string_view text, std::string_view caption, MbIcon icon,
                      MbButtons buttons) override;
  void BeginWaitCursor() override { ++wait_depth; ++wait_count; }
  void EndWaitCursor() override { --wait_depth; }

  std::vector<Message> messages;
  std::deque<MbResult> answers;
  int wait_depth = 0;
  int wait_count = 0;
};

}  // namespace vantry
