// The window laid out in units of its font: every caption shows whole, at
// scale factor 1 in this process and at 2 in a child process of this test
// program; on a screen too small for it the window opens inside the screen
// and its controls scroll; the insert count shows its digits whole.
#include "tests/support/demofixture.h"
#include "tests/support/testprogram.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <cmath>

namespace kest::test {
namespace {

// Set in the child process to the device pixel ratio it must run at.
constexpr const char* ExpectedRatio = "KEST_EXPECTED_PIXEL_RATIO";

int Advance(const QWidget& Widget, QString Text) {
  return QFontMetrics(Widget.font()).horizontalAdvance(Text.remove('&'));
}

int TextHeight(const QWidget& Widget) {
  return QFontMetrics(Widget.font()).height();
}

// Where a control shows its caption (and indicator), in its own pixels,
// and what is wrong with it; an empty text when it fits.
struct TCaption {
  QRect Area;
  std::string Problem;
};

std::string Short(const char* What, int Needed, int Room) {
  return std::string(What) + " needs " + std::to_string(Needed) + " px, has " +
         std::to_string(Room);
}

// Check boxes and radio buttons: the indicator lies inside the control and
// the text fits the room the style leaves beside it.
TCaption IndicatorCaption(const QAbstractButton& Button, QStyle::SubElement Indicator,
                          QStyle::SubElement Contents) {
  QStyleOptionButton Option;
  Option.initFrom(&Button);
  Option.text = Button.text();
  QRect Mark = Button.style()->subElementRect(Indicator, &Option, &Button);
  QRect Text = Button.style()->subElementRect(Contents, &Option, &Button);
  // The text stands beside the indicator, centred in height.
  QRect Written = QStyle::alignedRect(Button.layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter,
                                      {Advance(Button, Button.text()), TextHeight(Button)}, Text);
  TCaption Caption{Mark.united(Written), {}};
  if (!Button.rect().contains(Mark))
    Caption.Problem = "indicator outside the control";
  else if (Text.width() < Advance(Button, Button.text()))
    Caption.Problem = Short("text", Advance(Button, Button.text()), Text.width());
  else if (Text.height() < TextHeight(Button))
    Caption.Problem = Short("text height", TextHeight(Button), Text.height());
  return Caption;
}

TCaption PushButtonCaption(const QPushButton& Button) {
  QStyleOptionButton Option;
  Option.initFrom(&Button);
  Option.text = Button.text();
  Option.icon = Button.icon();
  Option.iconSize = Button.iconSize();
  QRect Contents = Button.style()->subElementRect(QStyle::SE_PushButtonContents, &Option, &Button);
  int Icon = Button.icon().isNull() ? 0 : Button.iconSize().width() + 4;
  int Needed = Advance(Button, Button.text()) + Icon;
  if (Contents.width() < Needed)
    return {Contents, Short("text", Needed, Contents.width())};
  if (Contents.height() < TextHeight(Button))
    return {Contents, Short("text height", TextHeight(Button), Contents.height())};
  return {Contents, {}};
}

TCaption GroupCaption(const QGroupBox& Group) {
  QStyleOptionGroupBox Option;
  Option.initFrom(&Group);
  Option.text = Group.title();
  Option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  Option.textAlignment = Group.alignment();
  QRect Label =
      Group.style()->subControlRect(QStyle::CC_GroupBox, &Option, QStyle::SC_GroupBoxLabel, &Group);
  if (!Group.rect().contains(Label) || Label.width() < Advance(Group, Group.title()))
    return {Label, Short("title", Advance(Group, Group.title()), Label.width())};
  return {Label, {}};
}

TCaption LabelCaption(const QLabel& Label) {
  QRect Text =
      QStyle::alignedRect(Label.layoutDirection(), Label.alignment(),
                          {Advance(Label, Label.text()), TextHeight(Label)}, Label.contentsRect());
  if (!Label.rect().contains(Text))
    return {Text, Short("text", Text.width(), Label.width()) + " (or height " +
                      std::to_string(Text.height()) + " of " + std::to_string(Label.height()) +
                      ")"};
  return {Text, {}};
}

// False for controls without a caption.
bool CaptionOf(const QWidget& Widget, TCaption& Caption) {
  if (auto* Box = qobject_cast<const QCheckBox*>(&Widget))
    Caption = IndicatorCaption(*Box, QStyle::SE_CheckBoxIndicator, QStyle::SE_CheckBoxContents);
  else if (auto* Radio = qobject_cast<const QRadioButton*>(&Widget))
    Caption =
        IndicatorCaption(*Radio, QStyle::SE_RadioButtonIndicator, QStyle::SE_RadioButtonContents);
  else if (auto* Button = qobject_cast<const QPushButton*>(&Widget))
    Caption = PushButtonCaption(*Button);
  else if (auto* Group = qobject_cast<const QGroupBox*>(&Widget))
    Caption = GroupCaption(*Group);
  else if (auto* Label = qobject_cast<const QLabel*>(&Widget))
    Caption = LabelCaption(*Label);
  else
    return false;
  return true;
}

// A sibling stacked above the control must not cover its caption, and the
// caption must lie inside the parent.
std::string Covered(const QWidget& Widget, const QRect& Area) {
  QWidget* Parent = Widget.parentWidget();
  QRect InParent = Area.translated(Widget.pos());
  if (!Parent->rect().contains(InParent))
    return "caption outside its parent";
  const QObjectList& Siblings = Parent->children();
  for (qsizetype Index = Siblings.indexOf(&Widget) + 1; Index < Siblings.size(); ++Index) {
    auto* Above = qobject_cast<QWidget*>(Siblings[Index]);
    if (Above && Above->isVisible() && Above->geometry().intersects(InParent))
      return "caption covered by " + Above->objectName().toStdString();
  }
  return {};
}

TEST_F(DemoWindow, EveryCaptionIndicatorAndTitleShowsWhole) {
  if (qEnvironmentVariableIsSet(ExpectedRatio)) {
    ASSERT_EQ(Window->devicePixelRatioF(), qEnvironmentVariable(ExpectedRatio).toDouble());
  }
  int Captions = 0;
  for (QWidget* Widget : Window->findChildren<QWidget*>()) {
    TCaption Caption;
    if (!Widget->isVisible() || !CaptionOf(*Widget, Caption))
      continue;
    ++Captions;
    std::string Name = Widget->objectName().toStdString();
    if (Name.empty()) // the radio groups' items
      Name = Widget->parentWidget()->objectName().toStdString() + " item";
    Name += " \"" + Widget->property("text").toString().toStdString() + "\"";
    EXPECT_EQ(Caption.Problem, "") << Name;
    EXPECT_EQ(Covered(*Widget, Caption.Area), "") << Name;
  }
  // Every button, check box, label, group and group item of the window.
  EXPECT_EQ(Captions, 38);
}

TEST_F(DemoWindow, LayoutClientSizeAndCellsScaleByTheFontsFactors) {
  const TDemoLayout& Layout = Window->Layout();
  QFontMetricsF Metrics(Window->font());
  double CharWidth =
      Metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
  EXPECT_GE(Layout.ScaleX(), CharWidth / 6);
  EXPECT_GE(Layout.ScaleY(), Metrics.height() / 13);
  auto Scaled = [](int Designed, double Factor) {
    return static_cast<int>(std::lround(Designed * Factor));
  };
  EXPECT_EQ(Window->size(), QSize(Scaled(623, Layout.ScaleX()), Scaled(406, Layout.ScaleY())));
  EXPECT_EQ(Grid().DefaultColWidth(), Scaled(64, Layout.ScaleX()));
  EXPECT_EQ(Grid().DefaultRowHeight(), Scaled(24, Layout.ScaleY()));
  // Proportions and order: Reload stays right of the search panel and
  // above Bye, at its designed place in font units.
  QRect Reload = Find<QWidget>("loadBtn")->geometry();
  EXPECT_EQ(Reload.topLeft(), QPoint(Scaled(528, Layout.ScaleX()), Scaled(336, Layout.ScaleY())));
  EXPECT_GT(Reload.left(), Find<QWidget>("Panel2")->geometry().right());
  EXPECT_LT(Reload.bottom(), Find<QWidget>("AbbruchBtn")->geometry().top());
}

// The same window with Qt scaling every pixel by 2.
TEST(DemoLayout, EveryCaptionShowsWholeAtScaleFactor2) {
  if (qEnvironmentVariableIsSet(ExpectedRatio))
    GTEST_SKIP() << "this is the child process";
  const TChildRun Run = RunThisProgram("DemoWindow.EveryCaption*:DemoWindow.LayoutClientSize*",
                                       {{"QT_SCALE_FACTOR", "2"}, {ExpectedRatio, "2"}});
  ASSERT_TRUE(Run.Ended);
  EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
  EXPECT_NE(Run.Output.find("[  PASSED  ] 2 tests."), std::string::npos) << Run.Output;
}

// Set in the child process that runs on a small screen.
constexpr const char* OnASmallScreen = "KEST_SMALL_SCREEN";

// At scale factor 2 a screen of 1600 x 1200 pixels is 800 x 600 in the
// window's units: too small for the window on a user's file.
TEST(DemoSmallScreen, TheWindowOpensInsideTheScreenAndEveryControlScrollsIntoView) {
  if (!qEnvironmentVariableIsSet(OnASmallScreen))
    GTEST_SKIP() << "runs in a child process on a small screen";
  TErrorBoxSpy Errors;
  TDemoOptions Options;
  Options.FileName = "no such file.tsv";
  TForm1 Window(Options);
  QScreen* Screen = Window.screen();
  ASSERT_NE(Screen, nullptr);
  const QRect Area = Screen->availableGeometry();
  ASSERT_EQ(Area, QRect(0, 0, 800, 600)) << "the screen the child was given";
  Window.PlaceOnScreen();
  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  QTest::qWait(50);
  EXPECT_TRUE(Area.contains(Window.frameGeometry()))
      << Window.frameGeometry().x() << "," << Window.frameGeometry().y() << " "
      << Window.frameGeometry().width() << "x" << Window.frameGeometry().height();
  auto* Scroller = Window.findChild<QScrollArea*>("Scroller");
  ASSERT_NE(Scroller, nullptr);
  const QRect Shown(Scroller->viewport()->mapTo(&Window, QPoint(0, 0)),
                    Scroller->viewport()->size());
  for (QWidget* Control : std::initializer_list<QWidget*>{
           Window.AbbruchBtn, Window.SaveBtn, Window.loadBtn, Window.Panel1, Window.Key_Type,
           Window.KestGrid1View, Window.AllowClickSortCols}) {
    Scroller->ensureWidgetVisible(Control, 0, 0);
    const QRect Place(Control->mapTo(&Window, QPoint(0, 0)), Control->size());
    EXPECT_EQ(Shown.intersected(Place).size(), Place.size().boundedTo(Shown.size()))
        << Control->objectName().toStdString() << " cannot be scrolled into view";
  }
  EXPECT_GE(Window.AbbruchBtn->width(), TDemoLayout::CaptionNeed(*Window.AbbruchBtn).width())
      << "the controls keep their size";
}

TEST(DemoLayout, OnAScreenTooSmallAtScaleFactor2TheWindowScrollsInsteadOfCropping) {
  if (qEnvironmentVariableIsSet(OnASmallScreen) || qEnvironmentVariableIsSet(ExpectedRatio))
    GTEST_SKIP() << "this is the child process";
  QTemporaryDir Folder;
  QFile Screens(Folder.filePath("screens.json"));
  ASSERT_TRUE(Screens.open(QIODevice::WriteOnly));
  Screens.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1600, "height": 1200,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  Screens.close();
  const TChildRun Run = RunThisProgram(
      "DemoSmallScreen.*", {{"QT_SCALE_FACTOR", "2"},
                            {"QT_QPA_PLATFORM", "offscreen:configfile=" + Screens.fileName()},
                            {OnASmallScreen, "1"}});
  ASSERT_TRUE(Run.Ended);
  EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
  EXPECT_NE(Run.Output.find("[  PASSED  ] 1 test."), std::string::npos) << Run.Output;
}

// The room a line edit leaves for its text: its contents less the margins
// the edit keeps on either side of the text (2 pixels each in Qt's edit).
int TextRoom(const QLineEdit& Editor) {
  constexpr int EditMargin = 2;
  const QMargins Margins = Editor.textMargins();
  return Editor.contentsRect().width() - Margins.left() - Margins.right() - 2 * EditMargin;
}

// The count of lines to insert or delete shows whole up to three digits.
TEST_F(DemoWindow, TheInsertCountShowsThreeDigitsWhole) {
  Retype("Anz", "500");
  ASSERT_EQ(Shown("Anz"), "500");
  auto* Editor = Find<TSpinEdit>("Anz")->findChild<QLineEdit*>();
  ASSERT_NE(Editor, nullptr);
  EXPECT_GE(TextRoom(*Editor), QFontMetrics(Editor->font()).horizontalAdvance("500"));
}

} // namespace
} // namespace kest::test
