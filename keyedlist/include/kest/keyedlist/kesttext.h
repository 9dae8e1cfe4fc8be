// TKestText: the text of one keyed-list item.
//
// A list of a million items spends most of its time moving items and most
// of its memory on their texts, so an item text is a 24-byte value that
// holds up to 23 bytes in place (numbers, dates, names, codes) and longer
// texts in one exact-size heap block. Moving it copies its 24 bytes and
// leaves the source empty; it never allocates.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kest {

class TKestText {
public:
  TKestText() noexcept { Clear(); }
  explicit TKestText(std::string_view Text) { Init(Text); }
  TKestText(const TKestText& Other) { Init(Other.View()); }
  TKestText(TKestText&& Other) noexcept {
    std::memcpy(FBytes, Other.FBytes, sizeof FBytes);
    Other.Clear();
  }
  TKestText& operator=(const TKestText& Other) {
    if (this != &Other)
      Assign(Other.View());
    return *this;
  }
  TKestText& operator=(TKestText&& Other) noexcept {
    if (this == &Other)
      return *this;
    Release();
    std::memcpy(FBytes, Other.FBytes, sizeof FBytes);
    Other.Clear();
    return *this;
  }
  ~TKestText() { Release(); }

  // The copy is made before the old text goes: Text may be a part of it,
  // and running out of memory must leave the old text in place.
  void Assign(std::string_view Text) {
    TKestText Copy(Text);
    *this = std::move(Copy);
  }

  std::string_view View() const noexcept { return {Data(), Size()}; }
  std::string Str() const { return std::string(View()); }

  void swap(TKestText& Other) noexcept {
    unsigned char Held[sizeof FBytes];
    std::memcpy(Held, FBytes, sizeof FBytes);
    std::memcpy(FBytes, Other.FBytes, sizeof FBytes);
    std::memcpy(Other.FBytes, Held, sizeof FBytes);
  }

private:
  static constexpr std::size_t InlineCapacity = 23;
  static constexpr unsigned char OnHeap = 0xFF;

  // Bytes 0..22 hold a short text and byte 23 its length; a long text keeps
  // its block pointer and size in bytes 0..15 and OnHeap in byte 23.
  bool IsHeap() const noexcept { return FBytes[InlineCapacity] == OnHeap; }
  const char* Data() const noexcept {
    if (!IsHeap())
      return reinterpret_cast<const char*>(FBytes);
    const char* Block;
    std::memcpy(&Block, FBytes, sizeof Block);
    return Block;
  }
  std::size_t Size() const noexcept {
    if (!IsHeap())
      return FBytes[InlineCapacity];
    std::size_t Length;
    std::memcpy(&Length, FBytes + sizeof(char*), sizeof Length);
    return Length;
  }
  void Clear() noexcept { FBytes[InlineCapacity] = 0; }
  void Init(std::string_view Text) {
    if (Text.size() <= InlineCapacity) {
      if (!Text.empty()) // an empty view may carry no pointer at all
        std::memcpy(FBytes, Text.data(), Text.size());
      FBytes[InlineCapacity] = static_cast<unsigned char>(Text.size());
      return;
    }
    char* Block = new char[Text.size()];
    std::memcpy(Block, Text.data(), Text.size());
    std::size_t Length = Text.size();
    std::memcpy(FBytes, &Block, sizeof Block);
    std::memcpy(FBytes + sizeof Block, &Length, sizeof Length);
    FBytes[InlineCapacity] = OnHeap;
  }
  void Release() noexcept {
    if (!IsHeap())
      return;
    delete[] Data();
    Clear();
  }

  alignas(8) unsigned char FBytes[InlineCapacity + 1];
};

} // namespace kest
