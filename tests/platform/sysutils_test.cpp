/*
 * Checks the int arithmetic that raises an error instead of wrapping, the index check, and the two
 * views an exception gives of its message. The arithmetic and message tests run from tables of
 * edge values, while the others are written out. Message() returns the text unchanged, and what()
 * returns a form in which control characters are spelled as codes.
 */
#include <kest/platform/sysutils.h>
#include "tests/support/errors.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>

namespace kest::test {
namespace {

struct TArithmeticCase : TNamedCase {
  // A std::function lets one table hold addition, subtraction and multiplication, all run by the
  // same test body.
  std::function<int(int, int)> Operation;
  int A, B;
  std::optional<int> Expected; // nothing: the result does not fit an int
};

class CheckedArithmetic : public testing::TestWithParam<TArithmeticCase> {};

TEST_P(CheckedArithmetic, ResultsAndOverflowAtTheEdges) {
  const TArithmeticCase& Case = GetParam();
  if (Case.Expected) {
    EXPECT_EQ(Case.Operation(Case.A, Case.B), *Case.Expected);
    // Leaves before the throw check below, which is meant only for cases without an expected
    // value.
    return;
  }
  EXPECT_THROW_MSG(Case.Operation(Case.A, Case.B), EIntOverflow, msg::IntOverflow);
}

// The pairs sit on both sides of the limit 2147483647: 46340 squared is 2147395600 and fits, 46341
// squared is 2147488281 and does not. 65536 * 32768 and INT_MIN * -1 are both 2^31, one too many.
INSTANTIATE_TEST_SUITE_P(
    Edges, CheckedArithmetic,
    testing::Values(TArithmeticCase{"AddUpToMax", CheckedAdd, INT_MAX - 1, 1, INT_MAX},
                    TArithmeticCase{"AddBeyondMax", CheckedAdd, INT_MAX, 1, std::nullopt},
                    TArithmeticCase{"AddBelowMin", CheckedAdd, INT_MIN, -1, std::nullopt},
                    TArithmeticCase{"AddMinAndMax", CheckedAdd, INT_MIN, INT_MAX, -1},
                    TArithmeticCase{"SubDownToMin", CheckedSub, INT_MIN + 1, 1, INT_MIN},
                    TArithmeticCase{"SubBelowMin", CheckedSub, INT_MIN, 1, std::nullopt},
                    TArithmeticCase{"SubMinFromZero", CheckedSub, 0, INT_MIN, std::nullopt},
                    TArithmeticCase{"SubMinFromMinusOne", CheckedSub, -1, INT_MIN, INT_MAX},
                    TArithmeticCase{"MulLargestSquare", CheckedMul, 46340, 46340, 2147395600},
                    TArithmeticCase{"MulSquareBeyondMax", CheckedMul, 46341, 46341, std::nullopt},
                    TArithmeticCase{"MulMinByMinusOne", CheckedMul, INT_MIN, -1, std::nullopt},
                    TArithmeticCase{"MulMinByOne", CheckedMul, INT_MIN, 1, INT_MIN},
                    TArithmeticCase{"MulPowersOfTwoBeyondMax", CheckedMul, 65536, 32768,
                                    std::nullopt}),
    CaseName());

TEST(CheckRange, AcceptsIndexesBelowTheBoundOnly) {
  EXPECT_NO_THROW(CheckRange(0, 3));
  EXPECT_NO_THROW(CheckRange(2, 3));
  // -1 and 3 lie just outside 0 to 2. The low 32 bits of 1LL << 40 are all zero, so an index cut
  // down to int would pass as 0.
  for (long long Index : {-1LL, 3LL, 1LL << 40}) {
    EXPECT_THROW_MSG(CheckRange(Index, 3), ERangeError, msg::RangeError) << "index " << Index;
  }
}

TEST(Exception, PlatformErrorsAreExceptionsWithTheirMessage) {
  try {
    throw EConvertError("kaputt");
  } catch (const Exception& E) {
    // Reaching this handler also proves that EConvertError derives from Exception; otherwise the
    // error would escape the test.
    EXPECT_EQ(E.Message(), "kaputt");
    EXPECT_STREQ(E.what(), "kaputt");
  }
}

// The message a user sees comes from what(): a NUL must not end it, and no
// control character may reach an error box unseen. Message() keeps the text
// as it was built.
struct TWhatCase : TNamedCase {
  std::string Message;
  std::string Shown;
};

class ExceptionWhat : public testing::TestWithParam<TWhatCase> {};

TEST_P(ExceptionWhat, ShowsControlCharactersAsTheirCodes) {
  const TWhatCase& Case = GetParam();
  const EConvertError Error(Case.Message);
  EXPECT_EQ(Error.Message(), Case.Message);
  // Building a string from what() stops at the first NUL, so one left in the text would cut it
  // short and fail the comparison.
  EXPECT_EQ(std::string(Error.what()), Case.Shown);
}

using namespace std::string_literals;

// Codes are decimal without padding: 0x7F becomes #127. The s suffix keeps the text behind the
// embedded NUL. The last literal is split before "e" because e is a hex digit and would join the
// \x9F escape.
INSTANTIATE_TEST_SUITE_P(
    Messages, ExceptionWhat,
    testing::Values(TWhatCase{"PlainText", "Datei x.txt", "Datei x.txt"},
                    TWhatCase{"ANulInside", "\"\0\" in DD.MM  (Date format part) is invalid"s,
                              "\"#0\" in DD.MM  (Date format part) is invalid"},
                    TWhatCase{"TabLineFeedDel", "a\tb\nc\x7F", "a#9b#10c#127"},
                    TWhatCase{"BytesAbove127Stay",
                              "Gr\xC3\xB6\xC3\x9F"
                              "e",
                              "Gr\xC3\xB6\xC3\x9F"
                              "e"}),
    CaseName());

} // namespace
} // namespace kest::test
