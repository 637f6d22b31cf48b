// TAudioPluginDevice: the preset layer of a hosted plug-in. Three states decide every preset
// operation: without an instance there are no presets; with an instance that cannot be reached
// the ordinary device presets of the effect devices apply; with an available instance the
// plug-in's programs are the factory presets (no user presets) and the plug-in's own preset
// and bank files are imported and exported.

#include "base/desktop/FileDialogs.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "model/devices/AudioPluginBypassBracket.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/PresetLibraries.h"

namespace {

// Passed with the refusal message; the success messages below pass 0.
constexpr int kPresetErrorSeverity = 2;

TPresetInfo ProgramPreset(const TString& name) { return {GetFactoryContentLibraryName(), name, TString()}; }

// The plug-in's folder for its file dialogs; an empty one, or one that can be made, is used as
// it is, else the dialog starts in the system's default folder.
TDirectory PluginDialogFolder(const TAudioPlugin& plugin) {
  const TDirectory folder(plugin.PresetFolderToUse());
  if (folder.IsEmpty() || folder.Exists() || folder.Create(true)) {
    return folder;
  }
  return TDirectory();
}

}  // namespace

// Worked out anew at each call. Both states other than kNoInstance imply that mpPlugin is set,
// which lets callers use it without a further test once they have ruled that state out.
TAudioPluginDevice::TInstanceState TAudioPluginDevice::InstanceState() const {
  if (!mpPlugin) {
    return kNoInstance;
  }
  return mpPlugin->IsAvailable() ? kInstanceAvailable : kInstanceUnavailable;
}

// The state test comes first because it also protects the call on mpPlugin. A true result here or
// from TakesPluginBankFiles therefore means that the pointer can be used.
bool TAudioPluginDevice::TakesPluginPresetFiles() const {
  return InstanceState() == kInstanceAvailable && mpPlugin->CanLoadPresets();
}

bool TAudioPluginDevice::TakesPluginBankFiles() const {
  return InstanceState() == kInstanceAvailable && mpPlugin->CanLoadBanks();
}

// The preset pattern comes before the bank pattern. An empty result means the plug-in takes
// neither kind of file, and PresetFileExtensions then falls back to the effect device's own.
TStringDeque TAudioPluginDevice::PluginFilePatterns() const {
  TStringDeque patterns;
  if (TakesPluginPresetFiles()) {
    patterns.push_back(mpPlugin->PresetFileFilter());
  }
  if (TakesPluginBankFiles()) {
    patterns.push_back(mpPlugin->BankFileFilter());
  }
  return patterns;
}

// ---- the lists and the selection

const std::vector<TPresetInfo>& TAudioPluginDevice::FactoryPresets() {
  switch (InstanceState()) {
    case kNoInstance:
      return mNoPresets;
    case kInstanceUnavailable:
      return TEffectDevice::FactoryPresets();
    case kInstanceAvailable:
      break;
  }
  // The list is rebuilt only after something marked it dirty. Code that changes program names must
  // set the flag, or the old names stay visible. A rebuild refills the same vector, so references
  // to its entries do not survive it.
  if (mProgramListDirty) {
    mProgramListDirty = false;
    mProgramPresets.clear();
    const int count = mpPlugin->ProgramCount();
    // A plug-in without programs still gets one entry, and ApplyPresetAt(0) answers it by
    // resetting the device to its defaults.
    if (count <= 0) {
      mProgramPresets.push_back(ProgramPreset(GetInitPresetName()));
    }
    for (int i = 0; i < count; ++i) {
      mProgramPresets.push_back(ProgramPreset(mpPlugin->ProgramName(i)));
    }
    // Only a lone unnamed program gets the initial preset's name; among several, an unnamed one
    // stays empty.
    if (mProgramPresets.size() == 1 && mProgramPresets[0].name.IsEmpty()) {
      mProgramPresets[0].name = GetInitPresetName();
    }
  }
  return mProgramPresets;
}

const std::vector<TPresetInfo>& TAudioPluginDevice::UserPresets() {
  return InstanceState() == kInstanceUnavailable ? TEffectDevice::UserPresets() : mNoPresets;
}

// Without an instance this still returns the stored program index although there are no presets,
// so check it against the list before using it.
int TAudioPluginDevice::SelectedPresetIndex() {
  return InstanceState() == kInstanceUnavailable ? TEffectDevice::SelectedPresetIndex() : mActiveProgram.Value();
}

// Follows the same split as SelectedPresetIndex, so that observers hear about the kind of preset
// whose index they are given.
TObservableBang& TAudioPluginDevice::PresetChangedObservable() {
  return InstanceState() == kInstanceUnavailable ? TEffectDevice::PresetChangedObservable() : mProgramPresetChanged;
}

