// The system clipboard's plain text as the process's TClipboard. Texts go
// to the system as UTF-8 (CP1252 where they are not valid UTF-8) and
// come back as UTF-8.
#pragma once

#include <kest/platform/clipboard.h>

namespace kest {

class TQtClipboard : public TClipboard {
public:
  bool HasText() const override;
  std::string Text() const override;
  void SetText(std::string Text) override;
};

} // namespace kest
