// Copy, cut and paste of the marked cells through the clipboard.
#include "KestGrid.h"

namespace kest {

void TKestGrid::KeyPress(char& Key) {
  TStringGrid::KeyPress(Key);
}

void TKestGrid::CopyToClipboard() {}
void TKestGrid::CutToClipboard() {}
void TKestGrid::PasteFromClipboard() {}

} // namespace kest
