/*
 * Turns exceptions that escape an event handler into an error message on screen. Guard reduces the
 * exception to a text, and ShowException passes it to the installed box function or else to a
 * modal QMessageBox. The two are linked by a file-local pointer that the constructor sets and the
 * destructor clears.
 */
#include <kest/platform/qt/application.h>

#include <QMessageBox>
#include <QWidget>

#include <kest/platform/sysutils.h>

#include <new>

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

} // namespace

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {
  RunningApplication = this;
}

TApplication::~TApplication() {
  // Runs before the QApplication base is torn down; the comparison spares a registration that a
  // later object has taken over.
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

// std::bad_alloc is caught ahead of std::exception, its base, since the first matching handler
// wins.
void TApplication::Guard(const std::function<void()>& Handler) {
  std::string Message;
  try {
    Handler();
    return;
  } catch (const std::bad_alloc&) {
    // What the component raises as EOutOfMemory, reached by other code.
    Message = msg::OutOfMemory;
  } catch (const std::exception& Error) {
    // Copied because the text belongs to the exception object, which is gone before the box opens.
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
