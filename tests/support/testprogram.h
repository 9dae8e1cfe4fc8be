// This test program started again as a child process, with a filter and
// environment variables of its own: for tests that need a process to
// themselves (an address-space limit, a scale factor, a screen), so that
// what they set, and a hang, end with the child.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace kest::test {

struct TChildRun {
  bool Ended = false; // false: killed after the timeout
  int ExitCode = -1;
  std::string Output; // stdout and stderr together
};

inline TChildRun RunThisProgram(const QString& Filter,
                                const std::vector<std::pair<QString, QString>>& Variables,
                                int TimeoutMs = 60000) {
  QProcess Child;
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [Name, Value] : Variables)
    Environment.insert(Name, Value);
  Child.setProcessEnvironment(Environment);
  Child.setProcessChannelMode(QProcess::MergedChannels);
  Child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + Filter});
  TChildRun Run;
  Run.Ended = Child.waitForFinished(TimeoutMs);
  if (!Run.Ended) {
    Child.kill();
    Child.waitForFinished();
  }
  Run.ExitCode = Child.exitCode();
  Run.Output = Child.readAll().toStdString();
  return Run;
}

} // namespace kest::test