TPresetInfo TAudioPluginDevice::SelectedPresetInfo() {
  switch (InstanceState()) {
    case kNoInstance:
      return {};
    case kInstanceUnavailable:
      return TEffectDevice::SelectedPresetInfo();
    case kInstanceAvailable:
      break;
  }
  const int count = mpPlugin->ProgramCount();
  if (count <= 0) {
    return ProgramPreset(GetInitPresetName());
  }
  const TString name = mpPlugin->CurrentProgramName();
  // Uses the same naming rule as FactoryPresets, so the selected preset carries the name shown in
  // the list.
  return ProgramPreset(name.IsEmpty() && count == 1 ? GetInitPresetName() : name);
}

bool TAudioPluginDevice::ApplyPresetAt(int index) {
  switch (InstanceState()) {
    case kNoInstance:
      return false;
    case kInstanceUnavailable:
      return TEffectDevice::ApplyPresetAt(index);
    case kInstanceAvailable:
      break;
  }
  const int count = mpPlugin->ProgramCount();
  // With no programs, index 0 resets to defaults, while index 1 enters this branch and is refused
  // by the range test. With 16 programs, 0 to 15 are accepted and 16 is refused.
  if (count > 0 || index != 0) {
    if (index < 0 || index >= count) {
      return false;
    }
    mActiveProgram.SetValue(index);
  } else {
    ResetToDefaults();
  }
  ClearPresetModified();
  return true;
}

bool TAudioPluginDevice::RenamePreset(int index, const TString& newName) {
  switch (InstanceState()) {
    case kNoInstance:
      return false;
    case kInstanceUnavailable:
      return TEffectDevice::RenamePreset(index, newName);
    case kInstanceAvailable:
      break;
  }
  // The plug-in can rename only its current program, as the call takes no index, so any other
  // index is refused before the user sees a message.
  if (index != mActiveProgram.Value()) {
    return false;
  }
  if (!mpPlugin->CanRenamePrograms()) {
    ShowStatusMessage(ExpandProductPlaceholders(TString(u"Sorry, Factory Presets can not be renamed...")),
                      kPresetErrorSeverity);
    return false;
  }
  if (mpPlugin->ProgramCount() > 0) {
    mpPlugin->RenameCurrentProgram(newName);
    // Makes the next FactoryPresets call fetch the new name.
    mProgramListDirty = true;
  }
  return true;
}

// Refused in every state, the ordinary device presets included.
bool TAudioPluginDevice::DeletePreset(int /*index*/, bool /*askForConfirmation*/) { return false; }

// True only while the ordinary device presets apply. An available plug-in offers its programs
// instead, and without an instance there is nothing to offer.
bool TAudioPluginDevice::SupportsPresets() const { return InstanceState() == kInstanceUnavailable; }

// Goes back to the first program. Without an available instance or without programs, nothing is
// changed here.
void TAudioPluginDevice::ResetPropertiesToDefaults() {
  if (InstanceState() == kInstanceAvailable && mpPlugin->ProgramCount() > 0) {
    mActiveProgram.SetValueAlways(0);
  }
}

// ---- files

TString TAudioPluginDevice::PresetFileFilter() const {
  return TakesPluginPresetFiles() ? mpPlugin->PresetFileFilter() : TString(u"*.xml");
}

TStringDeque TAudioPluginDevice::PresetFileExtensions() const {
  const TStringDeque patterns = PluginFilePatterns();
  return patterns.empty() ? TEffectDevice::PresetFileExtensions() : patterns;
}

TDirectory TAudioPluginDevice::PresetImportFolder() const {
  // A plug-in that takes only bank files gets the effect device's folder here, whereas the dialogs
  // below ask the plug-in for its folder in that case too.
  return TakesPluginPresetFiles() ? TDirectory(mpPlugin->PresetFolderToUse()) : TEffectDevice::PresetImportFolder();
}

TDirectory TAudioPluginDevice::PresetSaveFolder() const {
  return TakesPluginPresetFiles() ? TDirectory(mpPlugin->PresetFolderToUse()) : TEffectDevice::PresetSaveFolder();
}

