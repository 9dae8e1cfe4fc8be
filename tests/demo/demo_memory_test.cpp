// The window when memory runs out: a load of a user's file under an
// address-space limit ends with the out-of-memory error, keeps the rows it
// read, and the window goes on painting and answering. The window runs in
// a program of its own (this test program, started again), so that the
// limit and a hang end with it.
#include "tests/support/childprocess.h"
#include "tests/support/demofixture.h"
#include "tests/support/testprogram.h"

namespace kest::test {
namespace {

// Set in the started program: there the test body runs.
constexpr const char* InLimitedProgram = "KEST_DEMO_MEMORY_CHILD";

// Lines as a user's table has them, far more than the room below holds.
constexpr int Lines = 3'000'000;
constexpr int Cols = 8;
// What the load may take beyond what the window holds when it starts:
// a fraction of what the file needs, a second or more of loading.
constexpr std::size_t Room = std::size_t{160} << 20;

QByteArray ATable() {
  QByteArray Text;
  Text.reserve(qsizetype{100} * Lines);
  for (int Row = 0; Row < Lines; ++Row)
    Text += QByteArray::number(1'000'000 + Row) + "\tbochum\t" + QByteArray::number(Row % 977) +
            "\t34248.24\t05.03.04 15:24:12\tunter rot See Feld Baum blau\tGQ0KYxX3\tzeta\r\n";
  return Text;
}

class DemoLoadOutOfMemory : public DemoWindow {
protected:
  DemoLoadOutOfMemory() : DemoWindow(true, {}, false) {}
};

TEST_F(DemoLoadOutOfMemory, InALimitedProgramTheLoadEndsWithTheErrorAndTheWindowWorks) {
  if (!qEnvironmentVariableIsSet(InLimitedProgram))
    GTEST_SKIP() << "runs in a program of its own under an address-space limit";
  {
    QFile Out(InFolder("big.tsv"));
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(ATable());
  }
  LimitAddressSpace(AddressSpace() + Room);
  TDemoOptions Options;
  Options.FileName = "big.tsv";
  OpenWindow(Options);
  for (int Wait = 0; Wait < 2000 && Errors.Shown.empty(); ++Wait)
    QTest::qWait(20);
  ASSERT_EQ(Errors.Shown.size(), 1u)
      << "the load ended without its error, rows " << Grid().RowCount() << ", address space "
      << (AddressSpace() >> 20) << " MB";
  EXPECT_EQ(Errors.Shown[0].Text, "Zu wenig Arbeitsspeicher.");
  EXPECT_FALSE(Window->LoadComplete());
  const int Rows = Grid().RowCount();
  EXPECT_GT(Rows, 1000) << "the rows read are kept";
  EXPECT_LT(Rows, Lines);
  EXPECT_EQ(Grid().ColCount(), Cols) << "every cell of the rows read shows";
  EXPECT_EQ(Grid().Cells(Cols - 1, Rows - 1), "zeta");
  EXPECT_EQ(Shown("RowCnt"), QString::number(Rows));
  EXPECT_EQ(Shown("ColCnt"), QString::number(Cols));
  // The window paints and answers: a jump to the last row read, a repaint.
  Grid().SetRow(Rows - 1);
  Window->repaint();
  QTest::qWait(200);
  EXPECT_FALSE(Window->grab().isNull());
  EXPECT_EQ(Errors.Shown.size(), 1u);
}

TEST(DemoLoadOutOfMemoryRun, ALoadThatRunsOutOfMemoryEndsWithTheErrorAndNeverHangs) {
  if (qEnvironmentVariableIsSet(InLimitedProgram))
    GTEST_SKIP() << "this is the limited program";
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  const TChildRun Run = RunThisProgram("DemoLoadOutOfMemory.*", {{InLimitedProgram, "1"}});
  ASSERT_TRUE(Run.Ended) << "the window hung:\n" << Run.Output;
  EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
  EXPECT_NE(Run.Output.find("[  PASSED  ] 1 test."), std::string::npos) << Run.Output;
}

} // namespace
} // namespace kest::test
