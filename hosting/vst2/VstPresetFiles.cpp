/*
 * Converts between a hosted plug-in's programs and the bytes of VST2 preset (.fxp) and bank (.fxb)
 * files. The VstPresetFiles functions work on memory alone: the readers check the bytes and build
 * a program or bank, the writers lay one out and fill in the size fields afterwards. The TVstPlug
 * methods at the end join these to the disk and to the plug-in. State travels either as one opaque
 * chunk or as a list of parameter values, and the fxMagic field says which. Failures to open a
 * file and malformed contents are reported by exception, so the save and load methods return
 * nothing but true.
 */
#include "hosting/vst2/VstPresetFiles.h"

#include "base/files/BoundedReading.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "hosting/vst2/VstPlug.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Packs four characters with the first in the highest byte, so that comparing with a big-endian
// read matches the order in the file: "CcnK" gives 0x43636E4B. The step through uint8_t keeps a
// negative char from spreading its sign into the upper bytes.
constexpr uint32_t VstPresetMagic(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

constexpr uint32_t kVstPresetChunkMagic = VstPresetMagic("CcnK");
// The fxMagic values: FxCk and FPCh mark a single program as values or as a chunk, FxBk and FBCh
// do the same for a bank.
constexpr uint32_t kVstPresetValues = VstPresetMagic("FxCk");
constexpr uint32_t kVstPresetChunk = VstPresetMagic("FPCh");
constexpr uint32_t kVstPresetBankValues = VstPresetMagic("FxBk");
constexpr uint32_t kVstPresetBankChunk = VstPresetMagic("FBCh");
constexpr std::size_t kVstPresetFutureSize = 128;

[[noreturn]] void VstPresetFail(const char16_t* text) { throw TReadableException(TString(text)); }

// `count` floats (big-endian, as every field), after checking that the bytes hold them.
std::vector<float> VstPresetReadFloats(TBoundedByteReader& reader, int32_t count) {
  // Comes before the vector is sized, so a false count in the file is refused before it can cause
  // a huge allocation.
  reader.RequireItems(count, 4);
  std::vector<float> values(static_cast<std::size_t>(count));
  for (float& value : values) {
    value = std::bit_cast<float>(reader.BigUInt32());
  }
  return values;
}

// A chunk size (signed) and that many bytes.
std::vector<uint8_t> VstPresetReadChunk(TBoundedByteReader& reader) {
  const int32_t size = reader.BigInt32();
  // The size is still signed here; the casts below rely on this check having passed.
  reader.RequireItems(size, 1);
  const uint8_t* data = reader.Take(static_cast<std::size_t>(size));
  // A copy, so the result does not depend on the caller's file buffer.
  return std::vector<uint8_t>(data, data + size);
}

// Builds a file in memory, with each number stored big-endian whatever the byte order of the
// machine. Size fields are written as 0 first and patched once the record's end is known.
class TVstPresetWriter {
public:
  void Word(uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      // Highest byte first: 1.0f, whose bits are 0x3F800000, is stored as 3F 80 00 00.
      mBytes.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  void Int(int32_t value) { Word(static_cast<uint32_t>(value)); }
  void Float(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    Word(word);
  }
  void Bytes(const void* data, std::size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), p, p + count);
  }
  void Zeros(std::size_t count) { mBytes.insert(mBytes.end(), count, 0); }
  void Name(const std::string& name) {
    const std::string stored = VstPresetFiles::StoredName(name);
    Bytes(stored.data(), stored.size());
    // StoredName returns at most kNameSize - 1 bytes, so this subtraction cannot wrap and at least
    // one zero ends the name.
    Zeros(VstPresetFiles::kNameSize - stored.size());
  }
  // byteSize at offset 4 of the record starting at `start`: everything after the field.
  void PatchByteSize(std::size_t start) {
    // The 8 bytes left out are chunkMagic and byteSize itself. A program with 2 values takes 56 +
    // 8 = 64 bytes, so 56 is stored. The record must be the last thing written, since the size
    // runs to the present end of the bytes.
    const uint32_t size = static_cast<uint32_t>(mBytes.size() - start - 8);
    for (int i = 0; i < 4; ++i) {
      mBytes[start + 4 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(size >> (24 - 8 * i));
    }
  }
  std::size_t Size() const { return mBytes.size(); }
  std::vector<uint8_t>& Result() { return mBytes; }

private:
  std::vector<uint8_t> mBytes;
};

std::string VstPresetNameOf(const uint8_t* field) {
  const auto* text = reinterpret_cast<const char*>(field);
  // strnlen stops at the field's end, so a name that fills all its bytes without a closing zero is
  // read correctly too.
  return std::string(text, strnlen(text, VstPresetFiles::kNameSize));
}

// One program record's header fields after chunkMagic and byteSize.
struct TVstPresetHeader {
  uint32_t mChunkMagic = 0;
  uint32_t mFxMagic = 0;
  TVstPresetProgram mProgram;
};

TVstPresetHeader VstPresetReadProgramHeader(TBoundedByteReader& reader) {
  // Asks for the whole header at once, before any field is taken from it.
  reader.Require(VstPresetFiles::kProgramHeaderSize);
  TVstPresetHeader header;
  header.mChunkMagic = reader.BigUInt32();
  // Not used for reading: where a record ends follows from its parameter count or from its chunk
  // size.
  reader.Skip(4);  // byteSize
  header.mFxMagic = reader.BigUInt32();
  reader.Skip(4);  // version
  header.mProgram.mFxId = reader.BigInt32();
  header.mProgram.mFxVersion = reader.BigInt32();
  header.mProgram.mNumParams = reader.BigInt32();
  header.mProgram.mName = VstPresetNameOf(reader.Take(VstPresetFiles::kNameSize));
  return header;
}

void VstPresetWriteProgramHeader(TVstPresetWriter& writer, const TVstPresetProgram& program, uint32_t fxMagic) {
  writer.Word(kVstPresetChunkMagic);
  // Callers have to call PatchByteSize with this record's start after adding the values or the
  // chunk.
  writer.Word(0);  // byteSize, patched when the record is complete
  writer.Word(fxMagic);
  writer.Int(1);
  writer.Int(program.mFxId);
  writer.Int(program.mFxVersion);
  writer.Int(program.mNumParams);
  writer.Name(program.mName);
}

}  // namespace