bool TAudioPluginDevice::LoadPreset(const TString& path) {
  if (!mpPlugin) {
    return false;
  }
  // Also true for an instance that cannot be reached, so the file is then loaded as an ordinary
  // device preset.
  if (!TakesPluginPresetFiles() && !TakesPluginBankFiles()) {
    return TEffectDevice::LoadPreset(path);
  }
  bool loaded = false;
  {
    // Lives until the end of this block, so the whole import runs inside the bypass and it ends
    // before the result is returned.
    const TPluginBypassBracket bypass(*this);
    // Remembered before the outcome is known, so a failed import changes the folder as well.
    mpPlugin->RememberPresetFolder(ExtractDirectory(path).Path());
    // The file name alone decides: a name that matches the bank pattern is loaded as a bank, and
    // any other goes to the preset loader.
    const bool bank = TakesPluginBankFiles() &&
                      MatchesFilePatterns(ExtractFileName(path), TStringDeque{mpPlugin->BankFileFilter()});
    loaded = bank ? mpPlugin->TryLoadBank(path) : mpPlugin->TryLoadPreset(path);
    if (loaded) {
      ShowStatusMessage(ExpandProductPlaceholders(TString(u"Successfully imported a Plugin Preset.")), 0);
      // An import can bring other program names, so the cached list is dropped.
      mProgramListDirty = true;
    }
  }
  return loaded;
}

// Chooses between bank and preset by file name as LoadPreset does, but without the bypass bracket
// and without marking the program list dirty.
bool TAudioPluginDevice::SavePreset(const TString& path) {
  if (!mpPlugin) {
    return false;
  }
  if (!TakesPluginPresetFiles() && !TakesPluginBankFiles()) {
    return TEffectDevice::SavePreset(path);
  }
  mpPlugin->RememberPresetFolder(ExtractDirectory(path).Path());
  const bool bank =
      TakesPluginBankFiles() && MatchesFilePatterns(ExtractFileName(path), TStringDeque{mpPlugin->BankFileFilter()});
  const bool saved = bank ? mpPlugin->TrySaveBank(path) : mpPlugin->TrySavePreset(path);
  if (saved) {
    ShowStatusMessage(ExpandProductPlaceholders(TString(u"Successfully exported a Plugin Preset.")), 0);
  }
  return saved;
}

bool TAudioPluginDevice::ShowImportPresetDialog() {
  if (!mpPlugin) {
    return false;
  }
  if (!TakesPluginPresetFiles() && !TakesPluginBankFiles()) {
    return TEffectDevice::ShowImportPresetDialog();
  }
  const TString path = ShowOpenFileDialog(PluginFilePatterns(), PluginDialogFolder(*mpPlugin), TString(),
                                          ExpandProductPlaceholders(TString(u"Load Preset")));
  // An empty path means that no file was chosen; it returns false without trying to load.
  return !path.IsEmpty() && LoadPreset(path);
}

bool TAudioPluginDevice::ShowSavePresetDialog() {
  if (!mpPlugin) {
    return false;
  }
  if (!TakesPluginPresetFiles() && !TakesPluginBankFiles()) {
    return TEffectDevice::ShowSavePresetDialog();
  }
  // The current program's name is offered as the file name. The extension the user settles on then
  // decides in SavePreset between a bank and a single preset.
  const TString path = ShowSaveFileDialog(PluginFilePatterns(), PluginDialogFolder(*mpPlugin),
                                          mpPlugin->CurrentProgramName(),
                                          ExpandProductPlaceholders(TString(u"Save Preset")));
  return !path.IsEmpty() && SavePreset(path);
}

// ---- copying settings

void TAudioPluginDevice::CopyFrom(TFilterDevice* source) {
  // The cast gives null for a null source as well as for another kind of device, and both end in
  // the exception below. That is why the message tests source before asking for its name.
  auto* other = dynamic_cast<TAudioPluginDevice*>(source);
  // Type and identifier must both agree, because stored state and program indexes mean something
  // only to the same plug-in.
  if (!other || other->mPluginType.Value() != mPluginType.Value() ||
      other->mPluginIdentifier.Value() != mPluginIdentifier.Value()) {
    throw TReadableException(FormatWithStrings2(
        ExpandProductPlaceholders(TString(u"Can not copy plugin device settings from a '%s' plugin to a '%s' plugin.")),
        source ? source->DeviceName() : TString(), DeviceName()));
  }
  // Has the source store its plug-in's state first, since the chunk copied below is the stored one
  // and not read from the running plug-in.
  other->StorePluginState();
  OnBeforeLoading();
  // Copying a device onto itself skips the fields, which are already equal, but still goes through
  // storing and loading.
  if (other != this) {
    mActiveProgram.SetValue(other->mActiveProgram.Value());
    mPluginDisplayName.SetValue(other->mPluginDisplayName.Value());
    mPluginShortDisplayName.SetValue(other->mPluginShortDisplayName.Value());
    mPluginEditorWindowPosition.SetValue(other->mPluginEditorWindowPosition.Value());
    mParameterChunkType.SetEnumValue(other->mParameterChunkType.EnumValue());
    const TDocumentByteBag& chunk = other->ParameterChunk();
    mpParameterChunk->SetData(chunk.Data(), chunk.Size());
  }
  // Closes what OnBeforeLoading opened. Fields added to the copy belong between the two calls.
  OnAfterLoading(true);
}
