// The output of a file being written, collected in chunks of up to a block.
#pragma once

#include <kest/platform/bigmemory.h>
#include <kest/platform/files.h>
#include <kest/platform/linereader.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace kest {

// Collects the output in chunks of up to a block; a text longer than the
// buffer goes out directly. The buffer starts small and grows each time it
// fills, up to a block.
class TOutputBuffer {
public:
  explicit TOutputBuffer(TSafeFileWriter& File)
      : FFile(File), FSize(FirstBufferSize), FData(MakeBigBytes(FirstBufferSize)) {}

  void Append(std::string_view Text) {
    if (Text.empty())
      return;
    if (Text.size() > FSize - FUsed) {
      Spill();
      if (Text.size() >= FSize) {
        FFile.Write(Text.data(), Text.size());
        return;
      }
    }
    std::memcpy(FData.get() + FUsed, Text.data(), Text.size());
    FUsed += Text.size();
  }

  // Room for Size more bytes, to be taken with Advance; null when Size
  // exceeds a block, and the caller appends piece by piece instead.
  char* Room(std::size_t Size) {
    if (Size > BlockSize)
      return nullptr;
    while (Size > FSize - FUsed)
      Spill();
    return FData.get() + FUsed;
  }
  void Advance(std::size_t Size) { FUsed += Size; }

  void Flush() {
    FFile.Write(FData.get(), FUsed);
    FUsed = 0;
  }

private:
  // Writes what is collected; a buffer that filled is too small for this
  // output, so it grows.
  void Spill() {
    Flush();
    if (FSize == BlockSize)
      return;
    FSize = std::min(FSize * 4, BlockSize);
    FData = MakeBigBytes(FSize);
  }

  TSafeFileWriter& FFile;
  std::size_t FSize;
  TBigBytes FData;
  std::size_t FUsed = 0;
};

} // namespace kest
