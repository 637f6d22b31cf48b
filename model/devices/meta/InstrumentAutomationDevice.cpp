/*
 * Keeps 35 pairs of parameter number and value pointed at the plug-in of a linked instrument, and
 * names the link for the user. Control runs down a chain: a changed index or a new root makes
 * UpdateLinkedInstrument resolve the instrument and move the notifiers, UpdateLinkedPlugin then
 * finds the plug-in that instrument plays, and UpdateLinkName rebuilds the text. The followed
 * instrument and plug-in are weak pointers, and each update compares with them first, so notifiers
 * move only when the target really changes. Slot learning hangs on events of the followed plug-in
 * and ends when that plug-in is replaced.
 */
#include "model/devices/meta/InstrumentAutomationDevice.h"

#include "base/text/NumberFormatting.h"
#include "document/NamingRules.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/AudioPluginEditor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/meta/LinkedSongInstrument.h"
#include "model/instrument/AudioPluginTypePrefixes.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/KorvaneInstrument.h"

namespace {

// The old chunks hold 14 slots, fewer than kSlotCount; reading one leaves slots 14 to 34 as they
// were.
constexpr int kAutomationLegacySlots = 14;
constexpr int kAutomationExtrasHeaderBytes = 29;

// Gives the indexed member name, such as "mParameterNumbers[3]" for slot 3, from which the saved
// element name is derived.
TString AutomationSlotMember(const char16_t* family, int slot) {
  return TString(family) + TString(u"[") + IntToString(slot) + TString(u"]");
}

}  // namespace

TString TInstrumentAutomationDevice::DisplayName() { return TString(u"*Instr. Automation"); }

TInstrumentAutomationDevice::TInstrumentAutomationDevice()
    : TInstrumentLinkedDevice(DisplayName(), DisplayName(), TString(), -1) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    TPtr<TFilterDeviceParameter>& value = mParameterValues[static_cast<std::size_t>(slot)];
    value = MakeDeviceParameter(TString(u"Param ") + IntToString(slot), 0.0f, 1.0f, 0.0f,
                                TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                TFilterDeviceParameter::kDeviceOnly);
    // Slot values take effect at once, as in the macro device.
    value->SetAppliedImmediately(1);
    mParameterNumbers[static_cast<std::size_t>(slot)].SetValue(0);
  }
  // All numbers are registered before the first value, in a loop of their own, because
  // registration order is the order of the saved members. Merging the two loops would interleave
  // numbers and values in the document.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    AddObservableMember(mParameterNumbers[static_cast<std::size_t>(slot)],
                        MemberNameToElementName(AutomationSlotMember(u"mParameterNumbers", slot)),
                        kXmlReadWrite | kUndoable);
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    AddParameterMember(mParameterValues[static_cast<std::size_t>(slot)].Get(),
                       AutomationSlotMember(u"mpParameterValues", slot));
  }
  RegisterLinkedInstrument();
  AddObservableMember(mVisiblePages, MemberNameToElementName(TString(u"mVisiblePages")), kXmlReadWrite | kUndoable);
  InitTypeName();
  // Index 0 is the fallback that stays when LinkSelectedInstrument finds no song.
  mLinkedInstrument.SetValue(0);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    mParameterNumbers[static_cast<std::size_t>(slot)].SetValue(slot);
    // The watch starts only after the slot has its default number, so setting that default does
    // not pass through it.
    WatchForPresetChange(mParameterNumbers[static_cast<std::size_t>(slot)]);
  }
  LinkSelectedInstrument();
  // The notifier is added after the initial link is set, hence the explicit first update below.
  // UpdateLinkedInstrument returns early when nothing resolves, so UpdateLinkName is also called
  // directly to give an unlinked device its "*AM>None".
  mLinkedInstrument.AddDidChangeNotifier<&TInstrumentAutomationDevice::UpdateLinkedInstrument>(this);
  UpdateLinkedInstrument();
  UpdateLinkName();
}

// The observer base takes the notifiers off whatever is still followed; the followed objects
// may be dying themselves (a song that goes takes its devices with it).
TInstrumentAutomationDevice::~TInstrumentAutomationDevice() = default;

// ---- the link

TKorvaneInstrument* TInstrumentAutomationDevice::LinkedInstrument() const {
  return ResolveLinkedSongInstrument(*this, mLinkedInstrument.Value());
}

