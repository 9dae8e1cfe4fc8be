// The process's clipboard for plain text. Programs with a window install
// the system clipboard; everything else, tests included, shares the
// in-memory one.
#pragma once

#include <string>

namespace kest {

class TClipboard {
public:
  virtual ~TClipboard() = default;
  virtual bool HasText() const = 0;
  virtual std::string Text() const = 0;
  // Takes the text over: a big copy moves in rather than being copied.
  virtual void SetText(std::string Text) = 0;
};

// The current clipboard; the in-memory one until SetClipboard installs another.
TClipboard& Clipboard();
// Installs Clipboard (not owned, it must outlive its use); nullptr goes back
// to the in-memory clipboard.
void SetClipboard(TClipboard* Clipboard);

} // namespace kest
