// The demo program's command line. No control of the window reaches the
// selection method or the clipboard keys, so options set them before the
// window is built, in place of the designed values; without options the
// window is exactly as designed.
#pragma once

#include "KestGrid.h"

#include <QString>
#include <QStringList>

namespace kest {

// The grid settings the options can change, at their designed values.
struct TDemoOptions {
  TKestSelectMethod SelectMethod = smRange;
  bool EnableClipboardShortcuts = false;
  bool PasteToCursor = false;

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
// value, a missing value, an argument that is no option.
inline constexpr int UsageStatus = 2;

// Arguments as QCoreApplication::arguments() gives them: the program's
// name first, Qt's own options already taken out.
TCommandLine ReadCommandLine(const QStringList& Arguments);

} // namespace kest
