// TAudioPluginDevice: the plug-in chunk of the old binary song, instrument and chain files.
// Four layouts: "ChunkedVst02" (programs or an opaque chunk), "ChunkedVst01" and "ChunkedVst00"
// (the current values and an optional chunk, 00 without the active byte), and the oldest one
// without a marker (the current values only). Every count read here is checked against the
// bytes left before anything is sized or looped over by it; a negative count reads nothing.

#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "formats/legacy/LegacyChunkName.h"
#include "formats/legacy/LegacyReading.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/hooks/ModelSleep.h"

#include <vector>

namespace {

// The bytes that precede the chunk's marker; they carry nothing the reader needs.
constexpr int64_t kLegacyPluginChunkLeadBytes = 4;
// The least a stored program takes: its name's count and its value count.
constexpr int64_t kLegacyProgramRecordBytes = 8;
// Multiplied by the value count in the size check, so a count of 100 needs 400 bytes left in the
// file.
constexpr int64_t kLegacyValueBytes = 4;

// Sleeps for a single plug-in id and returns at once for others. Each layout calls it after the
// bypass and before stored values or state reach the plug-in.
void PauseForLegacyPlugin(int32_t uniqueId) {
  if (uniqueId == TAudioPluginDevice::kLegacyPausingUniqueId) {
    ModelSleep(TAudioPluginDevice::kLegacyPauseMilliseconds);
  }
}

}  // namespace

void TAudioPluginDevice::ReadLegacyChunk(TFile& file) { ReadLegacyExtrasChunk(file); }

void TAudioPluginDevice::ReadLegacyExtrasChunk(TFile& file) { ReadPluginChunk(file); }

// The markers are tried from newest to oldest at the same position. This relies on ReadChunkName
// leaving the file where it was when the marker differs, as the unmarked layout is read from there
// too.
void TAudioPluginDevice::ReadPluginChunk(TFile& file) {
  file.Skip(kLegacyPluginChunkLeadBytes);
  if (ReadChunkName(TString(u"ChunkedVst02"), file)) {
    ReadChunkedVst02(file);
  } else if (ReadChunkName(TString(u"ChunkedVst01"), file)) {
    ReadChunkedVst01(file);
  } else if (ReadChunkName(TString(u"ChunkedVst00"), file)) {
    ReadChunkedVst00(file);
  } else {
    ReadUnversionedChunk(file);
  }
}

// Switches the device off and waits until its player device is suspended, so that programs and
// state change while it is not processing. Each layout reader calls this first and ends with
// SetActiveAudioValue, which sets the state the file asks for.
void TAudioPluginDevice::BypassForLegacyChunk() {
  IsActiveParameter()->AudioValue().SetValue(0.0f);
  WaitForPlayerDeviceSuspend();
}

// Values are stored by index alone, so they fit only a plug-in with the same number of parameters.
// A false result keeps them from the plug-in, but the caller still has to read them to reach the
// fields behind them. True also guarantees that mpPlugin is set.
bool TAudioPluginDevice::LegacyParameterCountMatches(int32_t count) const {
  if (!mpPlugin) {
    return false;
  }
  if (mpPlugin->ParameterCount() != count) {
    WriteLogEntry(TString(u"Audio Plugins"),
                  FormatWithString(TString(u"Parametercount of '%s' does not match the document version..."),
                                   mpPlugin->PluginName()));
    return false;
  }
  return true;
}

// Returns true only when bytes were read. With a size of zero or less, the file position, the
// vector and the document's chunk stay as they were.
bool TAudioPluginDevice::ReadLegacyStateChunk(TFile& file, int32_t size, std::vector<uint8_t>& chunk) {
  if (size <= 0) {
    return false;
  }
  RequireLegacyBytes(file, size, 1);
  chunk.resize(static_cast<std::size_t>(size));
  file.ReadExactly(chunk.data(), chunk.size());
  // The document's chunk is filled before any caller looks at the plug-in, so the state is kept
  // even when no instance exists.
  mpParameterChunk->SetData(chunk.data(), chunk.size());
  return true;
}