// Adds or removes this device's notifiers on one instrument; null is ignored, so callers can pass
// an old or new target unchecked. A name change only rebuilds the text, while the generator events
// look up the plug-in again.
void TInstrumentAutomationDevice::FollowInstrument(TKorvaneInstrument* instrument, bool follow) {
  if (!instrument) {
    return;
  }
  TInstrumentPluginGenerator& generator = instrument->PluginGenerator();
  // Each of these can change the result of GetEffectivePluginDevice: a plug-in assigned or
  // removed, or an alias pointed at another instrument or effect.
  TObservable* const generatorEvents[] = {&generator.AssignedObservable(), &generator.RemovedObservable(),
                                          &generator.mAliasInstrumentIndex, &generator.mAliasFxIndices};
  if (follow) {
    instrument->mName.AddDidChangeNotifier<&TInstrumentAutomationDevice::UpdateLinkName>(this);
    for (TObservable* event : generatorEvents) {
      event->AddDidChangeNotifier<&TInstrumentAutomationDevice::UpdateLinkedPlugin>(this);
    }
    return;
  }
  // Removal asks first whether the notifier is attached, so unfollowing does not depend on a
  // complete earlier follow.
  if (instrument->mName.HasDidChangeNotifier<&TInstrumentAutomationDevice::UpdateLinkName>(this)) {
    instrument->mName.RemoveDidChangeNotifier<&TInstrumentAutomationDevice::UpdateLinkName>(this);
  }
  for (TObservable* event : generatorEvents) {
    if (event->HasDidChangeNotifier<&TInstrumentAutomationDevice::UpdateLinkedPlugin>(this)) {
      event->RemoveDidChangeNotifier<&TInstrumentAutomationDevice::UpdateLinkedPlugin>(this);
    }
  }
}

// The plug-in counterpart of FollowInstrument: gestures feed the learning slot, and the editor's
// open state ends learning. A plug-in without an editor is followed for its gestures alone.
void TInstrumentAutomationDevice::FollowPlugin(TAudioPlugin* plugin, bool follow) {
  if (!plugin) {
    return;
  }
  TAudioPluginEditor* editor = plugin->Editor();
  if (follow) {
    plugin->GestureObservable().AddNotifier(this, &TInstrumentAutomationDevice::OnPluginGesture);
    if (editor) {
      editor->OpenStateObservable().AddNotifier(this, &TInstrumentAutomationDevice::OnEditorOpenStateChanged);
    }
    return;
  }
  if (plugin->GestureObservable().HasNotifier(TObservable::Bind(this, &TInstrumentAutomationDevice::OnPluginGesture))) {
    plugin->GestureObservable().RemoveNotifier(this, &TInstrumentAutomationDevice::OnPluginGesture);
  }
  if (editor && editor->OpenStateObservable().HasNotifier(
                    TObservable::Bind(this, &TInstrumentAutomationDevice::OnEditorOpenStateChanged))) {
    editor->OpenStateObservable().RemoveNotifier(this, &TInstrumentAutomationDevice::OnEditorOpenStateChanged);
  }
}

void TInstrumentAutomationDevice::UpdateLinkedInstrument() {
  TKorvaneInstrument* resolved = LinkedInstrument();
  if (resolved == mpLinkedInstrument.Get()) {
    return;
  }
  // The old instrument is released before the weak pointer is overwritten, since that pointer is
  // the only record of where the notifiers sit. UpdateLinkedPlugin reads the new pointer, so it
  // has to come after the assignment.
  FollowInstrument(mpLinkedInstrument.Get(), false);
  mpLinkedInstrument = resolved;
  FollowInstrument(resolved, true);
  UpdateLinkedPlugin();
  // Another instrument may play the same plug-in (an alias): its name shows all the same.
  UpdateLinkName();
}

// Finds the plug-in through the followed instrument, not through the index, so it relies on
// UpdateLinkedInstrument having stored the current one. No instrument, no effective device or no
// plug-in instance all give null, which unfollows the old plug-in.
void TInstrumentAutomationDevice::UpdateLinkedPlugin() {
  TAudioPlugin* plugin = nullptr;
  if (const TKorvaneInstrument* instrument = mpLinkedInstrument.Get()) {
    if (const TAudioPluginDevice* device = instrument->PluginGenerator().GetEffectivePluginDevice()) {
      plugin = device->PluginInstance();
    }
  }
  if (plugin == mpLinkedPlugin.Get()) {
    return;
  }
  FollowPlugin(mpLinkedPlugin.Get(), false);
  mpLinkedPlugin = plugin;
  FollowPlugin(plugin, true);
  // A learning slot waits for a gesture of the previous plug-in; a number taken from the new one
  // would be bound by accident.
  mLearningSlot = -1;
  UpdateLinkName();
}

void TInstrumentAutomationDevice::UpdateLinkName() {
  const TKorvaneInstrument* instrument = mpLinkedInstrument.Get();
  // An instrument that plays no plug-in also counts as no target here.
  if (!instrument || !mpLinkedPlugin.Get()) {
    SetLinkTargetName(TString(u"*AM>None"));
    return;
  }
  TString name = StripAudioPluginTypePrefix(instrument->mName.Value());
  if (name.IsEmpty()) {
    // An instrument without a name is shown by its index padded to two digits: index 3 gives
    // "*AM>Instr. 03".
    name = TString(u"Instr. ") + IntToString(mLinkedInstrument.Value(), TString(u"%.2d"));
  }
  SetLinkTargetName(TString(u"*AM>") + name);
}

