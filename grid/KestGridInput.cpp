// Mouse and keyboard: the marks follow presses, releases and navigation keys.
#include "KestGrid.h"

namespace kest {

void TKestGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TStringGrid::MouseDown(Button, Shift, X, Y);
}

void TKestGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TStringGrid::MouseUp(Button, Shift, X, Y);
}

void TKestGrid::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TStringGrid::KeyDown(Key, Shift);
}

void TKestGrid::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  TStringGrid::KeyUp(Key, Shift);
}

bool TKestGrid::IsResizePress(int, int) const {
  return false;
}

} // namespace kest
