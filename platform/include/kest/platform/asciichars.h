// Byte tests and case changes that look at ASCII only: every other byte,
// accented letters of the 8-bit code page included, is left as it is, so
// that the result never depends on the process locale.
#pragma once

namespace kest {

constexpr bool IsAsciiDigit(char C) {
  return C >= '0' && C <= '9';
}

constexpr char AsciiUpper(char C) {
  return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}

constexpr char AsciiLower(char C) {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

} // namespace kest
