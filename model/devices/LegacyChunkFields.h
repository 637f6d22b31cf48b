#pragma once

// The fields of a device's chunk in the old binary song, instrument and chain files: 32-bit
// floats and integers in the file's byte order (byte-reversed unless the old-format reader
// flagged the file as being in native order) and single bytes as they are. Each read throws
// TReadableException "Unexpected end of file!" on a short read, as TFile's own reads do.
//
// A reader takes every field of its layout into locals first and applies them after the last
// one, so that a chunk cut short leaves the device as it was (unless its layout applies a
// field at once, which its reader then says):
//
//   const uint8_t active = ReadLegacyChunkByte(file);
//   const float gain = ReadLegacyChunkFloat(file);
//   SetActiveAudioValue(active != 0);
//   mpVolume->AudioValue().SetValue(gain);

#include "base/files/File.h"
#include "base/text/String.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

class TFilterDevice;
class TFilterDeviceParameter;

inline float ReadLegacyChunkFloat(TFile& file) {
  float value = 0.0f;
  file.ReadFloat(value);
  return value;
}

inline int32_t ReadLegacyChunkInt32(TFile& file) {
  int32_t value = 0;
  file.ReadInt32(value);
  return value;
}

inline uint8_t ReadLegacyChunkByte(TFile& file) {
  uint8_t value = 0;
  file.ReadByte(value);
  return value;
}

// One field of a fixed layout and where it goes: the device's on/off state (a byte, on when not
// 0), a parameter (the field as a float), or nowhere (read and passed over).
struct TLegacyChunkField {
  enum TKind { kByte, kSignedByte, kInt32, kFloat };
  TKind kind = kFloat;
  TFilterDeviceParameter* parameter = nullptr;
  bool isActive = false;

};

inline TLegacyChunkField LegacyChunkActive() { return {TLegacyChunkField::kByte, nullptr, true}; }
inline TLegacyChunkField LegacyChunkSkipped(TLegacyChunkField::TKind kind) { return {kind, nullptr, false}; }
inline TLegacyChunkField LegacyChunkByte(TFilterDeviceParameter& to) { return {TLegacyChunkField::kByte, &to}; }
inline TLegacyChunkField LegacyChunkSignedByte(TFilterDeviceParameter& to) {
  return {TLegacyChunkField::kSignedByte, &to};
}
inline TLegacyChunkField LegacyChunkInt32(TFilterDeviceParameter& to) { return {TLegacyChunkField::kInt32, &to}; }
inline TLegacyChunkField LegacyChunkFloat(TFilterDeviceParameter& to) { return {TLegacyChunkField::kFloat, &to}; }

// The reader of the layouts that are nothing but such fields (at most 16): every field into a
// local first, then the on/off state, then the parameters in the layout's order, so that a chunk
// cut short leaves the device as it was.
void ReadLegacyChunkFields(TFile& file, TFilterDevice& device,
                           std::initializer_list<TLegacyChunkField> layout);

// A string field: an int32 byte count, then that many bytes of UTF-8. A negative count, or one
// larger than the bytes left in the file, throws "Unexpected end of file!" before anything is
// allocated for it.
TString ReadLegacyChunkString(TFile& file);
// The same over bytes in memory, from `position` on, which moves past the field; `reversed`:
// the count's bytes are in the other order. Throws as the file reader does.
TString ReadLegacyChunkString(const uint8_t* bytes, std::size_t size, std::size_t& position, bool reversed);
