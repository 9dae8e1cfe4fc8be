#include <kest/platform/sysutils.h>
#include "tests/support/errors.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>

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

} // namespace
} // namespace kest
