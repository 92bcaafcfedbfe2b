// Where the program's UTF-8 text meets Qt.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vantry {

inline QString ToQt(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string FromQt(const QString& text) { return text.toStdString(); }

}  // namespace vantry
