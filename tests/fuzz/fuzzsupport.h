// What the fuzz targets share: reading the fuzzer's bytes from the front,
// and reporting a broken invariant. A report names the rule and the texts
// involved and ends the process, so that libFuzzer keeps the input and a
// corpus replay fails.
#pragma once

#include <kest/platform/sysutils.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kest::fuzz {

// The bytes of one input, consumed from the front. Asking for more than is
// left gives what is left (a missing byte reads 0), so every input decodes.
class TInput {
public:
  TInput(const std::uint8_t* Data, std::size_t Size)
      : FRest(reinterpret_cast<const char*>(Data), Size) {}

  std::uint8_t Byte() {
    if (FRest.empty())
      return 0;
    auto Value = static_cast<std::uint8_t>(FRest.front());
    FRest.remove_prefix(1);
    return Value;
  }
  std::string_view Bytes(std::size_t Count) {
    std::string_view Taken = FRest.substr(0, Count);
    FRest.remove_prefix(Taken.size());
    return Taken;
  }
  // Up to the next line feed, which is dropped.
  std::string_view Line() {
    std::size_t End = FRest.find('\n');
    std::string_view Taken = FRest.substr(0, End);
    FRest.remove_prefix(End == std::string_view::npos ? FRest.size() : End + 1);
    return Taken;
  }
  std::string_view Rest() { return Bytes(FRest.size()); }
  bool Empty() const { return FRest.empty(); }

private:
  std::string_view FRest;
};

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
