/*
 * Shows modal error and question boxes and remembers the running application object. Guard runs a
 * handler, turns an escaping exception into a text and hands it to ShowException, while Ask
 * returns the index of the chosen answer. ShowException and Ask both prefer an installed box
 * function and open a QMessageBox only if none is set.
 */
#include <kest/qt/application.h>

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <kest/platform/sysutils.h>

#include <new>
#include <vector>

namespace kest {

namespace {

TApplication* RunningApplication = nullptr;

// Errors that are not ours carry no German message of their own.
constexpr const char* UnknownError = "Unbekannter Fehler";

void ShowModalErrorBox(const std::string& Caption, const std::string& Text) {
  QMessageBox Box(QMessageBox::Critical, QString::fromStdString(Caption),
                  QString::fromStdString(Text), QMessageBox::Ok, QApplication::activeWindow());
  Box.exec();
}

// The result is an index into Question.Answers: with "Ja", "Nein" and DefaultAnswer 1, pressing
// Escape returns 1.
int ShowModalQuestionBox(const std::string& Caption, const TApplication::TQuestion& Question) {
  QMessageBox Box(QMessageBox::Question, QString::fromStdString(Caption),
                  QString::fromStdString(Question.Text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  std::vector<QAbstractButton*> Buttons;
  for (const std::string& Answer : Question.Answers)
    Buttons.push_back(Box.addButton(QString::fromStdString(Answer), QMessageBox::ActionRole));
  // A negative DefaultAnswer becomes a huge unsigned value, so the single comparison below rejects
  // both ends of the range.
  const auto Default = static_cast<std::size_t>(Question.DefaultAnswer);
  if (Default < Buttons.size()) {
    Box.setDefaultButton(static_cast<QPushButton*>(Buttons[Default]));
    // Among several ActionRole buttons Qt finds no escape button by role, so it has to be named.
    Box.setEscapeButton(Buttons[Default]);
  }
  Box.exec();
  for (std::size_t Index = 0; Index < Buttons.size(); ++Index)
    if (Box.clickedButton() == Buttons[Index])
      return static_cast<int>(Index);
  // Reached when no answer button was clicked, as with an empty answer list; the value is returned
  // even if it is no valid index.
  return Question.DefaultAnswer;
}

} // namespace

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {
  RunningApplication = this;
}

TApplication::~TApplication() {
  if (RunningApplication == this)
    RunningApplication = nullptr;
}

TApplication* TApplication::Instance() {
  return RunningApplication;
}

std::string TApplication::Title() const {
  return applicationDisplayName().toStdString();
}

void TApplication::SetTitle(const std::string& Title) {
  setApplicationDisplayName(QString::fromStdString(Title));
}

void TApplication::Guard(const std::function<void()>& Handler) {
  // Filled in the catch blocks but shown after them, so the exception object is already destroyed
  // when the modal loop runs.
  std::string Message;
  try {
    Handler();
    return;
  } catch (const std::bad_alloc&) {
    // What the component raises as EOutOfMemory, reached by other code.
    Message = msg::OutOfMemory;
  } catch (const std::exception& Error) {
    Message = Error.what();
  } catch (...) {
    Message = UnknownError;
  }
  if (RunningApplication) {
    RunningApplication->ShowException(Message);
    return;
  }
  ShowModalErrorBox(QApplication::applicationDisplayName().toStdString(), Message + ".");
}

void TApplication::ShowException(const std::string& Message) {
  std::string Text = Message + ".";
  if (FErrorBox) {
    FErrorBox(Title(), Text);
    return;
  }
  ShowModalErrorBox(Title(), Text);
}

} // namespace kest

namespace kest {

int TApplication::Ask(const TQuestion& Question) {
  // The function's result is passed on unchecked, and an exception from it reaches the caller.
  if (FQuestionBox)
    return FQuestionBox(Title(), Question);
  return ShowModalQuestionBox(Title(), Question);
}

} // namespace kest
