// A seam for the tests of saving: the points of a save where a crash or a
// full disk matters most are announced here, so that a test can end the
// process exactly there. Nothing in the component sets it.
#pragma once

namespace kest::savepoints {

inline void (*Reached)(const char* Point) = nullptr;

inline void Reach(const char* Point) {
  if (Reached)
    Reached(Point);
}

} // namespace kest::savepoints
