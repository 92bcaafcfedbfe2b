/*
 * Two hosts with no screen: one prints each box as a line and answers with the default, the other
 * records every box and replays queued answers.
 */
#include "platform/host.h"

#include <ostream>

#include "platform/ansi.h"

namespace vantry {

MbResult DefaultAnswer(MbButtons buttons) {
  switch (buttons) {
    case MbButtons::YesNo:
    case MbButtons::YesNoCancel:
      return MbResult::Yes;
    case MbButtons::Ok:
    case MbButtons::OkCancel:
      break;
  }
  return MbResult::Ok;
}

MbResult ConsoleHost::MessageBox(std::string_view text, std::string_view caption, MbIcon,
                                 MbButtons buttons) {
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  out_ << caption << ": " << line << '\n';
  return DefaultAnswer(buttons);
}

MbResult ScriptedHost::MessageBox(std::string_view text, std::string_view caption, MbIcon icon,
                                  MbButtons buttons) {
  messages.push_back({std::string(text), std::string(caption), icon, buttons});
  // Once the queue is used up, each box gets its default answer.
  if (answers.empty()) return DefaultAnswer(buttons);
  const MbResult r = answers.front();
  answers.pop_front();
  return r;
}

}  // namespace vantry