namespace VstPresetFiles {

// Cuts the name at its first zero byte and then to kNameSize - 1 bytes without splitting a
// character. The field has 28 bytes, so 27 remain: with 26 ASCII letters and a two-byte character,
// byte 27 is a continuation byte, the cut moves back to 26 and the whole character is dropped.
std::string StoredName(const std::string& name) {
  std::string stored = name.substr(0, std::min(name.find('\0'), name.size()));
  if (stored.size() > kNameSize - 1) {
    std::size_t cut = kNameSize - 1;
    // Back off to the start of a character of the 8-bit text (UTF-8 here).
    while (cut > 0 && (static_cast<uint8_t>(stored[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    stored.resize(cut);
  }
  return stored;
}

TVstPresetProgram ReadPreset(const uint8_t* bytes, std::size_t size) {
  TBoundedByteReader reader(bytes, size);
  TVstPresetHeader header = VstPresetReadProgramHeader(reader);
  TVstPresetProgram& program = header.mProgram;
  if (header.mFxMagic == kVstPresetChunk) {
    program.mIsChunk = true;
    program.mChunk = VstPresetReadChunk(reader);
  } else if (header.mFxMagic == kVstPresetValues) {
    // The value count comes from the header, whereas a chunk brings its own size field.
    program.mValues = VstPresetReadFloats(reader, program.mNumParams);
  } else {
    VstPresetFail(u"This is not a valid VST FX Preset file!");
  }
  // program is a reference into header, so without the move its vectors would be copied.
  return std::move(program);
}

// Checks run from the general to the particular: first whether it is a bank at all, then whether
// it belongs to the plug-in with uniqueId, then the kind of contents. displayName serves only the
// error text.
TVstPresetBank ReadBank(const uint8_t* bytes, std::size_t size, int32_t uniqueId, int programCount,
                        const TString& displayName) {
  TBoundedByteReader reader(bytes, size);
  reader.Require(kBankHeaderSize);
  TVstPresetBank bank;
  const uint32_t chunkMagic = reader.BigUInt32();
  reader.Skip(4);  // byteSize
  const uint32_t fxMagic = reader.BigUInt32();
  reader.Skip(4);  // version
  bank.mFxId = reader.BigInt32();
  bank.mFxVersion = reader.BigInt32();
  bank.mNumPrograms = reader.BigInt32();
  reader.Skip(kVstPresetFutureSize);
  const auto otherPlugin = [&displayName]() {
    throw TReadableException(FormatWithString(TString(u"This is not a '%s' FX Bank!"), displayName));
  };
  if (chunkMagic != kVstPresetChunkMagic) {
    VstPresetFail(u"This is not a VST FX Bank file!");
  }
  if (bank.mFxId != uniqueId) {
    otherPlugin();
  }
  if (fxMagic == kVstPresetBankChunk) {
    bank.mIsChunk = true;
    bank.mChunk = VstPresetReadChunk(reader);
    // A chunk bank returns before the program count is compared, as its contents are for the
    // plug-in to interpret.
    return bank;
  }
  if (fxMagic != kVstPresetBankValues) {
    VstPresetFail(u"This is not a valid VST FX Bank file!");
  }
  // More programs than the plug-in has are refused, so LoadBank can use each index as a program
  // number. Fewer are accepted.
  if (bank.mNumPrograms > programCount) {
    otherPlugin();
  }
  if (bank.mNumPrograms < 0) {
    // A count that no bytes can hold.
    ThrowUnexpectedEndOfFile();
  }
  for (int32_t i = 0; i < bank.mNumPrograms; ++i) {
    TVstPresetHeader header = VstPresetReadProgramHeader(reader);
    // Programs inside a bank of values must be value records themselves; a chunk program is
    // refused here.
    if (header.mChunkMagic != kVstPresetChunkMagic || header.mFxMagic != kVstPresetValues) {
      VstPresetFail(u"This is not a valid VST FX Bank file!");
    }
    // Each record is read with its own parameter count, which decides where the next record
    // starts.
    header.mProgram.mValues = VstPresetReadFloats(reader, header.mProgram.mNumParams);
    bank.mPrograms.push_back(std::move(header.mProgram));
  }
  return bank;
}

std::vector<uint8_t> WritePreset(const TVstPresetProgram& program) {
  TVstPresetWriter writer;
  VstPresetWriteProgramHeader(writer, program, program.mIsChunk ? kVstPresetChunk : kVstPresetValues);
  if (program.mIsChunk) {
    writer.Int(static_cast<int32_t>(program.mChunk.size()));
    writer.Bytes(program.mChunk.data(), program.mChunk.size());
  } else {
    for (int32_t i = 0; i < program.mNumParams; ++i) {
      // The header has already promised mNumParams values, so a shorter list is filled up with
      // 0.0f to keep the file readable.
      writer.Float(static_cast<std::size_t>(i) < program.mValues.size() ? program.mValues[i] : 0.0f);
    }
  }
  writer.PatchByteSize(0);
  return std::move(writer.Result());
}

// The header states mNumPrograms but the records come from mPrograms, so for a bank of values the
// caller must keep the two equal.
std::vector<uint8_t> WriteBank(const TVstPresetBank& bank) {
  TVstPresetWriter writer;
  writer.Word(kVstPresetChunkMagic);
  writer.Word(0);
  writer.Word(bank.mIsChunk ? kVstPresetBankChunk : kVstPresetBankValues);
  writer.Int(1);
  writer.Int(bank.mFxId);
  writer.Int(bank.mFxVersion);
  writer.Int(bank.mNumPrograms);
  // ReadBank skips this same stretch; the two must stay equal or all that follows would be read
  // from the wrong place.
  writer.Zeros(kVstPresetFutureSize);
  if (bank.mIsChunk) {
    writer.Int(static_cast<int32_t>(bank.mChunk.size()));
    writer.Bytes(bank.mChunk.data(), bank.mChunk.size());
  } else {
    for (const TVstPresetProgram& program : bank.mPrograms) {
      const std::size_t start = writer.Size();
      VstPresetWriteProgramHeader(writer, program, kVstPresetValues);
      for (int32_t i = 0; i < program.mNumParams; ++i) {
        writer.Float(static_cast<std::size_t>(i) < program.mValues.size() ? program.mValues[i] : 0.0f);
      }
      // numParams × 4 + 48.
      writer.PatchByteSize(start);
    }
  }
  // The outer size covers all the program records. One program with 2 values makes 156 + 64 = 220
  // bytes, so 212 is stored here and 56 in the inner record.
  writer.PatchByteSize(0);
  return std::move(writer.Result());
}

}  // namespace VstPresetFiles

// ---- the hosted plug-in's preset and bank files

namespace {

std::vector<uint8_t> VstPresetReadFile(const TString& path) {
  TFile file(path);
  if (!file.Open(TFile::kModeRead)) {
    VstPresetFail(u"Could not open the file!");
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  // An empty file gives an empty vector and leaves the refusal to the header check of the reader.
  if (!bytes.empty()) {
    file.ReadExactly(bytes.data(), bytes.size());
  }
  return bytes;
}

void VstPresetWriteFile(const TString& path, const std::vector<uint8_t>& bytes) {
  TFile file(path);
  if (!file.Open(TFile::kModeWrite)) {
    VstPresetFail(u"Could not open the file!");
  }
  file.WriteExactly(bytes.data(), bytes.size());
  file.Close();
}

// These two are each other's inverse; changing the encoding in one alone would garble names that
// are saved and loaded again.
std::string VstPresetNameText(const TString& name) { return name.ToStdString(TString::kEncodingSystem); }
TString VstPresetNameString(const std::string& name) { return TString(name.c_str(), TString::kEncodingSystem); }

}  // namespace

TString TVstPlug::PresetFileFilter() const { return TString(u"*.fxp"); }
TString TVstPlug::BankFileFilter() const { return TString(u"*.fxb"); }

// Saves the current program, as a chunk if the plug-in uses chunks and hands one over, otherwise
// as parameter values.
bool TVstPlug::SavePreset(const TString& path) {
  const AEffect* effect = Effect();
  TVstPresetProgram program;
  program.mFxId = effect ? effect->uniqueID : 0;
  program.mFxVersion = effect ? effect->version : 0;
  program.mNumParams = ParameterCount();
  if (UsesChunks()) {
    void* data = nullptr;
    // Index 1 asks for the current program alone, where 0 would mean the whole bank. The plug-in
    // keeps ownership of the memory it points to, hence the copy below.
    const VstIntPtr size = Dispatch(effGetChunk, 1, 0, &data, 0.0f);
    if (data && size > 0) {
      program.mIsChunk = true;
      const auto* bytes = static_cast<const uint8_t*>(data);
      program.mChunk.assign(bytes, bytes + size);
    }
  }
  // Far larger than a VST2 program name should need, since the plug-in writes without being told
  // the size. The last byte is zeroed afterwards so that the text surely ends.
  std::vector<char> name(1024, 0);
  Dispatch(effGetProgramName, 0, 0, name.data(), 0.0f);
  name.back() = 0;
  program.mName = name.data();
  if (!program.mIsChunk) {
    // Has to precede the loop, which reads the cached values and does not ask the plug-in for each
    // one.
    UpdateParameterValues(false, true);
    for (int i = 0; i < program.mNumParams; ++i) {
      program.mValues.push_back(CachedParameterValue(i));
    }
  }
  VstPresetWriteFile(path, VstPresetFiles::WritePreset(program));
  return true;
}

bool TVstPlug::LoadPreset(const TString& path) {
  const std::vector<uint8_t> bytes = VstPresetReadFile(path);
  // Read and checked as a whole before the plug-in is touched.
  TVstPresetProgram program = VstPresetFiles::ReadPreset(bytes.data(), bytes.size());
  BeginSetProgram();
  RenameCurrentProgram(VstPresetNameString(program.mName));
  if (program.mIsChunk) {
    Dispatch(effSetChunk, 1, static_cast<VstIntPtr>(program.mChunk.size()), program.mChunk.data(), 0.0f);
    // The chunk changes parameters inside the plug-in without passing through
    // HandleParameterAutomated, so the host's values are brought up to date here.
    UpdateParameterValues(false, true);
  } else {
    // With 12 values in the file and 10 parameters, the last 2 values are ignored; with 8 values,
    // the last 2 parameters are not set.
    const int count = std::min(static_cast<int>(program.mValues.size()), ParameterCount());
    for (int i = 0; i < count; ++i) {
      HandleParameterAutomated(i, program.mValues[static_cast<std::size_t>(i)]);
    }
  }
  EndSetProgram();
  return true;
}

bool TVstPlug::SaveBank(const TString& path) {
  const AEffect* effect = Effect();
  TVstPresetBank bank;
  bank.mFxId = effect ? effect->uniqueID : 0;
  bank.mFxVersion = effect ? effect->version : 0;
  bank.mNumPrograms = ProgramCount();
  if (UsesChunks()) {
    bank.mChunk = GetStateChunk();
    // An empty chunk counts as none, and the bank is then saved program by program.
    bank.mIsChunk = !bank.mChunk.empty();
  }
  if (!bank.mIsChunk) {
    const int parameters = ParameterCount();
    const int current = CurrentProgram();
    std::vector<float> currentValues;
    for (int i = 0; i < parameters; ++i) {
      // Must happen before the loop below selects another program, because these values are both
      // written to the file and put back at the end.
      currentValues.push_back(ParameterValue(i));
    }
    for (int p = 0; p < bank.mNumPrograms; ++p) {
      // Names and values can be asked only of the selected program, so saving really switches the
      // plug-in through all of them.
      SelectProgram(p, false);
      TVstPresetProgram program;
      program.mFxId = bank.mFxId;
      program.mFxVersion = bank.mFxVersion;
      program.mNumParams = parameters;
      program.mName = VstPresetNameText(CurrentProgramName());
      if (p == current) {
        program.mValues = currentValues;
      } else {
        for (int i = 0; i < parameters; ++i) {
          program.mValues.push_back(ParameterValue(i));
        }
      }
      bank.mPrograms.push_back(std::move(program));
    }
    // Edits of the current program that the plug-in did not store survive the switches.
    SelectProgram(current, false);
    for (int i = 0; i < parameters; ++i) {
      HandleParameterAutomated(i, currentValues[static_cast<std::size_t>(i)]);
    }
  }
  VstPresetWriteFile(path, VstPresetFiles::WriteBank(bank));
  return true;
}

bool TVstPlug::LoadBank(const TString& path) {
  const std::vector<uint8_t> bytes = VstPresetReadFile(path);
  const AEffect* effect = Effect();
  // Read and checked as a whole before the plug-in is touched.
  TVstPresetBank bank = VstPresetFiles::ReadBank(bytes.data(), bytes.size(), effect ? effect->uniqueID : 0,
                                                 ProgramCount(), DisplayName());
  if (bank.mIsChunk) {
    // The chunk replaces the state as a whole, so no program is selected or renamed here.
    SetStateChunk(bank.mChunk);
    return true;
  }
  const int current = CurrentProgram();
  for (std::size_t p = 0; p < bank.mPrograms.size(); ++p) {
    const TVstPresetProgram& program = bank.mPrograms[p];
    // Renaming and setting values act on the selected program, so the switch has to come first.
    SelectProgram(static_cast<int>(p), false);
    RenameCurrentProgram(VstPresetNameString(program.mName));
    const int count = std::min(static_cast<int>(program.mValues.size()), ParameterCount());
    for (int i = 0; i < count; ++i) {
      HandleParameterAutomated(i, program.mValues[static_cast<std::size_t>(i)]);
    }
  }
  // Returns to the program number selected before loading, which now holds the bank's contents if
  // the bank reached that far.
  SelectProgram(current, false);
  return true;
}
