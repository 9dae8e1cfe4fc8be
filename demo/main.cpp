// kestdemo: the demo window on "KestDemo.dat" in the current directory.
#include "KestDem_.h"
#include "application.h"
#include "qtclipboard.h"

#include <QScreen>

int main(int Argc, char** Argv) {
  kest::TApplication Application(Argc, Argv);
  Application.SetTitle("KestDemo");
  kest::TQtClipboard SystemClipboard;
  kest::SetClipboard(&SystemClipboard);
  int Result = 0;
  {
    kest::TForm1 Window;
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
