// scripts/demo.sh hands every option and value to the program as the
// program reads them, makes only a FILE a path from where it was started,
// and needs no display for the usage, the version or a bad option. The
// script runs in a copy of the tree whose build steps do nothing: the
// program in it is the real one or a stand-in that prints what it was
// given.
#include "tests/support/params.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kest::test {
namespace {

// Prints each argument on a line of its own, then the folder it runs in.
constexpr const char* StandIn = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                                "printf 'in %s\\n' \"$PWD\"\n";
constexpr const char* DoesNothing = "#!/bin/sh\nexit 0\n";

struct TScriptCase : TNamedCase {
  QStringList Arguments;
  bool RealProgram;
  int Status;
  // What the program printed on stdout, with $caller for the folder the
  // script was started in and $build for the program's folder.
  QStringList Printed;
};

class DemoScript : public WithCases<testing::Test, TScriptCase> {
protected:
  void SetUp() override {
    ASSERT_TRUE(Tree.isValid() && Caller.isValid());
    QDir Root(Tree.path());
    for (const char* Folder : {"scripts", "demo", "build/demo", "bin"})
      ASSERT_TRUE(Root.mkpath(Folder));
    ASSERT_TRUE(QFile::copy(KEST_DEMO_SCRIPT, Root.filePath("scripts/demo.sh")));
    ASSERT_TRUE(QFile::copy(KEST_DEMO_DATA, Root.filePath("demo/KestDemo.dat")));
    Executable("scripts/install-deps.sh", DoesNothing);
    Executable("bin/cmake", DoesNothing);
  }

  void Executable(const QString& Name, const QByteArray& Text) {
    QFile File(QDir(Tree.path()).filePath(Name));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Text);
    File.close();
    File.setPermissions(File.permissions() | QFile::ExeOwner);
  }

  QTemporaryDir Tree;
  QTemporaryDir Caller;
};

TEST_P(DemoScript, HandsOnEveryArgumentAsTheProgramReadsItWithoutADisplay) {
  const TScriptCase& Case = GetParam();
  const QString Program = QDir(Tree.path()).filePath("build/demo/kestdemo");
  if (Case.RealProgram)
    ASSERT_TRUE(QFile::link(KEST_DEMO_PROGRAM, Program));
  else
    Executable("build/demo/kestdemo", StandIn);
  QProcess Script;
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    Environment.remove(Name);
  Environment.insert("PATH", QDir(Tree.path()).filePath("bin") + ":" + Environment.value("PATH"));
  Script.setProcessEnvironment(Environment);
  Script.setWorkingDirectory(Caller.path());
  Script.start("bash", QStringList{QDir(Tree.path()).filePath("scripts/demo.sh")} + Case.Arguments);
  ASSERT_TRUE(Script.waitForFinished(30000));
  const QString Errors = Script.readAllStandardError();
  EXPECT_EQ(Script.exitCode(), Case.Status) << Errors.toStdString();
  const QString Build = QDir(QDir(Tree.path()).filePath("build/demo")).canonicalPath();
  QStringList Expected;
  for (QString Line : Case.Printed)
    Expected += Line.replace("$caller", Caller.path()).replace("$build", Build);
  QStringList Printed = QString(Script.readAllStandardOutput()).split('\n');
  if (Case.RealProgram)
    Printed = Printed.mid(0, Expected.size());
  else if (!Printed.isEmpty() && Printed.back().isEmpty())
    Printed.removeLast();
  EXPECT_EQ(Printed, Expected) << Errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, DemoScript,
    testing::Values(
        TScriptCase{"Help", {"--help"}, true, 0, {"Usage: kestdemo [options] [FILE]"}},
        TScriptCase{"Version", {"--version"}, true, 0, {"kestdemo " KEST_VERSION}},
        TScriptCase{"AnUnknownOption", {"--bogus"}, true, 2, {}},
        TScriptCase{"AnUnknownValueForSelect", {"--select", "all", "data.tsv"}, true, 2, {}},
        TScriptCase{"AWindowWithoutADisplay", {"data.tsv"}, true, 1, {}},
        TScriptCase{"NoArguments", {}, false, 0, {"in $build"}},
        TScriptCase{"ASeparatorAsTheNextArgument",
                    {"--separator", ";", "export.txt"},
                    false,
                    0,
                    {"--separator", ";", "$caller/export.txt", "in $build"}},
        TScriptCase{"ASeparatorInTheOption",
                    {"--separator=;", "--quoting", "export.txt"},
                    false,
                    0,
                    {"--separator=;", "--quoting", "$caller/export.txt", "in $build"}},
        TScriptCase{"SelectAndQtsOwnOptionsWithTheirValues",
                    {"--select", "rows", "-style", "fusion", "--clipboard", "sub/t.tsv"},
                    false,
                    0,
                    {"--select", "rows", "-style", "fusion", "--clipboard", "$caller/sub/t.tsv",
                     "in $build"}},
        TScriptCase{"OptionsAfterTheFile",
                    {"t.tsv", "--separator", ","},
                    false,
                    0,
                    {"$caller/t.tsv", "--separator", ",", "in $build"}},
        TScriptCase{"AnAbsoluteFileStaysAsItIs",
                    {"/srv/data/t.tsv"},
                    false,
                    0,
                    {"/srv/data/t.tsv", "in $build"}},
        TScriptCase{"AfterTheEndOfOptionsADashNameIsAFile",
                    {"--", "--odd.tsv"},
                    false,
                    0,
                    {"--", "$caller/--odd.tsv", "in $build"}},
        TScriptCase{"ASingleDashIsAFile", {"-"}, false, 0, {"$caller/-", "in $build"}}),
    CaseName());

} // namespace
} // namespace kest::test
