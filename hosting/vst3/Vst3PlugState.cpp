// TVst3Plug: the state chunk documents keep and ".vstpreset" files, both one preset file of
// chunks "Comp", "Cont" and "Prog" (Vst3PresetFile.h), and the plug-in's preset folder.
// Everything read is checked before the plug-in is given any of it: a file of another class
// or bytes that are no preset file change nothing.

#include "hosting/vst3/Vst3Plug.h"
#include "hosting/vst3/Vst3PlugPendingCommands.h"

#include "base/core/LogEntry.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/system/ScopedCLocale.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "hosting/vst3/Vst3PresetFile.h"
#include "hosting/vst3/Vst3PresetMemoryStream.h"

#include <pluginterfaces/vst/ivstattributes.h>

#include <cstring>

using namespace Steinberg;

namespace {

// Answers of ChosenProgramData. The value selects which plug-in calls fill or read the "Prog"
// chunk, so storing and restoring both branch on it.
constexpr int kVst3StateNoProgramData = 0;
constexpr int kVst3StateUnitData = 1;
constexpr int kVst3StateProgramListData = 2;

// The text is a format string whose single %s takes the plug-in's display name.
void Vst3StateLog(const char16_t* text, const TString& displayName) {
  WriteLogEntry(TString(u"Vst3Plugs"), FormatWithString(TString(text), displayName));
}

// The numeric and character-type locales of the calling thread set to "C" for the scope.
struct TVst3StateCLocale {
  // Plug-in code that prints or parses numbers as text follows the thread's locale. Under a locale
  // with a decimal comma, 0.5 could be stored as "0,5" and fail to read back elsewhere.
  TScopedCLocale mNumeric{LC_NUMERIC, "C"};
  TScopedCLocale mCharacterTypes{LC_CTYPE, "C"};
};

// Tells the plug-in through the stream's attributes why its state is being moved: callers pass
// "Project" for document chunks and "Default" for preset files. An empty path leaves the file path
// attribute unset, so a document chunk carries none.
void Vst3StateSetAttributes(TVst3PresetMemoryStream* stream, const char16_t* stateType, const TString& path) {
  Vst::IAttributeList* attributes = stream->getAttributes();
  attributes->setString("StateType", reinterpret_cast<const Vst::TChar*>(stateType));
  if (!path.IsEmpty()) {
    attributes->setString("FilePathString", reinterpret_cast<const Vst::TChar*>(path.Chars()));
  }
}

// The stream's bytes from its start to its end.
std::vector<uint8_t> Vst3StateBytes(TVst3PresetMemoryStream* stream) {
  // The bytes are copied, so the result stays valid after the caller releases the stream. A stream
  // without data gives an empty vector.
  const auto* data = reinterpret_cast<const uint8_t*>(stream->getData());
  return data != nullptr ? std::vector<uint8_t>(data, data + stream->getSize()) : std::vector<uint8_t>();
}

// A class id text as the plug-in's 32 hexadecimal digits; false for any other text.
bool Vst3StateIsClassId(const TString& text) {
  // The length is checked first, which also keeps the index below within the text. A 36-character
  // id with dashes fails here; both upper and lower case digits pass.
  if (text.Length() != 32) {
    return false;
  }
  for (int i = 0; i < 32; ++i) {
    const char16_t c = text[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))) {
      return false;
    }
  }
  return true;
}

// One folder name made from a plug-in's text: no separators, no control characters, no
// leading dot (so neither "." nor ".." nor hidden names); "Unknown" when nothing is left.
TString Vst3StateSafeFolderName(const TString& text) {
  // Unwanted characters are dropped, not replaced: "Lead/Bass" becomes "LeadBass". Because
  // separators go, a vendor or plug-in name adds one folder level, not several.
  TString name;
  for (int i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') {
      continue;
    }
    name.AppendChar(c);
  }
  while (name.StartsWith(TString(u"."))) {
    name = name.SubString(1);
  }
  name.Trim();
  return name.IsEmpty() ? TString(u"Unknown") : name;
}

