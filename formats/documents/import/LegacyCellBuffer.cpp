#include "formats/documents/import/LegacyCellBuffer.h"

#include "model/pattern/PatternPool.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cstring>

TLegacyCellBuffer::TLegacyCellBuffer(int patterns, int lines) : mPatterns(std::max(patterns, 0)), mLines(std::max(lines, 1)) {
  static constexpr uint8_t kEmpty[kLegacyCellSize] = {kEmptyNote, kEmptyInstrument, kEmptyVolume, kEmptyPanning, 0, 0};
  const std::size_t cells = static_cast<std::size_t>(mPatterns) * static_cast<std::size_t>(mLines) * kLegacyCellTracks;
  mBytes.resize(cells * kLegacyCellSize);
  if (mBytes.empty()) {
    return;
  }
  // One empty cell, then the filled part copied onto the rest, doubling each time.
  std::copy(std::begin(kEmpty), std::end(kEmpty), mBytes.begin());
  for (std::size_t filled = kLegacyCellSize; filled < mBytes.size();) {
    const std::size_t count = std::min(filled, mBytes.size() - filled);
    std::memcpy(mBytes.data() + filled, mBytes.data(), count);
    filled += count;
  }
}

uint8_t* TLegacyCellBuffer::Cell(int pattern, int line, int track) {
  return const_cast<uint8_t*>(static_cast<const TLegacyCellBuffer&>(*this).Cell(pattern, line, track));
}

const uint8_t* TLegacyCellBuffer::Cell(int pattern, int line, int track) const {
  if (pattern < 0 || pattern >= mPatterns || line < 0 || line >= mLines || track < 0 || track >= kLegacyCellTracks) {
    return nullptr;
  }
  const std::size_t index =
      (static_cast<std::size_t>(pattern) * static_cast<std::size_t>(mLines) + static_cast<std::size_t>(line)) *
          kLegacyCellTracks +
      static_cast<std::size_t>(track);
  return mBytes.data() + index * kLegacyCellSize;
}

void TLegacyCellBuffer::WriteTo(TKorvaneSong& song) const {
  // The patterns the song lacks would be skipped cell by cell.
  const int patterns = std::min(mPatterns, song.PatternPool().NumberOfPatterns());
  const std::size_t bytes = static_cast<std::size_t>(std::max(patterns, 0)) * static_cast<std::size_t>(mLines) *
                            kLegacyCellTracks * kLegacyCellSize;
  // Every line once, and the caches of each slot built once at the end.
  const TPatternPool::TLineWriteHold hold(song.PatternPool());
  WriteLegacyPatternCells(song, mBytes.data(), bytes, mLines - 1);
}
