// The demo program's command line: kestdemo [options] [FILE]. No control
// of the window reaches the selection method or the clipboard keys, so
// options set them before the window is built, in place of the designed
// values; FILE takes the place of the sample file. Without arguments the
// window is exactly as designed.
#pragma once

#include <kest/grid/KestGrid.h>

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace kest {

// The grid settings the options can change, at their designed values, and
// the file to work on: empty for the sample file in the current directory.
struct TDemoOptions {
  TKestSelectMethod SelectMethod = smRange;
  bool EnableClipboardShortcuts = false;
  bool PasteToCursor = false;
  // As the file system names it (bytes), relative to the current directory.
  std::string FileName;
  // Whether --select was given at all: --select=range asks for the marks a
  // user expects (Shift extends, drags select) as the other options do.
  bool SelectMethodChosen = false;
  // How FILE separates its fields and whether they may be quoted: by
  // --separator and --quoting, or by a name ending in ".csv" (any case),
  // which means commas and quotes. The sample file keeps its own format.
  std::string Separator = "\t";
  bool Quoting = false;
  // Text sorts and header clicks order runs of digits by their value.
  bool NaturalOrder = false;

  friend bool operator==(const TDemoOptions&, const TDemoOptions&) = default;
};

// What the command line asks for: run the window with Options, or print
// Output (to stdout for a status of 0, else to stderr) and end with Status.
struct TCommandLine {
  bool Run = true;
  TDemoOptions Options;
  int Status = 0;
  QString Output;
};

// The status of a command line that cannot be read: an unknown option or
// value, a missing value, a second file.
inline constexpr int UsageStatus = 2;

// Arguments as QCoreApplication::arguments() gives them: the program's
// name first, Qt's own options already taken out.
TCommandLine ReadCommandLine(const QStringList& Arguments);

// The program's own argv, read before any application object exists, so
// that the usage and the version need no display: Qt's own options (such
// as -platform NAME) are passed over, and FILE keeps its bytes even where
// they are no text in the locale's encoding.
TCommandLine ReadProgramArguments(const std::vector<std::string>& Argv);

// "kestdemo" and the project's version.
QString VersionText();

} // namespace kest