// A stream over the chunk's bytes after the first `skip`; null when the file has no such chunk
// or it is shorter.
TVst3PresetMemoryStream* Vst3ChunkStream(const TVst3PresetFile& file, const char* chunkId, size_t skip) {
  size_t size = 0;
  const uint8_t* data = file.ChunkData(chunkId, size);
  // A chunk of exactly `skip` bytes still counts as present and gives an empty stream. With a skip
  // of 4, a chunk of 3 bytes gives null and one of 104 bytes gives a stream of 100.
  if (data == nullptr || size < skip) {
    return nullptr;
  }
  // The caller owns the returned stream and has to release it. The cast is there because the
  // stream takes a non-const pointer, while the chunk belongs to the file object, which callers
  // keep alive until the stream is released.
  return new TVst3PresetMemoryStream(const_cast<uint8_t*>(data) + skip, static_cast<TSize>(size - skip));
}

}  // namespace

// The queries that choose the program data are guarded like the stores and restores they
// serve: a failing one keeps no program data.
std::optional<Vst::UnitInfo> TVst3Plug::FindProgramUnit() const {
  // Finds the unit that the program-change parameter belongs to, by comparing unit ids. Without
  // such a parameter or without the unit interface there is nothing to look up.
  if (!mProgramParameter.has_value() || mUnitInfo == nullptr) {
    return std::nullopt;
  }
  std::optional<Vst::UnitInfo> found;
  // GuardedCall is not const, hence the cast in this const method. The whole loop runs inside one
  // guarded call, and the first unit with a matching id ends it.
  const_cast<TVst3Plug*>(this)->GuardedCall(TCallKind::kPresetFile, [&] {
    const int32 count = mUnitInfo->getUnitCount();
    for (int32 index = 0; index < count && !found.has_value(); ++index) {
      Vst::UnitInfo unit{};
      if (mUnitInfo->getUnitInfo(index, unit) == kResultOk && unit.id == mProgramParameter->unitId) {
        found = unit;
      }
    }
    return kResultOk;
  });
  return found;
}

// Decides how program data is exchanged and fills `unit` for the caller. Unit data is preferred;
// the program list is asked when unit data is missing or not supported. `unit` may be filled even
// when the answer is that there is no program data, so callers go by the returned value.
int TVst3Plug::ChosenProgramData(Vst::UnitInfo& unit) const {
  const std::optional<Vst::UnitInfo> found = FindProgramUnit();
  if (!found.has_value()) {
    return kVst3StateNoProgramData;
  }
  unit = *found;
  auto* self = const_cast<TVst3Plug*>(this);
  if (mUnitData != nullptr &&
      self->GuardedCall(TCallKind::kPresetFile, [&] { return mUnitData->unitDataSupported(unit.id); }) == kResultTrue) {
    return kVst3StateUnitData;
  }
  // A unit may have no program list, and its placeholder id must not be passed on as if it named
  // one.
  if (mProgramListData != nullptr && unit.programListId != Vst::kNoProgramListId &&
      self->GuardedCall(TCallKind::kPresetFile, [&] {
        return mProgramListData->programDataSupported(unit.programListId);
      }) == kResultTrue) {
    return kVst3StateProgramListData;
  }
  return kVst3StateNoProgramData;
}

// Walks through the state parts for both GetStateChunk and SavePreset. The `store` callback runs
// the given call on a fresh stream and decides what a failure means: GetStateChunk logs it and
// goes on with the next chunk, SavePreset throws and so ends the walk.
template <class TStore>
void TVst3Plug::StoreStateChunks(const TStore& store, const TStateChunkFailures& failures) {
  if (mComponent != nullptr) {
    store(kVst3PresetComponentChunk, failures.mComponent,
          [&](IBStream* stream) { return mComponent->getState(stream); });
  }
  if (mController != nullptr) {
    store(kVst3PresetControllerChunk, failures.mController,
          [&](IBStream* stream) { return mController->getState(stream); });
  }
  Vst::UnitInfo unit{};
  const int programData = ChosenProgramData(unit);
  if (programData == kVst3StateUnitData) {
    store(kVst3PresetProgramChunk, failures.mUnitData, [&](IBStream* stream) {
      // The chunk starts with the 4-byte unit id and the plug-in's data follows it, so 100 bytes
      // of unit data make a chunk of 104. RestoreProgramChunk skips the same 4 bytes; the two have
      // to change together.
      int32 id = unit.id;
      stream->write(&id, sizeof(id), nullptr);
      return mUnitData->getUnitData(unit.id, stream);
    });
  } else if (programData == kVst3StateProgramListData) {
    const int32 program = CurrentProgram();
    store(kVst3PresetProgramChunk, failures.mProgramData, [&](IBStream* stream) {
      // Same layout as for unit data, with the program list id in front.
      int32 id = unit.programListId;
      stream->write(&id, sizeof(id), nullptr);
      return mProgramListData->getProgramData(unit.programListId, program, stream);
    });
  }
}

