// kestdemo: the demo window on "KestDemo.dat" in the current directory.
// Its options (kestdemo --help) set what no control of the window reaches.
#include <kest/qt/application.h>
#include <kest/qt/qtclipboard.h>
#include "demo/KestDem_.h"
#include "demo/democommandline.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Without a display Qt ends the program with an abort; this says why
// instead. A platform or display named on the command line or in
// QT_QPA_PLATFORM is Qt's to try.
bool DisplayToOpen(const std::vector<std::string>& Arguments) {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    return true;
  return std::any_of(Arguments.begin(), Arguments.end(), [](const std::string& Argument) {
    return Argument == "-platform" || Argument == "--platform" || Argument == "-display" ||
           Argument == "--display";
  });
}

constexpr const char* NoDisplay =
    "No display to open the demo window on (DISPLAY and WAYLAND_DISPLAY are not set); without "
    "one run it under xvfb-run -a.\n";

} // namespace

int main(int Argc, char** Argv) {
  // The usage, the version and a bad option need no display: the command
  // line is read before the application object connects to one.
  const std::vector<std::string> Arguments(Argv, Argv + Argc);
  kest::TCommandLine Command = kest::ReadProgramArguments(Arguments);
  if (!Command.Run) {
    std::fputs(Command.Output.toLocal8Bit().constData(), Command.Status == 0 ? stdout : stderr);
    return Command.Status;
  }
  if (!DisplayToOpen(Arguments)) {
    std::fputs(NoDisplay, stderr);
    return 1;
  }
  // A save beyond the file-size limit fails with an error the window shows
  // ("File too large") instead of ending the program with the data unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  kest::TApplication Application(Argc, Argv);
  Application.SetTitle("KestDemo");
  kest::TQtClipboard SystemClipboard;
  kest::SetClipboard(&SystemClipboard);
  int Result = 0;
  {
    kest::TForm1 Window(Command.Options);
    Window.PlaceOnScreen();
    Window.show();
    Result = Application.Run();
  }
  kest::SetClipboard(nullptr);
  return Result;
}
