// The application object. Every handler that Qt calls on our behalf runs
// through Guard, the one place where an error that escapes a handler is
// caught: it is shown in the error box and the program goes on with the
// next event. Whatever the handler did before the error stays done.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <string>

namespace kest {

class TApplication : public QApplication {
public:
  // Shows Text with Caption; the default is the modal error box.
  using TErrorBox = std::function<void(const std::string& Caption, const std::string& Text)>;

  TApplication(int& Argc, char** Argv);
  ~TApplication() override;

  // The running application object, nullptr before and after it lives.
  static TApplication* Instance();

  // The caption of the error box.
  std::string Title() const;
  void SetTitle(const std::string& Title);

  // A seam for tests: they see the box's caption and text without a modal
  // loop. An empty function brings back the modal box.
  void SetErrorBox(TErrorBox Box) { FErrorBox = std::move(Box); }

  // Runs Handler; an error escaping it goes to ShowException.
  static void Guard(const std::function<void()>& Handler);
  // The error box: error icon, OK button, the title as caption and the
  // message followed by a full stop.
  void ShowException(const std::string& Message);

  // The message loop, until the main window closes.
  int Run() { return exec(); }

private:
  TErrorBox FErrorBox;
};

} // namespace kest
