// The bytes of an input read as a script of operations: what the fuzz
// targets decode their input with, and the long-running benchmark its
// random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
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

} // namespace kest::fuzz
