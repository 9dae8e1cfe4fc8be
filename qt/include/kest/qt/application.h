// The application object. Every handler that Qt calls on our behalf runs
// through Guard, the one place where an error that escapes a handler is
// caught: it is shown in the error box and the program goes on with the
// next event. Whatever the handler did before the error stays done.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <string>
#include <vector>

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

  // A question with its answers in the order the buttons show them. The
  // default answer is the one Enter gives, and Escape or closing the box
  // gives it too: make it the answer that loses nothing.
  struct TQuestion {
    std::string Text;
    std::vector<std::string> Answers;
    int DefaultAnswer = 0;
  };
  // Shows the question with Caption and returns the index of the answer.
  using TQuestionBox = std::function<int(const std::string& Caption, const TQuestion& Question)>;
  // The question box's seam for tests, as SetErrorBox.
  void SetQuestionBox(TQuestionBox Box) { FQuestionBox = std::move(Box); }
  // Asks with the title as caption; the index of the chosen answer.
  int Ask(const TQuestion& Question);

  // Runs Handler; an error escaping it goes to ShowException.
  static void Guard(const std::function<void()>& Handler);
  // The error box: error icon, OK button, the title as caption and the
  // message followed by a full stop.
  void ShowException(const std::string& Message);

  // The message loop, until the main window closes.
  int Run() { return exec(); }

private:
  TErrorBox FErrorBox;
  TQuestionBox FQuestionBox;
};

} // namespace kest
