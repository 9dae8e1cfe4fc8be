// Sorting by clicks on fixed header cells.
#include "KestGrid.h"

namespace kest {

void TKestGrid::Click() {
  TStringGrid::Click();
}

void TKestGrid::HeaderPress(int, int) {}
void TKestGrid::DispatchHeaderClick() {}
void TKestGrid::ClickSortByCol(int) {}
void TKestGrid::ClickSortByRow(int) {}

} // namespace kest
