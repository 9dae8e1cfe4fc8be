// Tables of cases are parameterised suites whose cases carry a name, so that
// a case reads like
// "Counts/CountRules.RowsAndColumnsFollowTheSameRules/GrowingKeepsFixedAndCurrentLines"
// wherever it is listed or fails, never as the bytes of its parameter.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace kest::test {

// The first member of a case: its name. Test listings and failures print a
// case by it.
struct TNamedCase {
  const char* Name;
  friend std::ostream& operator<<(std::ostream& Out, const TNamedCase& Case) {
    return Out << Case.Name;
  }
};

// A case's name as a test name may carry it: the words of letters and
// digits run together, each beginning with a capital, so that
// "another user's file, saved by root" becomes "AnotherUsersFileSavedByRoot".
// A name that is one already stays.
inline std::string TestName(std::string_view Text) {
  std::string Result;
  bool WordStart = true;
  for (char Byte : Text) {
    const unsigned char Char = static_cast<unsigned char>(Byte);
    if (Char == '\'')
      continue; // "user's" stays one word
    if (Char >= 0x80 || (std::isalnum(Char) == 0 && Char != '_')) {
      WordStart = true;
      continue;
    }
    Result += WordStart ? static_cast<char>(std::toupper(Char)) : Byte;
    WordStart = false;
  }
  return Result;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases with a Name.
struct CaseName {
  template <class TCase> std::string operator()(const testing::TestParamInfo<TCase>& Info) const {
    return TestName(Info.param.Name);
  }
};

// A fixture of a test whose cases come from a table: Fixture's setup for
// each case, GetParam() the case.
template <class TFixture, class TCase>
class WithCases : public TFixture, public testing::WithParamInterface<TCase> {};

} // namespace kest::test
