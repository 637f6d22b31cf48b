#pragma once

// A short WAV file for the import benchmarks: plain PCM, 16 bits, mono, 44.1 kHz, a saw.

#include <cstdint>
#include <fstream>
#include <string>

inline void WriteBenchWaveFile(const std::string& path, uint32_t frames) {
  std::ofstream wave(path, std::ios::binary);
  const auto put = [&wave](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      wave.put(static_cast<char>((value >> (8 * i)) & 0xffu));
    }
  };
  const uint32_t dataBytes = frames * 2;
  wave.write("RIFF", 4);
  put(36 + dataBytes, 4);
  wave.write("WAVEfmt ", 8);
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(44100, 4);
  put(44100 * 2, 4);
  put(2, 2);
  put(16, 2);
  wave.write("data", 4);
  put(dataBytes, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    put(static_cast<uint32_t>(static_cast<int16_t>((i % 200) * 300 - 30000)) & 0xffffu, 2);
  }
}
