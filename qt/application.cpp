#include <kest/qt/application.h>

#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QThreadPool>
#include <QWidget>

#include <kest/platform/sysutils.h>

#include <malloc.h>

#include <algorithm>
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

// Qt's painting hands the spans of a large fill to the global thread pool
// and waits for them. A pool thread that cannot be created (memory nearly
// gone, as in a load that fills the address space) takes its share of the
// fill with it, and the painting waits for good. So every thread the pool
// may use is made now, while memory is plenty, and kept for the program's
// life: painting then never needs a new one. Should some not start even
// now, the pool keeps to those that did.
void StartEveryPoolThread() {
  // Each thread's first allocation would otherwise open a heap arena of
  // its own, 64 MB of address space apiece; painting allocates little.
  ::mallopt(M_ARENA_MAX, 2);
  QThreadPool* Pool = QThreadPool::globalInstance();
  Pool->setExpiryTimeout(-1);
  const int Count = Pool->maxThreadCount();
  // Each task holds its thread until all have started, so that none is
  // reused for the next. Tasks may outlive this call, and so do these.
  static QSemaphore Started;
  static QSemaphore AllStarted;
  for (int Task = 0; Task < Count; ++Task)
    Pool->start([] {
      Started.release();
      AllStarted.acquire();
    });
  constexpr int StartTimeoutMs = 10000;
  if (!Started.tryAcquire(Count, StartTimeoutMs)) {
    const int Running = Started.available();
    Started.acquire(Running);
    Pool->setMaxThreadCount(std::max(1, Running));
  }
  AllStarted.release(Count);
}

} // namespace

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {
  RunningApplication = this;
  StartEveryPoolThread();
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
