// Handlers of the base grid's events that clear themselves, change the grid
// or destroy it while the grid raises them. Meant to run under ASan.
#include <kest/basegrid/grids.h>
#include "tests/support/gridevents.h"

#include <gtest/gtest.h>

#include <memory>

namespace kest::test {
namespace {

class BaseGridEvent : public ::testing::TestWithParam<TGridEventCase> {
protected:
  static std::unique_ptr<TStringGrid> Make() { return std::make_unique<TStringGrid>(); }
};

INSTANTIATE_TEST_SUITE_P(EachEvent, BaseGridEvent, ::testing::ValuesIn(BaseGridEvents), CaseName());

KEST_GRID_EVENT_TESTS(BaseGridEvent)

} // namespace
} // namespace kest::test
