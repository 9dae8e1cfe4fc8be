// The demo window in a folder of its own: a temporary current directory
// that holds a copy of the sample data, so Save never touches the sources.
#pragma once

#include "demo/KestDem_.h"
#include "tests/qt/errorboxspy.h"
#include "tests/support/gridtable.h"
#include "tests/support/locale.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kest::test {

// The sample data as rows of cells (TAB-separated, CR LF line ends).
inline Table ReadTable(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::stringstream Whole;
  Whole << In.rdbuf();
  Table Sheet;
  std::string Line;
  while (std::getline(Whole, Line)) {
    if (!Line.empty() && Line.back() == '\r')
      Line.pop_back();
    std::vector<std::string> Cells;
    std::size_t Start = 0;
    for (std::size_t Tab; (Tab = Line.find('\t', Start)) != std::string::npos; Start = Tab + 1)
      Cells.push_back(Line.substr(Start, Tab - Start));
    Cells.push_back(Line.substr(Start));
    Sheet.push_back(Cells);
  }
  return Sheet;
}

// Takes the place of the modal question box: keeps each question and
// gives the answer a test chose, or the question's default answer.
class TQuestionBoxSpy {
public:
  TQuestionBoxSpy() {
    TApplication::Instance()->SetQuestionBox(
        [this](const std::string&, const TApplication::TQuestion& Question) {
          Asked.push_back(Question);
          int Chosen = Answers.empty() ? Question.DefaultAnswer : Answers.front();
          if (!Answers.empty())
            Answers.erase(Answers.begin());
          return Chosen;
        });
  }
  ~TQuestionBoxSpy() { TApplication::Instance()->SetQuestionBox({}); }
  TQuestionBoxSpy(const TQuestionBoxSpy&) = delete;
  TQuestionBoxSpy& operator=(const TQuestionBoxSpy&) = delete;

  // The answers given to the next questions, in order.
  std::vector<int> Answers;
  std::vector<TApplication::TQuestion> Asked;
};

// The window sorts by the German collation, as its data and captions are
// German, whatever the machine says.
class DemoWindow : public GermanLocaleTest {
protected:
  // Open false leaves opening the window to the derived fixture, which
  // may first put files into the folder.
  explicit DemoWindow(bool WithData = true, const TDemoOptions& Options = {}, bool Open = true)
      : FOldDir(QDir::currentPath()) {
    if (WithData)
      QFile::copy(KEST_DEMO_DATA, FDir.filePath(DataFileName));
    QDir::setCurrent(FDir.path());
    File = ReadTable(KEST_DEMO_DATA);
    if (Open)
      OpenWindow(Options);
  }

  // With a user's file the window loads it once it is shown: this waits
  // until the counts show or an error did.
  void OpenWindow(const TDemoOptions& Options) {
    Window = std::make_unique<TForm1>(Options);
    Window->show();
    Window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    for (int Wait = 0; Wait < 250 && Errors.Shown.empty() && Shown("RowCnt") == "0"; ++Wait)
      QTest::qWait(20);
  }
  ~DemoWindow() override {
    Window.reset();
    QDir::setCurrent(FOldDir);
  }

  TKestGrid& Grid() { return Window->KestGrid1; }
  TGridView* View() { return Window->findChild<TGridView*>("KestGrid1"); }
  template <class TControl> TControl* Find(const char* Name) {
    auto* Control = Window->findChild<TControl*>(Name);
    EXPECT_NE(Control, nullptr) << Name;
    return Control;
  }
  void Click(const char* Button) {
    QPushButton* Control = Find<QPushButton>(Button);
    QTest::mouseClick(Control, Qt::LeftButton);
  }
  // Replaces the text of an edit or spin edit keystroke by keystroke.
  void Retype(const char* Name, const QString& Text) {
    QWidget* Control = Find<QWidget>(Name);
    QTest::keyClick(Control, Qt::Key_A, Qt::ControlModifier);
    if (Text.isEmpty())
      QTest::keyClick(Control, Qt::Key_Delete);
    QTest::keyClicks(Control, Text);
  }
  QString Shown(const char* SpinEdit) { return Find<TSpinEdit>(SpinEdit)->Text(); }
  std::string FilePath() const { return FDir.filePath(DataFileName).toStdString(); }
  QString InFolder(const QString& Name) const { return FDir.filePath(Name); }

  // The file as the window shows it: column 0 holds the row labels.
  Table LabelledFile() const {
    Table Sheet = File;
    for (std::size_t Row = 0; Row < Sheet.size(); ++Row)
      Sheet[Row][0] = "#" + std::to_string(Row);
    return Sheet;
  }

  TErrorBoxSpy Errors;
  TQuestionBoxSpy Questions;
  Table File;
  std::unique_ptr<TForm1> Window;

private:
  QString FOldDir;
  QTemporaryDir FDir;
};

} // namespace kest::test
