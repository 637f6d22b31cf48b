// TAudioPluginDevice: the plug-in's saved state, moved into the document when it is written
// and back into the plug-in when it is read.

#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "document/DocumentRoot.h"
#include "model/devices/AudioPluginBypassBracket.h"
#include "model/devices/AudioPluginDevice.h"

#include <algorithm>

namespace {

// An empty bag is answered with an empty vector before its data pointer is touched, so no range is
// built from a bag that holds nothing.
std::vector<uint8_t> PluginChunkBytes(const TDocumentByteBag& bag) {
  return bag.Size() > 0 ? std::vector<uint8_t>(bag.Data(), bag.Data() + bag.Size()) : std::vector<uint8_t>();
}

}  // namespace

// The count raised here stays up until OnAfterLoading lowers it, and the parameter-set notice is
// completed there too, so the two calls must come in pairs.
void TAudioPluginDevice::OnBeforeLoading() {
  TEffectDevice::OnBeforeLoading();
  mInboundChanges.fetch_add(1);
  NotifyParameterSetWillChange();
  RemoveAllParameters();
}

// A failed load runs the same steps, or the inbound count would stay raised. SyncParameters comes
// before RestorePluginState, which reads or writes the device's parameters by index.
void TAudioPluginDevice::OnAfterLoading(bool succeeded) {
  TEffectDevice::OnAfterLoading(succeeded);
  SyncParameters();
  mInboundChanges.fetch_sub(1);
  RestorePluginState();
  NotifyParameterSetChanged();
  UpdateChannelInfo();
}

void TAudioPluginDevice::OnBeforeSaving() {
  TEffectDevice::OnBeforeSaving();
  if (mpPlugin && mpPlugin->IsInstantiated()) {
    StorePluginState();
    return;
  }
  // Without an instance an older document's programs are only in the two lists, which are
  // never written: they go into a parameter bag so that they survive the save.
  if (mParameterValues.Count() > 0) {
    const TInternalChangeScope internal(GetDocumentRoot());
    const std::vector<uint8_t> bag = EncodeAudioPluginParameterBag(LegacyPrograms());
    mpParameterChunk->SetData(bag.data(), bag.size());
    // RestorePluginState looks at this type before the lists, so from here on the bag is decoded
    // and the lists, still filled, are passed over.
    mParameterChunkType.SetEnumValue(kParameterBag);
  }
}

// The value lists set the number of programs. With 3 value lists and 2 names the third program
// gets an empty name, which RestorePluginState does not pass to the plug-in.
std::vector<TAudioPluginProgramState> TAudioPluginDevice::LegacyPrograms() const {
  std::vector<TAudioPluginProgramState> programs;
  for (int k = 0; k < mParameterValues.Count(); ++k) {
    TAudioPluginProgramState program;
    if (k < mProgramNames.Count()) {
      program.mName = mProgramNames.At(k)->Value();
    }
    const auto& values = *mParameterValues.At(k);
    for (int j = 0; j < values.Count(); ++j) {
      program.mValues.push_back(values.At(j)->Value());
    }
    programs.push_back(std::move(program));
  }
  return programs;
}

void TAudioPluginDevice::StorePluginState() {
  if (!mpPlugin || !mpPlugin->IsInstantiated()) {
    return;
  }
  TAudioPlugin& plugin = *mpPlugin;
  const TInternalChangeScope internal(GetDocumentRoot());
  {
    const TPluginChangeGuard inbound(mInboundChanges);
    mActiveProgram = plugin.CurrentProgram();
  }
  if (plugin.UsesChunks()) {
    const std::vector<uint8_t> chunk = plugin.GetStateChunk();
    mpParameterChunk->SetData(chunk.data(), chunk.size());
    // A value list left behind would win over the chunk in RestorePluginState, which tests the
    // list count first.
    mParameterValues.Clear();
    mProgramNames.Clear();
    mParameterChunkType.SetEnumValue(kChunk);
    return;
  }
  // The reactions stay detached while the loop below steps the plug-in through its programs; they
  // come back only after the inner block has ended the bypass.
  AttachPluginReactions(false);
  {
    const TPluginBypassBracket bypass(*this);
    const int active = mActiveProgram.Value();
    // A plug-in that reports no programs still gets one record, read from its present state
    // without selecting anything.
    const int programCount = std::max(plugin.ProgramCount(), 1);
    const int parameters = plugin.ParameterCount();
    // The live values are read before the first SelectProgram, because a program change may
    // replace them. They serve twice: as the active program's record and to put the plug-in back
    // afterwards.
    std::vector<float> current(static_cast<std::size_t>(parameters));
    for (int j = 0; j < parameters; ++j) {
      current[static_cast<std::size_t>(j)] = plugin.ParameterValue(j);
    }
    std::vector<TAudioPluginProgramState> programs;
    for (int k = 0; k < programCount; ++k) {
      if (k < plugin.ProgramCount()) {
        plugin.SelectProgram(k, true);
      }
      TAudioPluginProgramState program;
      program.mName = plugin.CurrentProgramName();
      if (k == active) {
        program.mValues = current;
      } else {
        for (int j = 0; j < parameters; ++j) {
          program.mValues.push_back(plugin.ParameterValue(j));
        }
      }
      programs.push_back(std::move(program));
    }
    // Selecting the active program may bring back its stored values, so the live ones are written
    // over it last.
    if (active < plugin.ProgramCount()) {
      plugin.SelectProgram(active, true);
    }
    for (int j = 0; j < parameters; ++j) {
      plugin.ApplyParameterValue(j, current[static_cast<std::size_t>(j)]);
    }
    mParameterChunkType.SetEnumValue(kParameterBag);
    // The lists must go once the bag holds the programs: a later save without an instance would
    // otherwise encode them over the newer bag.
    mParameterValues.Clear();
    mProgramNames.Clear();
    const std::vector<uint8_t> bag = EncodeAudioPluginParameterBag(programs);
    mpParameterChunk->SetData(bag.data(), bag.size());
  }
  AttachPluginReactions(true);
}

