#include <kest/platform/runthenrestore.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kest::test {
namespace {

struct TRestoreCase {
  const char* Name;
  bool WorkFails;
  bool RestoreFails;
  const char* Raised; // what leaves RunThenRestore, empty for nothing
};

// The restore that fails on the error path stands for an update's end whose
// change event raises: its error is the one the caller sees.
const TRestoreCase RestoreCases[] = {
    {"NormalExit", false, false, ""},
    {"WorkRaises", true, false, "work"},
    {"RestoreRaisesAfterNormalWork", false, true, "restore"},
    {"RestoreRaisesWhileWorkUnwinds", true, true, "restore"},
};

class RestoreOnBothPaths : public testing::TestWithParam<TRestoreCase> {};

TEST_P(RestoreOnBothPaths, RestoresOnceAfterTheWorkAndPassesTheErrorOn) {
  const TRestoreCase& Case = GetParam();
  int Level = 0;
  int Restores = 0;
  int LevelSeenByRestore = -1;
  std::string Raised;
  try {
    ++Level;
    RunThenRestore(
        [&] {
          Level += 10;
          if (Case.WorkFails)
            throw std::runtime_error("work");
        },
        [&] {
          LevelSeenByRestore = Level;
          ++Restores;
          Level = 0;
          if (Case.RestoreFails)
            throw std::runtime_error("restore");
        });
  } catch (const std::runtime_error& Error) {
    Raised = Error.what();
  }
  EXPECT_EQ(Restores, 1);
  EXPECT_EQ(LevelSeenByRestore, 11) << "the restore runs after the work";
  EXPECT_EQ(Level, 0);
  EXPECT_EQ(Raised, Case.Raised);
}

INSTANTIATE_TEST_SUITE_P(Paths, RestoreOnBothPaths, testing::ValuesIn(RestoreCases),
                         [](const testing::TestParamInfo<TRestoreCase>& Info) {
                           return std::string(Info.param.Name);
                         });

} // namespace
} // namespace kest::test
