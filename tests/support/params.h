// Cases of parameterised suites carry a name, so that a case reads like
// "Counts/CountRules.RowsAndColumnsFollowTheSameRules/GrowingKeepsFixedAndCurrentLines"
// wherever it is listed or fails, never as the bytes of its parameter.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kest::test {

// The first member of a case: its name (letters, digits and '_' only).
// Test listings and failures print a case by it.
struct TNamedCase {
  const char* Name;
  friend std::ostream& operator<<(std::ostream& Out, const TNamedCase& Case) {
    return Out << Case.Name;
  }
};

// The name generator of INSTANTIATE_TEST_SUITE_P for such cases.
struct CaseName {
  template <class TCase> std::string operator()(const testing::TestParamInfo<TCase>& Info) const {
    return Info.param.Name;
  }
};

} // namespace kest::test
