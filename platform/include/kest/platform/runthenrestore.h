// Runs a piece of work and then puts back what it changed for its run,
// whether the work ends normally or raises.
//
// No destructor does the putting back: most restores here can raise in
// turn (an update's end fires change events, applying a sort's order takes
// memory), and one raised while another unwinds would end the program.
// Written out as try and catch, a restore that fails on the error path
// replaces the work's error, as it would have in the code it stands for.
#pragma once

#include <utility>

namespace kest {

template <class Work, class Restore> void RunThenRestore(Work&& DoWork, Restore&& PutBack) {
  try {
    std::forward<Work>(DoWork)();
  } catch (...) {
    PutBack();
    throw;
  }
  std::forward<Restore>(PutBack)();
}

} // namespace kest
