// Formatting in the manner of wsprintf: "%s", "%d" and zero-padded widths such
// as "%02d" and "%04d", plus "%%". Arguments are text or integers.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vantry {

using FormatArg = std::variant<std::string_view, long long>;

std::string wsprintf(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace vantry
