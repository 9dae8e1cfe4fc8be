#include <kest/platform/sysutils.h>
#include "tests/support/errors.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>

namespace kest {
namespace {

struct TArithmeticCase {
  const char* Name;
  std::function<int(int, int)> Operation;
  int A, B;
  std::optional<int> Expected; // nothing: the result does not fit an int
};

TEST(CheckedArithmetic, ResultsAndOverflowAtTheEdges) {
  const TArithmeticCase Cases[] = {
      {"add", CheckedAdd, INT_MAX - 1, 1, INT_MAX},
      {"add", CheckedAdd, INT_MAX, 1, std::nullopt},
      {"add", CheckedAdd, INT_MIN, -1, std::nullopt},
      {"add", CheckedAdd, INT_MIN, INT_MAX, -1},
      {"sub", CheckedSub, INT_MIN + 1, 1, INT_MIN},
      {"sub", CheckedSub, INT_MIN, 1, std::nullopt},
      {"sub", CheckedSub, 0, INT_MIN, std::nullopt},
      {"sub", CheckedSub, -1, INT_MIN, INT_MAX},
      {"mul", CheckedMul, 46340, 46340, 2147395600},
      {"mul", CheckedMul, 46341, 46341, std::nullopt},
      {"mul", CheckedMul, INT_MIN, -1, std::nullopt},
      {"mul", CheckedMul, INT_MIN, 1, INT_MIN},
      {"mul", CheckedMul, 65536, 32768, std::nullopt},
  };
  for (const TArithmeticCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Name << "(" << Case.A << ", " << Case.B << ")");
    if (Case.Expected) {
      EXPECT_EQ(Case.Operation(Case.A, Case.B), *Case.Expected);
      continue;
    }
    EXPECT_THROW_MSG(Case.Operation(Case.A, Case.B), EIntOverflow, msg::IntOverflow);
  }
}

TEST(CheckRange, AcceptsIndexesBelowTheBoundOnly) {
  EXPECT_NO_THROW(CheckRange(0, 3));
  EXPECT_NO_THROW(CheckRange(2, 3));
  for (long long Index : {-1LL, 3LL, 1LL << 40}) {
    EXPECT_THROW_MSG(CheckRange(Index, 3), ERangeError, msg::RangeError) << "index " << Index;
  }
}

TEST(Exception, PlatformErrorsAreExceptionsWithTheirMessage) {
  try {
    throw EConvertError("kaputt");
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "kaputt");
    EXPECT_STREQ(E.what(), "kaputt");
  }
}

// The message a user sees comes from what(): a NUL must not end it, and no
// control character may reach an error box unseen. Message() keeps the text
// as it was built.
TEST(Exception, WhatShowsControlCharactersAsTheirCodes) {
  struct TCase {
    const char* Name;
    std::string Message;
    std::string Shown;
  };
  using namespace std::string_literals;
  const TCase Cases[] = {
      {"plain text", "Datei x.txt", "Datei x.txt"},
      {"a NUL inside", "\"\0\" in DD.MM  (Date format part) is invalid"s,
       "\"#0\" in DD.MM  (Date format part) is invalid"},
      {"tab, line feed, DEL", "a\tb\nc\x7F", "a#9b#10c#127"},
      {"bytes above 127 stay",
       "Gr\xC3\xB6\xC3\x9F"
       "e",
       "Gr\xC3\xB6\xC3\x9F"
       "e"},
  };
  for (const TCase& Case : Cases) {
    const EConvertError Error(Case.Message);
    EXPECT_EQ(Error.Message(), Case.Message) << Case.Name;
    EXPECT_EQ(std::string(Error.what()), Case.Shown) << Case.Name;
  }
}

} // namespace
} // namespace kest
