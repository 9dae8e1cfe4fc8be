// Big blocks: their own mappings, and pages given back from their front.
#include <kest/platform/bigmemory.h>
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace kest::test {
namespace {

struct TBlockCase : TNamedCase {
  std::size_t Bytes;
  std::size_t GivenBack; // bytes from the front that will not be read again
};

class BigBlock : public testing::TestWithParam<TBlockCase> {};

// Whatever the rounding to pages, the bytes behind the part given back
// keep what was written there.
TEST_P(BigBlock, GivingBackItsFrontKeepsTheRest) {
  const TBlockCase& C = GetParam();
  TBigBytes Block = MakeBigBytes(C.Bytes);
  for (std::size_t K = 0; K < C.Bytes; ++K)
    Block[K] = static_cast<char>(K % 251 + 1);
  ReleaseBigPages(Block.get(), C.Bytes, C.GivenBack);
  for (std::size_t K = C.GivenBack; K < C.Bytes; ++K)
    ASSERT_EQ(Block[K], static_cast<char>(K % 251 + 1)) << "byte " << K;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BigBlock,
    testing::Values(TBlockCase{"HeapBlock", 1000, 500},
                    TBlockCase{"PagesBelowAHugePage", (std::size_t{3} << 19) + 17, 70001},
                    TBlockCase{"HugePagesGivenBackPastOne", (std::size_t{5} << 20) + 3,
                               (std::size_t{2} << 20) + 1},
                    TBlockCase{"HugePagesAllButTheLastByte", std::size_t{4} << 20,
                               (std::size_t{4} << 20) - 1}),
    CaseName());

TEST(BigVector, GrowsAcrossTheMappingSizeAndKeepsItsValues) {
  TBigVector<int> Values;
  for (int K = 0; K < 3000000; ++K)
    Values.push_back(K);
  for (int K = 0; K < 3000000; K += 9973)
    ASSERT_EQ(Values[static_cast<std::size_t>(K)], K) << "value " << K;
}

} // namespace
} // namespace kest::test
