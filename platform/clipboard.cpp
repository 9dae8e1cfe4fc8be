#include "clipboard.h"

namespace kest {

namespace {

class TMemoryClipboard : public TClipboard {
public:
  bool HasText() const override { return FHasText; }
  std::string Text() const override { return FText; }
  void SetText(const std::string& Text) override {
    FText = Text;
    FHasText = true;
  }

private:
  std::string FText;
  bool FHasText = false;
};

TMemoryClipboard& MemoryClipboard() {
  static TMemoryClipboard Instance;
  return Instance;
}

TClipboard* CurrentClipboard = nullptr;

} // namespace

TClipboard& Clipboard() {
  if (CurrentClipboard)
    return *CurrentClipboard;
  return MemoryClipboard();
}

void SetClipboard(TClipboard* Clipboard) {
  CurrentClipboard = Clipboard;
}

} // namespace kest
