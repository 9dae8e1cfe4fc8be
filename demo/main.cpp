// kestdemo: the demo window on "KestDemo.dat" in the current directory.
// Its options (kestdemo --help) set what no control of the window reaches.
#include <kest/platform/qt/application.h>
#include <kest/platform/qt/qtclipboard.h>
#include "demo/DemoCommandLine.h"
#include "demo/KestDem_.h"

#include <QScreen>

#include <cstdio>

int main(int Argc, char** Argv) {
  kest::TApplication Application(Argc, Argv);
  Application.SetTitle("KestDemo");
  // The application has taken its own options (-platform, -display ...) out.
  kest::TCommandLine Command = kest::ReadCommandLine(Application.arguments());
  if (!Command.Run) {
    std::fputs(Command.Output.toLocal8Bit().constData(), Command.Status == 0 ? stdout : stderr);
    return Command.Status;
  }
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
