// Grid texts are bytes; on screen they are UTF-8, or CP1252 where a
// text is not valid UTF-8. What Qt hands back is always stored as UTF-8.
#pragma once

#include <kest/platform/collate.h>

#include <QString>

#include <string>
#include <string_view>

namespace kest {

inline QString ToQString(std::string_view Text) {
  std::string Utf8 = TextToUtf8(Text);
  return QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
}

inline std::string FromQString(const QString& Text) {
  return Text.toUtf8().toStdString();
}

} // namespace kest