// Counterpart of the last part of StoreStateChunks. `restore` returns 1 for success, 0 when the
// plug-in refused the data and -1 when there is no usable chunk. Only 0 calls `fail`, so a file
// without program data is accepted.
template <class TRestore, class TFail>
void TVst3Plug::RestoreProgramChunk(const TRestore& restore, const TFail& fail, const char16_t* unitDataFailure,
                                    const char16_t* programDataFailure) {
  Vst::UnitInfo unit{};
  const int programData = ChosenProgramData(unit);
  if (programData == kVst3StateUnitData) {
    // The skipped id is not compared; the data goes to the unit the plug-in reports now.
    if (restore(kVst3PresetProgramChunk, 4, [&](IBStream* stream) { return mUnitData->setUnitData(unit.id, stream); }) ==
        0) {
      fail(unitDataFailure);
    }
  } else if (programData == kVst3StateProgramListData) {
    // Both callers restore component and controller first, so the current program is asked for
    // after those states were applied.
    const int32 program = CurrentProgram();
    if (restore(kVst3PresetProgramChunk, 4, [&](IBStream* stream) {
          return mProgramListData->setProgramData(unit.programListId, program, stream);
        }) == 0) {
      fail(programDataFailure);
    }
  }
}

// Builds the document chunk. Failures are logged and not reported to the caller: a part the
// plug-in could not deliver is left out, and the remaining parts are still returned.
std::vector<uint8_t> TVst3Plug::GetStateChunk() {
  if (!Vst3StateIsClassId(mClassIdentifier)) {
    Vst3StateLog(u"Ouch. FAILED to fetch component class id for plugin '%s'", mDisplayName);
  }
  // Drops the stream of an earlier call, which may still be held when that call's posted release
  // has not run yet.
  if (mPresetStream != nullptr) {
    mPresetStream->release();
  }
  mPresetStream = new TVst3PresetMemoryStream();
  Vst3StateSetAttributes(mPresetStream, u"Project", TString());
  TVst3PresetFileWriter writer(mClassIdentifier.ToStdString(TString::kEncodingUtf8));
  {
    const TVst3StateCLocale locale;
    const auto store = [&](const char* chunkId, const char16_t* failure, auto&& call) {
      auto* stream = new TVst3PresetMemoryStream();
      Vst3StateSetAttributes(stream, u"Project", TString());
      const tresult result = GuardedCall(TCallKind::kPresetFile, [&] { return call(stream); });
      // A chunk is added only after success, so bytes written before a failure do not end up in
      // the result.
      if (result == kResultOk) {
        const std::vector<uint8_t> bytes = Vst3StateBytes(stream);
        writer.AddChunk(chunkId, bytes.data(), bytes.size());
      } else {
        Vst3StateLog(failure, mDisplayName);
      }
      stream->release();
    };
    StoreStateChunks(store, {u"FAILED to fetch component state for plugin '%s'",
                             u"FAILED to fetch controller state for plugin '%s'",
                             u"FAILED to fetch unit data state for plugin '%s'",
                             u"FAILED to fetch preset data state for plugin '%s'"});
  }
  std::vector<uint8_t> bytes = writer.Finish();
  int32 written = 0;
  // The member stream holds a second copy of the finished bytes, which outlives this call.
  mPresetStream->write(bytes.data(), static_cast<int32>(bytes.size()), &written);
  TThreadManager* manager = TThreadManager::Instance();
  if (manager != nullptr && manager->CurrentRole() == kThreadRoleGui) {
    // On the GUI thread the stream is released later by a posted job. Two calls in a row post two
    // jobs: the second call releases the first stream itself, the first job releases the second
    // stream and sets the member to null, and the second job finds null and does nothing. On other
    // threads the stream stays until a later release.
    PostToGui([this] {
      if (mPresetStream != nullptr) {
        mPresetStream->release();
        mPresetStream = nullptr;
      }
    });
  }
  return bytes;
}