// Needs a plug-in and a value count equal to its parameter count, because neither is tested here;
// callers go by LegacyParameterCountMatches. The begin and end calls frame the values as one
// program change.
void TAudioPluginDevice::ApplyLegacyParameterValues(const std::vector<float>& values) {
  mpPlugin->BeginSetProgram();
  for (int j = 0; j < static_cast<int>(values.size()); ++j) {
    mpPlugin->ApplyParameterValue(j, values[static_cast<std::size_t>(j)]);
  }
  mpPlugin->EndSetProgram();
}

// Moves the file past the values whether or not they are stored, so a count of 3 always consumes
// 12 bytes. With store set they are also appended to the last list in mParameterValues, which the
// caller must have added beforehand.
std::vector<float> TAudioPluginDevice::ReadLegacyParameterValues(TFile& file, int32_t count, bool store) {
  std::vector<float> values;
  if (count <= 0) {
    return values;
  }
  RequireLegacyBytes(file, count, kLegacyValueBytes);
  values.resize(static_cast<std::size_t>(count));
  for (float& value : values) {
    value = ReadLegacyChunkFloat(file);
  }
  if (store) {
    auto& list = *mParameterValues.At(mParameterValues.Count() - 1);
    for (const float value : values) {
      list.Append(value);
    }
  }
  return values;
}

void TAudioPluginDevice::ReadChunkedVst02(TFile& file) {
  const uint8_t active = ReadLegacyChunkByte(file);
  BypassForLegacyChunk();
  const int32_t uniqueId = ReadLegacyChunkInt32(file);
  // Read only to get past this field; the byte that tells a chunk from programs follows it.
  ReadLegacyChunkInt32(file);
  const bool usesChunk = ReadLegacyChunkByte(file) != 0;
  const int32_t activeProgram = ReadLegacyChunkInt32(file);
  {
    // Only stored: the program is selected once the programs are in.
    const TPluginChangeGuard inbound(mInboundChanges);
    mActiveProgram = activeProgram;
  }
  PauseForLegacyPlugin(uniqueId);
  TAudioPlugin* plugin = mpPlugin.Get();
  if (usesChunk) {
    mParameterChunkType.SetEnumValue(kChunk);
    std::vector<uint8_t> chunk;
    // The size is read first, as an argument. The state read stands left of the plug-in tests so
    // that its bytes are consumed and stored in the document even if no plug-in can take them.
    if (ReadLegacyStateChunk(file, ReadLegacyChunkInt32(file), chunk) && plugin && plugin->UsesChunks()) {
      plugin->SetStateChunk(chunk);
    }
  } else {
    const int32_t programCount = ReadLegacyChunkInt32(file);
    if (programCount > 0) {
      RequireLegacyBytes(file, programCount, kLegacyProgramRecordBytes);
    }
    mParameterValues.Clear();
    mProgramNames.Clear();
    // The programs switch one after the other here; the document keeps the stored one.
    if (plugin) {
      AttachPluginReactions(false);
    }
    const int pluginPrograms = plugin ? plugin->ProgramCount() : 0;
    const int pluginParameters = plugin ? plugin->ParameterCount() : 0;
    try {
      for (int32_t k = 0; k < programCount; ++k) {
        // Each stored program goes into the plug-in program of the same index. If the file holds
        // 20 programs and the plug-in 16, those at 16 to 19 are still read and kept in the
        // document but not applied.
        if (plugin && k < pluginPrograms) {
          plugin->SelectProgram(k, true);
        }
        const TString name = ReadLegacyChunkString(file);
        mProgramNames.Append(name);
        // A plug-in that reports no programs takes every record in turn, so the last one read is
        // what remains in it.
        const bool applies = plugin && (k < pluginPrograms || pluginPrograms == 0);
        if (plugin) {
          plugin->BeginSetProgram();
          if (applies) {
            plugin->RenameCurrentProgram(name);
          }
        }
        // Added even for a program without values, so that names and value lists keep the same
        // indexes.
        mParameterValues.AppendNewElement();
        const int32_t valueCount = ReadLegacyChunkInt32(file);
        const std::vector<float> values = ReadLegacyParameterValues(file, valueCount, true);
        // Limited by both counts: 12 stored values for a plug-in with 10 parameters set only 0 to
        // 9.
        for (int j = 0; applies && j < static_cast<int>(values.size()) && j < pluginParameters; ++j) {
          plugin->ApplyParameterValue(j, values[static_cast<std::size_t>(j)]);
        }
        if (plugin) {
          plugin->EndSetProgram();
        }
      }
    } catch (...) {
      // A read that fails halfway must not leave the plug-in cut off from the document, so the
      // reactions are attached again before the exception goes on.
      if (plugin) {
        AttachPluginReactions(true);
      }
      throw;
    }
    if (plugin) {
      AttachPluginReactions(true);
      if (pluginPrograms > 0) {
        // The loop leaves the last program it reached selected. Going back to the first gives a
        // defined program when the stored index lies outside the plug-in's range.
        plugin->SelectProgram(0, true);
      }
    }
  }
  if (plugin && activeProgram >= 0 && activeProgram < plugin->ProgramCount()) {
    plugin->SelectProgram(activeProgram, true);
  }
  SetActiveAudioValue(active != 0);
}

