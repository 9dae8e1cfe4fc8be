// Points of a cell on the screen, for clicks and for reading its colour.
#pragma once

#include <kest/basegrid/graphics.h>

#include <QPoint>

namespace kest::test {

inline QPoint Centre(const TRect& Rect) {
  return {(Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2};
}

// A point of the cell's background, away from its text and focus frame.
inline QPoint Background(const TRect& Rect) {
  return {Rect.Right - 3, Rect.Bottom - 3};
}

} // namespace kest::test