// Applies a document chunk. Unreadable bytes or another class id end the method before the plug-in
// is called; after that, a failing part is logged and the next one is still tried.
void TVst3Plug::SetStateChunk(const std::vector<uint8_t>& chunk) {
  if (!Vst3StateIsClassId(mClassIdentifier)) {
    Vst3StateLog(u"Ouch. FAILED to fetch component class id for plugin '%s'", mDisplayName);
  }
  TVst3PresetFile file;
  if (!file.Read(chunk.data(), chunk.size())) {
    Vst3StateLog(u"Ouch. FAILED to read preset file contents of plugin '%s'", mDisplayName);
    return;
  }
  if (TString(file.ClassId().c_str(), TString::kEncodingUtf8) != mClassIdentifier) {
    Vst3StateLog(u"Ouch. FAILED to read preset file: class id mismatch for plugin '%s'", mDisplayName);
    return;
  }
  // The plug-in reads each chunk from a stream over just that chunk's bytes.
  const auto restore = [&](const char* chunkId, size_t skip, auto&& call) -> int {
    TVst3PresetMemoryStream* stream = Vst3ChunkStream(file, chunkId, skip);
    if (stream == nullptr) {
      return -1;
    }
    Vst3StateSetAttributes(stream, u"Project", TString());
    const tresult result = GuardedCall(TCallKind::kPresetFile, [&] { return call(stream); });
    stream->release();
    return result == kResultOk ? 1 : 0;
  };
  {
    const TVst3StateCLocale locale;
    if (mComponent != nullptr &&
        restore(kVst3PresetComponentChunk, 0, [&](IBStream* stream) { return mComponent->setState(stream); }) == 0) {
      Vst3StateLog(u"FAILED to restore component state for plugin '%s'", mDisplayName);
    }
    // The controller gets the component's chunk too, so that it can show the processor's values,
    // and then its own state. This order matters, since its own state is meant to go on top. A new
    // stream is made per call, so reading starts at the first byte again.
    if (mController != nullptr && restore(kVst3PresetComponentChunk, 0, [&](IBStream* stream) {
                                    return mController->setComponentState(stream);
                                  }) == 0) {
      Vst3StateLog(u"FAILED to restore component state for plugin '%s' in editor (not critical)", mDisplayName);
    }
    if (mController != nullptr &&
        restore(kVst3PresetControllerChunk, 0, [&](IBStream* stream) { return mController->setState(stream); }) == 0) {
      Vst3StateLog(u"FAILED to restore controller state for plugin '%s'", mDisplayName);
    }
    RestoreProgramChunk(
        restore, [&](const char16_t* failure) { Vst3StateLog(failure, mDisplayName); },
        u"FAILED to restore unit data state for plugin '%s'", u"FAILED to restore preset data state for plugin '%s'");
  }
  // Runs after the locale scope has ended and also when parts failed, since the plug-in's
  // parameters may have changed by then.
  UpdateParameterInfos(false);
}

// Returns true or throws a TReadableException with a message for the user. Everything up to the
// class id comparison happens before the plug-in is given any data.
bool TVst3Plug::LoadPreset(const TString& path) {
  if (!Vst3StateIsClassId(mClassIdentifier)) {
    throw TReadableException(TString(u"Failed to fetch plugin id for the preset file header."));
  }
  TFile input(path);
  if (!input.Open(TFile::kModeRead)) {
    throw TReadableException(TString(u"Preset file does not or no longer exist, or can't be accessed."));
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(input.Size()));
    if (!bytes.empty()) {
      input.ReadExactly(bytes.data(), bytes.size());
    }
  } catch (const TReadableException&) {
    throw TReadableException(TString(u"Failed to read preset file contents."));
  }
  input.Close();
  TVst3PresetFile file;
  if (!file.Read(bytes.data(), bytes.size())) {
    throw TReadableException(TString(u"Can't read preset file: File is not a valid VST3 preset file."));
  }
  if (TString(file.ClassId().c_str(), TString::kEncodingUtf8) != mClassIdentifier) {
    throw TReadableException(
        TString(u"Failed to apply preset file: file was created by a different kind of plugin."));
  }
  // Same results as in SetStateChunk, but the stream also carries the preset's file name and path.
  const auto restore = [&](const char* chunkId, size_t skip, auto&& call) -> int {
    TVst3PresetMemoryStream* stream = Vst3ChunkStream(file, chunkId, skip);
    if (stream == nullptr) {
      return -1;
    }
    stream->SetFileName(path);
    Vst3StateSetAttributes(stream, u"Default", path);
    const tresult result = GuardedCall(TCallKind::kPresetFile, [&] { return call(stream); });
    stream->release();
    return result == kResultOk ? 1 : 0;
  };
  try {
    const TVst3StateCLocale locale;
    // The component state is mandatory here: comparing with 1 makes a missing chunk fail as well
    // as a refused one.
    if (mComponent == nullptr ||
        restore(kVst3PresetComponentChunk, 0, [&](IBStream* stream) { return mComponent->setState(stream); }) != 1) {
      throw TReadableException(TString(u"Failed to restore plugin component state"));
    }
    if (mController != nullptr) {
      // The result is ignored on purpose of the flow: loading continues even if the controller
      // does not take the component state. Below, a missing controller chunk is accepted and a
      // refused one throws.
      restore(kVst3PresetComponentChunk, 0, [&](IBStream* stream) { return mController->setComponentState(stream); });
      if (restore(kVst3PresetControllerChunk, 0, [&](IBStream* stream) { return mController->setState(stream); }) == 0) {
        throw TReadableException(TString(u"Failed to restore plugin controller state"));
      }
    }
    RestoreProgramChunk(
        restore, [](const char16_t* failure) { throw TReadableException(TString(failure)); },
        u"Failed to restore unit data state", u"Failed to restore preset data state");
  } catch (const TReadableException& exception) {
    // An earlier step may already have changed the plug-in when a later one throws, so the
    // parameters are refreshed on failure too.
    UpdateParameterInfos(false);
    TString message(u"Failed to apply preset file: ");
    message += exception.Message();
    throw TReadableException(message);
  }
  UpdateParameterInfos(false);
  return true;
}