void TAudioPluginDevice::ReadChunkedVst01(TFile& file) { ReadChunkedVst0x(file, true); }

void TAudioPluginDevice::ReadChunkedVst00(TFile& file) { ReadChunkedVst0x(file, false); }

void TAudioPluginDevice::ReadChunkedVst0x(TFile& file, bool storesActive) {
  // Layout 00 has no active byte, so its devices count as active.
  const bool active = storesActive ? ReadLegacyChunkByte(file) != 0 : true;
  const int32_t uniqueId = ReadLegacyChunkInt32(file);
  const int32_t valueCount = ReadLegacyChunkInt32(file);
  const int32_t chunkSize = ReadLegacyChunkInt32(file);
  const bool matches = LegacyParameterCountMatches(valueCount);
  BypassForLegacyChunk();
  PauseForLegacyPlugin(uniqueId);
  mParameterValues.Clear();
  // Values count as the state only when no chunk follows. With 8 values and a chunk size of 500,
  // the 32 value bytes are merely read past and the 500 bytes go to the plug-in.
  const bool storesValues = chunkSize == 0 && valueCount > 0;
  if (storesValues) {
    mParameterValues.AppendNewElement();
  }
  const std::vector<float> values = ReadLegacyParameterValues(file, valueCount, storesValues);
  // The program index lies between the values and the state bytes, so it has to be read before the
  // chunk.
  mActiveProgram = ReadLegacyChunkInt32(file);
  std::vector<uint8_t> chunk;
  if (chunkSize == 0) {
    if (matches) {
      ApplyLegacyParameterValues(values);
    }
  } else if (ReadLegacyStateChunk(file, chunkSize, chunk) && mpPlugin) {
    mpPlugin->SetStateChunk(chunk);
  }
  SetActiveAudioValue(active);
}

void TAudioPluginDevice::ReadUnversionedChunk(TFile& file) {
  const int32_t uniqueId = ReadLegacyChunkInt32(file);
  const int32_t valueCount = ReadLegacyChunkInt32(file);
  const bool matches = LegacyParameterCountMatches(valueCount);
  BypassForLegacyChunk();
  mParameterValues.Clear();
  // The list is added even for a count of zero, since the read below stores into the last one.
  mParameterValues.AppendNewElement();
  const std::vector<float> values = ReadLegacyParameterValues(file, valueCount, true);
  PauseForLegacyPlugin(uniqueId);
  mActiveProgram = ReadLegacyChunkInt32(file);
  if (matches) {
    ApplyLegacyParameterValues(values);
  }
  // This layout has no active byte either, so the device always ends up switched on.
  SetActiveAudioValue(true);
}
