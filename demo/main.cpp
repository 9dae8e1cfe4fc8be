// kestdemo: the demo window on "KestDemo.dat" in the current directory.
// Its options (kestdemo --help) set what no control of the window reaches.
#include <kest/qt/application.h>
#include <kest/qt/qtclipboard.h>
#include "demo/KestDem_.h"
#include "demo/democommandline.h"

#include <QScreen>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int Argc, char** Argv) {
  // The usage, the version and a bad option need no display: the command
  // line is read before the application object connects to one.
  kest::TCommandLine Command =
      kest::ReadProgramArguments(std::vector<std::string>(Argv, Argv + Argc));
  if (!Command.Run) {
    std::fputs(Command.Output.toLocal8Bit().constData(), Command.Status == 0 ? stdout : stderr);
    return Command.Status;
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
    // Shown centred on the screen.
    if (QScreen* Screen = Window.screen()) {
      QRect Frame = Window.frameGeometry();
      Frame.moveCenter(Screen->availableGeometry().center());
      Window.move(Frame.topLeft());
    }
    Window.show();
    Result = Application.Run();
  }
  kest::SetClipboard(nullptr);
  return Result;
}