void TInstrumentAutomationDevice::UpdateParameterNames() {
  const TAudioPluginDevice* device = nullptr;
  if (const TKorvaneInstrument* instrument = LinkedInstrument()) {
    device = instrument->PluginGenerator().GetEffectivePluginDevice();
    // A device whose plug-in is not instantiated is treated as none, so every slot then reads "No
    // Parameter".
    if (device && !device->HasPluginInstance()) {
      device = nullptr;
    }
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const int number = mParameterNumbers[static_cast<std::size_t>(slot)].Value();
    TString name(u"No Parameter");
    // Plug-in parameter n sits at index n + 1 of the device's own list, so the bound is checked on
    // the shifted index. With a ParameterCount of 5, numbers 0 to 3 get names from indices 1 to 4,
    // and number 4 gets "No Parameter".
    if (device && number >= 0 && number + 1 < device->ParameterCount()) {
      name = device->ParameterAt(number + 1)->DisplayName().Value();
    }
    mParameterValues[static_cast<std::size_t>(slot)]->DisplayName().SetValue(name);
  }
}

// Assigns the touched parameter to the learning slot. The slot keeps learning afterwards, so
// touching a second control replaces the first choice.
void TInstrumentAutomationDevice::OnPluginGesture(TObservable* sender, int code) {
  if (code != TObservable::kDidChange || mLearningSlot < 0 || mLearningSlot >= kSlotCount) {
    return;
  }
  const auto* gesture = dynamic_cast<const TAudioPluginParameterGestureObservable*>(sender);
  // Only the start of a gesture counts; other kinds, and senders that are no gesture observable,
  // are ignored.
  if (gesture && gesture->mKind == TAudioPluginParameterGestureObservable::kBegin) {
    mParameterNumbers[static_cast<std::size_t>(mLearningSlot)].SetValue(gesture->mIndex);
  }
}

void TInstrumentAutomationDevice::OnEditorOpenStateChanged(TObservable*, int code) {
  if (code != TObservable::kDidChange || mLearningSlot == -1) {
    return;
  }
  const TAudioPlugin* plugin = mpLinkedPlugin.Get();
  const TAudioPluginEditor* editor = plugin ? plugin->Editor() : nullptr;
  // The event reports opening as well as closing, so the state is read back from the editor.
  // Learning stops only if the plug-in is there and its editor is missing or closed.
  if (plugin && (!editor || !editor->IsOpen())) {
    mLearningSlot = -1;
  }
}

// ---- document and device hooks

void TInstrumentAutomationDevice::OnAttachedToRoot(TDocumentRoot* root) {
  TInstrumentLinkedDevice::OnAttachedToRoot(root);
  // The outermost chain decides which instrument is meant, and attaching can change that without
  // any change of the index.
  UpdateLinkedInstrument();
}

void TInstrumentAutomationDevice::OnAfterLoading(bool succeeded) {
  TInstrumentLinkedDevice::OnAfterLoading(succeeded);
  UpdateLinkedInstrument();
}

void TInstrumentAutomationDevice::ResetPropertiesToDefaults() {
  // Reset goes to index 0, whereas a new device links the selected instrument if there is a song.
  mLinkedInstrument.SetValue(0);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    mParameterNumbers[static_cast<std::size_t>(slot)].SetValue(slot);
  }
}

void TInstrumentAutomationDevice::PrepareForPresetData(int mode) {
  TInstrumentLinkedDevice::PrepareForPresetData(mode);
  if (mode != kStripForPresetFile) {
    return;
  }
  // The base has already taken out the link. The values go too, while the parameter numbers and
  // visible pages stay in the preset. The membership test lets a repeated call pass over values
  // already removed.
  for (const TPtr<TFilterDeviceParameter>& value : mParameterValues) {
    if (FindNodeMember(value.Get())) {
      RemoveNodeMember(value.Get());
    }
  }
}

// ---- old chunks

void TInstrumentAutomationDevice::ReadLegacyChunk(TFile& file) {
  // The active byte is read only behind the tag; without it the active state is left alone.
  if (ReadChunkName(TString(u"VstiAutomationDevice_00"), file)) {
    SetActiveAudioValue(ReadLegacyChunkByte(file) != 0);
  }
  mLinkedInstrument.SetValue(ReadLegacyChunkInt32(file));
  for (int slot = 0; slot < kAutomationLegacySlots; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    mParameterNumbers[at].SetValue(ReadLegacyChunkInt32(file));
    // Old values run from 0 to 127 and are scaled to 0 to 1: 127 becomes 1.0 and 64 about 0.504.
    mParameterValues[at]->AudioValue().SetValue(ReadLegacyChunkFloat(file) * (1.0f / 127.0f));
  }
}

void TInstrumentAutomationDevice::ReadLegacyExtrasChunk(TFile& file) {
  uint8_t header[kAutomationExtrasHeaderBytes];
  // The header is read only to move the file position past it; its bytes are not used.
  file.ReadExactly(header, sizeof header);
  mVisiblePages.SetValue(ReadLegacyChunkInt32(file));
  mLinkedInstrument.SetValue(ReadLegacyChunkInt32(file));
  for (int slot = 0; slot < kAutomationLegacySlots; ++slot) {
    mParameterNumbers[static_cast<std::size_t>(slot)].SetValue(ReadLegacyChunkInt32(file));
  }
}