// Collects the whole preset in memory before opening the file, so a plug-in that fails to deliver
// its state leaves the file at this path unopened.
bool TVst3Plug::SavePreset(const TString& path) {
  if (!Vst3StateIsClassId(mClassIdentifier)) {
    throw TReadableException(TString(u"Failed to fetch plugin id for the preset file header."));
  }
  TVst3PresetFileWriter writer(mClassIdentifier.ToStdString(TString::kEncodingUtf8));
  const auto store = [&](const char* chunkId, const char16_t* failure, auto&& call) {
    auto* stream = new TVst3PresetMemoryStream();
    stream->SetFileName(path);
    Vst3StateSetAttributes(stream, u"Default", path);
    const tresult result = GuardedCall(TCallKind::kPresetFile, [&] { return call(stream); });
    const std::vector<uint8_t> bytes = Vst3StateBytes(stream);
    // Copying the bytes and releasing the stream come before the check, because the throw would
    // otherwise leave the stream unreleased.
    stream->release();
    if (result != kResultOk) {
      throw TReadableException(TString(failure));
    }
    writer.AddChunk(chunkId, bytes.data(), bytes.size());
  };
  try {
    const TVst3StateCLocale locale;
    if (mComponent == nullptr) {
      throw TReadableException(TString(u"Failed to fetch component state from plugin."));
    }
    StoreStateChunks(store, {u"Failed to fetch component state from plugin.",
                             u"Failed to fetch controller state from plugin.", u"Failed to fetch unit data state",
                             u"Failed to fetch preset data state"});
  } catch (const TReadableException& exception) {
    TString message(u"Failed to create preset file: ");
    message += exception.Message();
    throw TReadableException(message);
  }
  const std::vector<uint8_t> bytes = writer.Finish();
  TFile output(path);
  if (!output.Open(TFile::kModeWrite)) {
    throw TReadableException(TString(u"Preset file can not be opened for writing."));
  }
  try {
    output.WriteExactly(bytes.data(), bytes.size());
  } catch (const TReadableException&) {
    throw TReadableException(TString(u"Failed to write preset file contents to disk."));
  }
  // Buffered data may reach the disk only on closing, so an error there counts as a failed write.
  if (output.Close() != 0) {
    throw TReadableException(TString(u"Failed to write preset file contents to disk."));
  }
  return true;
}

TString Vst3PresetFolderPath(const TString& documentsFolder, const TString& vendor, const TString& name) {
  TDirectory folder(documentsFolder);
  folder.Append(TString(u"VST3 Presets"));
  folder.Append(Vst3StateSafeFolderName(vendor));
  folder.Append(Vst3StateSafeFolderName(name));
  return folder.Path();
}

// Asking for the folder also creates it. The result is empty when there is no documents folder.
TString TVst3Plug::PresetFolder() const {
  const TDirectory documents = DocumentsDirectory();
  if (documents.IsEmpty()) {
    return TString();
  }
  const TDirectory folder(Vst3PresetFolderPath(documents.Path(), mVendor, mName));
  folder.Create(true);
  return folder.Path();
}