// Saved programs, from the bag or the lists, come first, then a state chunk, and last the device's
// own parameter values. The later branches run only when there are no saved programs to read.
void TAudioPluginDevice::RestorePluginState() {
  if (!mpPlugin || !mpPlugin->IsInstantiated()) {
    return;
  }
  TAudioPlugin& plugin = *mpPlugin;
  const TPluginBypassBracket bypass(*this);
  plugin.BeginSetProgram();
  const int programCount = plugin.ProgramCount();
  const int parameterCount = plugin.ParameterCount();
  const int active = mActiveProgram.Value();
  if (mParameterValues.Count() > 0 || mParameterChunkType.EnumValue() == kParameterBag) {
    AttachPluginReactions(false);
    std::vector<TAudioPluginProgramState> programs;
    if (mParameterChunkType.EnumValue() == kParameterBag) {
      TAudioPluginParameterBagReading reading = DecodeAudioPluginParameterBag(PluginChunkBytes(*mpParameterChunk));
      if (reading.mTruncated) {
        WriteLogEntry(TString(u"Audio Plugins"),
                      FormatWithString(TString(u"The saved programs of '%s' end early: the rest was dropped."),
                                       mPluginDisplayName.Value()));
      }
      programs = std::move(reading.mPrograms);
    } else {
      programs = LegacyPrograms();
    }
    const auto applyValues = [&](const TAudioPluginProgramState& program) {
      // Both ends bound the loop: 12 saved values for a plug-in with 10 parameters set 0 to 9, and
      // with 8 saved values parameters 8 and 9 are not written.
      for (int j = 0; j < static_cast<int>(program.mValues.size()) && j < parameterCount; ++j) {
        plugin.ApplyParameterValue(j, program.mValues[static_cast<std::size_t>(j)]);
      }
    };
    // A lone record belongs to the active program, not to program 0: with 8 programs and 3 active,
    // program 3 is selected and takes the values.
    if (programs.size() == 1 && programCount > 1) {
      if (active < programCount) {
        plugin.SelectProgram(active, true);
      }
      applyValues(programs.front());
    } else {
      for (int k = 0; k < static_cast<int>(programs.size()); ++k) {
        if (k < programCount) {
          plugin.SelectProgram(k, true);
          if (!programs[static_cast<std::size_t>(k)].mName.IsEmpty()) {
            plugin.RenameCurrentProgram(programs[static_cast<std::size_t>(k)].mName);
          }
        }
        // Records beyond the plug-in's programs are skipped. Without any programs the values are
        // written directly, matching the single record StorePluginState makes for such a plug-in.
        if (k < programCount || programCount == 0) {
          applyValues(programs[static_cast<std::size_t>(k)]);
        }
      }
      // The loop leaves the last restored program selected, so the saved choice is made again, if
      // the plug-in still has that program.
      if (active < programCount) {
        plugin.SelectProgram(active, true);
      }
    }
    AttachPluginReactions(true);
    // Plug-in parameter i belongs to device parameter i + 1, as index 0 is not the plug-in's. With
    // 5 plug-in and 4 device parameters, min(5, 3) copies three values into 1 to 3.
    const int mirrored = std::min(parameterCount, ParameterCount() - 1);
    for (int i = 0; i < mirrored; ++i) {
      ParameterAt(i + 1)->AudioValue().SetValueSilently(plugin.ParameterValue(i));
    }
  } else if (plugin.UsesChunks()) {
    // The program is chosen before the chunk is set, so that the selection cannot replace what the
    // chunk restores. An empty chunk leaves the plug-in's state alone.
    if (active < programCount) {
      plugin.SelectProgram(active, true);
    }
    if (mpParameterChunk->Size() > 0) {
      plugin.SetStateChunk(PluginChunkBytes(*mpParameterChunk));
    }
  } else {
    WriteLogEntry(TString(u"AudioPlugins"),
                  FormatWithString(TString(u"Failed to load settings for '%s' (Chunk data not supported)!! "),
                                   plugin.PluginName()));
    if (active < programCount) {
      plugin.SelectProgram(active, true);
    }
    const int mirrored = std::min(parameterCount, ParameterCount() - 1);
    for (int i = 0; i < mirrored; ++i) {
      TFilterDeviceParameter* parameter = ParameterAt(i + 1);
      // Here the values go from the device to the plug-in, normalized on the way, the opposite
      // direction to the mirroring after a program restore.
      plugin.ApplyParameterValue(i, parameter->ValueToNormalized(parameter->AudioValue().Value()));
    }
  }
  plugin.EndSetProgram();
}
