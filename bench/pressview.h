// A press as the reference grid of the fuzz tests needs it: its point and
// the base grid's measures as they stood just before it, recorded by the
// operations that drive a grid (gridops.h).
#pragma once

#include <kest/basegrid/grids.h>

#include <vector>

namespace kest::fuzz {

// The base grid's measures along one axis (columns across, rows down) at
// the moment of a press: enough to tell which line lies under a point of
// the client area.
struct TAxisView {
  int Client = 0;                // client width (height)
  int FirstShown = 0;            // first non-fixed line shown (LeftCol, TopRow)
  std::vector<int> FixedExtents; // widths (heights) of the fixed lines
  std::vector<int> ShownExtents; // from FirstShown on, up to the client edge
};

// A press or release as the base grid sees it: the point and its measures.
struct TPressView {
  int X = 0;
  int Y = 0;
  TGridOptions Options = 0;
  int GridLineWidth = 0;
  TAxisView Cols;
  TAxisView Rows;
};

} // namespace kest::fuzz
