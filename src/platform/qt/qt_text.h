// Where Windows-1252 card text meets Qt.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/ansi.h"

namespace vantry {

inline QString ToQt(std::string_view cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
inline std::string FromQt(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

}  // namespace vantry
