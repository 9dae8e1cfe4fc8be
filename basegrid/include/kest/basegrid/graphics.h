// Colours, rectangles and the canvas the grid paints on. The model never
// draws by itself: a view installs a canvas that turns these calls into
// pixels, and without one every call lands on the null canvas below.
#pragma once

#include <cstdint>
#include <string>

namespace kest {

using TColor = std::int32_t;

// Plain colours are 0x00BBGGRR; system colours carry the high bit and the
// index of the user's colour scheme entry, resolved by the view.
inline constexpr TColor clBlack = 0;
inline constexpr TColor clRed = 255;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clWhite = 16777215;
inline constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
inline constexpr TColor clWindow = clSystemColor + 5;
inline constexpr TColor clWindowText = clSystemColor + 8;
inline constexpr TColor clHighlight = clSystemColor + 13;
inline constexpr TColor clHighlightText = clSystemColor + 14;
inline constexpr TColor clBtnFace = clSystemColor + 15;
inline constexpr TColor clBtnText = clSystemColor + 18;

// Left and Top are inside, Right and Bottom just outside the rectangle.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// The null canvas: the colours are plain fields that painting code sets
// before it calls the drawing operations, which do nothing here.
class TCanvas {
public:
  virtual ~TCanvas() = default;

  TColor BrushColor = clWindow;
  TColor FontColor = clWindowText;

  // Fills Rect with BrushColor.
  virtual void FillRect(const TRect& Rect) { (void)Rect; }
  // Writes Text in FontColor with its top-left corner at (X, Y), clipped to Rect.
  virtual void TextRect(const TRect& Rect, int X, int Y, const std::string& Text) {
    (void)Rect, (void)X, (void)Y, (void)Text;
  }
  // A one-pixel line from (X1, Y1) to (X2, Y2), both ends included.
  virtual void Line(int X1, int Y1, int X2, int Y2, TColor Color) {
    (void)X1, (void)Y1, (void)X2, (void)Y2, (void)Color;
  }
  // The dotted frame that shows which cell has the keyboard focus.
  virtual void DrawFocusRect(const TRect& Rect) { (void)Rect; }
};

} // namespace kest
