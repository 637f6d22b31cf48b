#pragma once

// A short sine as a plain RIFF file, for tests that load, drop or open a real audio file.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// A 440 Hz sine, 16-bit mono at 48 kHz, this many frames (a second by default); false when the
// file could not be written.
inline bool WriteSineWaveFile(const std::string& path, uint32_t frames = 48000) {
  constexpr uint32_t kRate = 48000;
  std::vector<uint8_t> bytes;
  const auto put = [&bytes](uint32_t value, int size) {
    for (int at = 0; at < size; ++at) {
      bytes.push_back(static_cast<uint8_t>(value >> (8 * at)));
    }
  };
  const auto tag = [&bytes](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
  tag("RIFF");
  put(36 + frames * 2, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(kRate, 4);
  put(kRate * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(frames * 2, 4);
  for (uint32_t frame = 0; frame < frames; ++frame) {
    const double value = std::sin(2.0 * 3.14159265358979 * 440.0 * frame / kRate) * 16000.0;
    put(static_cast<uint32_t>(static_cast<int16_t>(std::lround(value))), 2);
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bool(file);
}
