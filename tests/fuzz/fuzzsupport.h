// What the fuzz targets share: reading the fuzzer's bytes from the front,
// and reporting a broken invariant. A report names the rule and the texts
// involved and ends the process, so that libFuzzer keeps the input and a
// corpus replay fails.
#pragma once

#include <kest/platform/sysutils.h>
#include "bench/byteinput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kest::fuzz {

// Text with the bytes outside printable ASCII written as \xNN.
inline std::string Printable(std::string_view Text) {
  std::string Result;
  for (char C : Text) {
    auto Byte = static_cast<unsigned char>(C);
    if (Byte >= 32 && Byte < 127 && C != '\\') {
      Result += C;
      continue;
    }
    char Escaped[8];
    std::snprintf(Escaped, sizeof Escaped, "\\x%02X", Byte);
    Result += Escaped;
  }
  return Result;
}

[[noreturn]] inline void Fail(std::string_view Rule, std::string_view Detail) {
  std::fprintf(stderr, "broken: %.*s\n  %s\n", static_cast<int>(Rule.size()), Rule.data(),
               Printable(Detail).c_str());
  std::abort();
}

inline void Check(bool Holds, std::string_view Rule, std::string_view Detail = {}) {
  if (!Holds)
    Fail(Rule, Detail);
}

// An exception of the component must carry the message its class stands
// for; Expected lists the acceptable messages.
inline void CheckMessage(const Exception& E, std::initializer_list<std::string_view> Expected,
                         std::string_view Rule) {
  for (std::string_view Message : Expected)
    if (E.Message() == Message)
      return;
  Fail(Rule, E.Message());
}

} // namespace kest::fuzz
