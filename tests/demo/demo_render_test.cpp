// The window rendered to an image, as a user would see it.
#include "tests/support/demofixture.h"

namespace kest::test {
namespace {

QPoint Background(const TRect& Rect) {
  return {Rect.Right - 3, Rect.Bottom - 3};
}

TEST_F(DemoWindow, RendersFixedCellsTheCurrentCellAndCellTexts) {
  TGridView* Grid = View();
  Find<QWidget>("Search")->setFocus();
  QImage Image = Window->grab().toImage();
  QPoint Origin = Grid->viewport()->mapTo(Window.get(), QPoint(0, 0));
  auto Pixel = [&](QPoint At) { return Image.pixelColor(At + Origin); };
  QPalette Palette = Grid->palette();

  EXPECT_EQ(Pixel(Background(this->Grid().CellRect(0, 3))), Palette.color(QPalette::Button));
  EXPECT_EQ(Pixel(Background(this->Grid().CellRect(2, 0))), Palette.color(QPalette::Button));
  EXPECT_EQ(Pixel(Background(this->Grid().CellRect(1, 1))), Palette.color(QPalette::Highlight));
  EXPECT_EQ(Pixel(Background(this->Grid().CellRect(2, 2))), Palette.color(QPalette::Base));

  // The header "Name" leaves dark pixels inside its cell and none spill
  // into the empty room below the text of the next cell's neighbours.
  TRect Header = this->Grid().CellRect(1, 0);
  int Ink = 0;
  for (int X = Header.Left; X < Header.Right; ++X)
    for (int Y = Header.Top; Y < Header.Bottom; ++Y)
      Ink += Pixel({X, Y}).lightness() < 100;
  EXPECT_GT(Ink, 10);
  int Stray = 0;
  for (int X = Header.Left; X < Header.Right; ++X)
    Stray += Pixel({X, Header.Bottom - 2}).lightness() < 100;
  EXPECT_EQ(Stray, 0);
}

} // namespace
} // namespace kest::test
