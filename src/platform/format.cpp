/*
 * Expands a format string left to right, taking one argument per "%s" or "%d" and copying other
 * bytes as they stand; "%%" gives one percent sign and a lone '%' at the end is kept.
 */
#include "platform/format.h"

#include <cstdio>

namespace vantry {

std::string wsprintf(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    std::size_t j = i + 1;
    if (format[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    const bool zero = format[j] == '0';
    if (zero) ++j;
    int width = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') width = width * 10 + (format[j++] - '0');
    // An unknown form such as "%5x" copies "%5" and leaves i so that the next pass reads 'x' as
    // plain text.
    if (j >= format.size() || (format[j] != 's' && format[j] != 'd')) {
      out.append(format.substr(i, j - i));  // not a form we know: copy it as it stands
      i = j - 1;
      continue;
    }
    i = j;
    // A form past the last argument prints nothing; an argument of the other type prints as empty
    // text or 0.
    if (next == args.end()) continue;
    const FormatArg& arg = *next++;
    if (format[j] == 's') {
      const std::string_view* s = std::get_if<std::string_view>(&arg);
      std::string_view text = s ? *s : std::string_view{};
      // Text is padded on the left: "%5s" with "ab" gives "   ab".
      if (static_cast<int>(text.size()) < width) out.append(width - text.size(), ' ');
      out.append(text);
    } else {
      const long long* n = std::get_if<long long>(&arg);
      char buf[40];
      std::snprintf(buf, sizeof buf, zero ? "%0*lld" : "%*lld", width, n ? *n : 0LL);
      out += buf;
    }
  }
  return out;
}

}  // namespace vantry
