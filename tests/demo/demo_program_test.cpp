// The real program on a virtual X display: it opens its window, Bye ends it
// cleanly. Needs xvfb-run and xdotool.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kest::test {
namespace {

// Waits for the window by its caption, clicks the middle of Bye and lets
// the program end; the script's exit code is the program's.
constexpr const char* Session = R"(
program="$1"
"$program" & pid=$!
window=$(timeout 30 xdotool search --sync --name '^Form1$' | head -n 1)
if [ -z "$window" ]; then kill "$pid"; wait "$pid"; exit 90; fi
sleep 0.5
xdotool mousemove --window "$window" 593 388 click 1
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid"; exit 91; fi
wait "$pid"
)";

TEST(DemoProgramTest, OpensItsWindowAndByeEndsItCleanly) {
  for (const char* Tool : {"xvfb-run", "xdotool"})
    if (QStandardPaths::findExecutable(Tool).isEmpty())
      GTEST_SKIP() << Tool << " is not installed; the program is not started";
  QTemporaryDir Folder;
  ASSERT_TRUE(QFile::copy(KEST_DEMO_DATA, Folder.filePath("KestDemo.dat")));
  QProcess Program;
  Program.setWorkingDirectory(Folder.path());
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  Environment.remove("QT_QPA_PLATFORM");
  Program.setProcessEnvironment(Environment);
  Program.start("xvfb-run", {"-a", "sh", "-c", Session, "session", KEST_DEMO_PROGRAM});
  ASSERT_TRUE(Program.waitForFinished(60000)) << "the program did not end";
  EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Program.exitCode(), 0) << Program.readAllStandardError().toStdString();
  // Bye saves nothing.
  EXPECT_EQ(QFile(Folder.filePath("KestDemo.dat")).size(), QFile(KEST_DEMO_DATA).size());
}

} // namespace
} // namespace kest::test
