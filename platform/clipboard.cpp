#include <kest/platform/clipboard.h>

#include <kest/platform/sysutils.h>

#include <utility>

namespace kest {

namespace {

// A copy of a big text lands in fresh memory, whose first touch costs more
// than the copy itself unless it comes in huge pages.
std::string CopyOf(const std::string& Text) {
  std::string Copy;
  Copy.reserve(Text.size());
  AdviseHugePages(Copy.data(), Copy.capacity());
  Copy.assign(Text);
  return Copy;
}

class TMemoryClipboard : public TClipboard {
public:
  bool HasText() const override { return FHasText; }
  std::string Text() const override { return CopyOf(FText); }
  void SetText(std::string Text) override {
    FText = std::move(Text);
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
