#include <kest/qt/qtcanvas.h>
#include "tests/support/params.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace kest::test {
namespace {

// A palette whose roles all differ, so every system colour shows which
// role it came from.
QPalette MarkedPalette() {
  QPalette Palette;
  Palette.setColor(QPalette::Base, QColor(1, 2, 3));
  Palette.setColor(QPalette::Text, QColor(4, 5, 6));
  Palette.setColor(QPalette::Highlight, QColor(7, 8, 9));
  Palette.setColor(QPalette::HighlightedText, QColor(10, 11, 12));
  Palette.setColor(QPalette::Button, QColor(13, 14, 15));
  Palette.setColor(QPalette::ButtonText, QColor(16, 17, 18));
  return Palette;
}

struct TColorCase : TNamedCase {
  TColor Color;
  QColor Expected;
};

class QtCanvasColor : public testing::TestWithParam<TColorCase> {};

TEST_P(QtCanvasColor, SystemColoursComeFromThePaletteAndPlainOnesFromTheirBytes) {
  EXPECT_EQ(TQtCanvas::ResolveColor(GetParam().Color, MarkedPalette()), GetParam().Expected);
}

// Plain colours keep red in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Colors, QtCanvasColor,
    testing::Values(TColorCase{"Window", clWindow, QColor(1, 2, 3)},
                    TColorCase{"WindowText", clWindowText, QColor(4, 5, 6)},
                    TColorCase{"Highlight", clHighlight, QColor(7, 8, 9)},
                    TColorCase{"HighlightText", clHighlightText, QColor(10, 11, 12)},
                    TColorCase{"BtnFace", clBtnFace, QColor(13, 14, 15)},
                    TColorCase{"BtnText", clBtnText, QColor(16, 17, 18)},
                    TColorCase{"Red", clRed, QColor(255, 0, 0)},
                    TColorCase{"White", clWhite, QColor(255, 255, 255)},
                    TColorCase{"BytesInBlueGreenRedOrder", 0x00FF8040, QColor(0x40, 0x80, 0xFF)},
                    TColorCase{"Black", clBlack, QColor(0, 0, 0)}),
    CaseName());

class QtCanvasDrawing : public testing::Test {
protected:
  QtCanvasDrawing() : Image(40, 30, QImage::Format_ARGB32_Premultiplied) {
    Widget.setPalette(MarkedPalette());
    // A new QImage holds uninitialised pixels, so the checks for untouched white depend on this
    // fill.
    Image.fill(Qt::white);
  }

  // Canvas must stay last: members are built in declaration order, and it takes the widget and
  // image and reports into Damaged.
  QWidget Widget;
  QImage Image;
  std::vector<QRect> Damaged;
  TQtCanvas Canvas{Widget, Image, [this](const QRect& Area) { Damaged.push_back(Area); }};
};

TEST_F(QtCanvasDrawing, OutsideAPaintPassEveryCallPaintsAtOnceAndReportsItsArea) {
  Canvas.BrushColor = clBtnFace;
  // Right and bottom are exclusive: 2 to 12 and 3 to 13 fill 10 by 10 pixels, so (11, 12) is the
  // last one painted.
  Canvas.FillRect({2, 3, 12, 13});
  EXPECT_EQ(Image.pixelColor(2, 3), QColor(13, 14, 15));
  EXPECT_EQ(Image.pixelColor(11, 12), QColor(13, 14, 15));
  EXPECT_EQ(Image.pixelColor(12, 13), QColor(Qt::white));
  EXPECT_EQ(Damaged, (std::vector<QRect>{QRect(2, 3, 10, 10)}));
}

TEST_F(QtCanvasDrawing, LinesAreOnePixelAndInsideAPassNothingIsReported) {
  Canvas.BeginPaint();
  // Both end points belong to a line, so (5, 9) is red, while columns 4 and 6 stay white.
  Canvas.Line(5, 0, 5, 9, clRed);
  Canvas.Line(0, 20, 19, 20, clBlack);
  Canvas.EndPaint();
  EXPECT_EQ(Image.pixelColor(5, 9), QColor(255, 0, 0));
  EXPECT_EQ(Image.pixelColor(4, 5), QColor(Qt::white));
  EXPECT_EQ(Image.pixelColor(6, 5), QColor(Qt::white));
  EXPECT_EQ(Image.pixelColor(19, 20), QColor(0, 0, 0));
  EXPECT_EQ(Image.pixelColor(19, 21), QColor(Qt::white));
  EXPECT_TRUE(Damaged.empty());
}

TEST_F(QtCanvasDrawing, TextStaysInsideItsRectangleInTheFontColour) {
  Canvas.FontColor = clBlack;
  // The text starts at x = 2 and is meant to run past the exclusive right edge at 10, so that
  // clipping is put to the test.
  Canvas.TextRect({0, 0, 10, 30}, 2, 2, "WWWWWW");
  bool Inside = false;
  for (int X = 0; X < 10; ++X)
    for (int Y = 0; Y < 30; ++Y)
      Inside |= Image.pixelColor(X, Y) != QColor(Qt::white);
  bool Outside = false;
  for (int X = 10; X < 40; ++X)
    for (int Y = 0; Y < 30; ++Y)
      Outside |= Image.pixelColor(X, Y) != QColor(Qt::white);
  // Without this check, a canvas that drew no text would pass too.
  EXPECT_TRUE(Inside);
  EXPECT_FALSE(Outside);
}

// A cell's text as the canvas paints it on a fresh image.
QImage Painted(const std::string& Text) {
  QWidget Widget;
  QImage Image(120, 30, QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::white);
  TQtCanvas Canvas(Widget, Image);
  Canvas.FontColor = clBlack;
  Canvas.TextRect({0, 0, 120, 30}, 2, 2, Text);
  return Image;
}

struct TLineBreakCase : TNamedCase {
  std::string Text;
};

class QtCanvasLineBreak : public WithCases<testing::Test, TLineBreakCase> {};

// A cell shows on one line: each line break in its text shows as one mark,
// as editors show it, instead of the lines running together.
TEST_P(QtCanvasLineBreak, ShowsAsOneMarkBetweenTheLines) {
  const QImage Marked = Painted("Zeile 1\xE2\x86\xB5Zeile 2");
  EXPECT_EQ(Painted(GetParam().Text), Marked);
  EXPECT_NE(Painted("Zeile 1Zeile 2"), Marked) << "the mark shows";
}

INSTANTIATE_TEST_SUITE_P(Breaks, QtCanvasLineBreak,
                         testing::Values(TLineBreakCase{"Lf", "Zeile 1\nZeile 2"},
                                         TLineBreakCase{"CrLf", "Zeile 1\r\nZeile 2"},
                                         TLineBreakCase{"Cr", "Zeile 1\rZeile 2"}),
                         CaseName());

} // namespace
} // namespace kest::test
