// The plug-in generator's members that read instruments: the walks along the song's instruments
// that its aliases name (to the plug-in and the suspended flag they end at, and the release of the
// aliases of this one), the names it gives the instrument holding it (generated from its plug-in,
// renumbered with its aliases, taken from the first sample on release) with the type prefixes of
// hosted plug-ins' names they are made of, the owner it tells its plug-in, and its watch of the
// instrument's name from attach to detach. They are defined here, above the instrument, so that
// the generator's own source does not include the instrument that holds it.

#include "model/instrument/AudioPluginTypePrefixes.h"

#include "base/text/NumberFormatting.h"
#include "base/text/TextOrdering.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/SongContext.h"

#include <array>

namespace {

// The plug-in type names in type order; the name prefixes are built from them.
constexpr std::array<const char16_t*, 5> kPluginTypeNames = {u"AU", u"VST", u"VST3", u"LADSPA", u"DSSI"};

TString PluginTypeName(int type) {
  return type >= 0 && type < static_cast<int>(kPluginTypeNames.size()) ? TString(kPluginTypeNames[type]) : TString();
}

// The text after the last ':' of a display name (when it is not the last character), tabs as
// two spaces, trimmed.
TString PluginBaseName(const TString& displayName) {
  TString name = displayName;
  const int colon = name.FindChar(u':', name.Length() - 1, true);
  if (colon >= 0 && colon != name.Length() - 1) {
    name = name.SubString(colon + 1);
    name.ReplaceAll(TString(u"\t"), TString(u"  "));
    name.Trim();
  }
  return name;
}

// The type name followed by ": ", " alias: " or " FX alias: ".
TString NamePrefix(int type, const char16_t* kind) { return PluginTypeName(type) + TString(kind); }

bool LooksLikeGeneratedName(const TString& name, const TString& baseName) {
  for (int type = 0; type < static_cast<int>(kPluginTypeNames.size()); ++type) {
    const TString plain = NamePrefix(type, u": ");
    if (name == plain + TString(u" ") + baseName) {
      return true;
    }
    for (const char16_t* kind : {u": ", u" alias: ", u" FX alias: "}) {
      TString prefix = NamePrefix(type, kind);
      if (WildcardMatch(name, prefix + TString(u"*(*)*"), true)) {
        return true;
      }
      prefix.ReplaceAll(TString(u": "), TString(u"_"));
      if (WildcardMatch(name, prefix + TString(u"*(*)*"), true)) {
        return true;
      }
    }
  }
  return false;
}

// Whether the name holds one of the five alias prefixes (ignoring case): "AU alias" ... or
// "AU FX alias" ....
bool HasAliasPrefix(const TString& name, const char16_t* kind) {
  for (int type = 0; type < static_cast<int>(kPluginTypeNames.size()); ++type) {
    if (name.FindNoCase(NamePrefix(type, kind)) >= 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- type prefixes

TString AudioPluginTypePrefix(int type) {
  const TString name = PluginTypeName(type);
  return name.IsEmpty() ? name : name + TString(u": ");
}

TString StripAudioPluginTypePrefix(const TString& name) {
  TString stripped = name;
  stripped.TrimLeft();
  for (int type = 0; type < static_cast<int>(kPluginTypeNames.size()); ++type) {
    for (const char16_t* kind : {u": ", u" alias: ", u" FX alias: "}) {
      TString prefix = NamePrefix(type, kind);
      TString underscored = prefix;
      underscored.ReplaceAll(TString(u":"), TString(u"_"));
      for (const TString& form : {prefix, underscored}) {
        if (stripped.StartsWithNoCase(form)) {
          stripped = stripped.SubString(form.Length());
          stripped.TrimLeft();
          return stripped;
        }
      }
    }
  }
  return stripped;
}


// ---- the aliases' walks

const TInstrumentPluginGenerator* TInstrumentPluginGenerator::AliasWalkEnd() const {
  const TInstrumentPluginGenerator* current = this;
  if (current->mAliasInstrumentIndex.Value() == -1) {
    return current;
  }
  const TSongContext* song = Song();
  if (!song) {
    return nullptr;
  }
  const int count = song->InstrumentCount();
  // A chain of aliases visits every instrument at most once; one that takes more steps has
  // returned to a generator it visited.
  for (int steps = 0; current->mAliasInstrumentIndex.Value() != -1; ++steps) {
    const int index = current->mAliasInstrumentIndex.Value();
    if (steps >= count || index < 0 || index >= count) {
      return nullptr;
    }
    const TInstrumentPluginGenerator* next = &song->InstrumentAt(index)->PluginGenerator();
    if (next == current || next == this) {
      return nullptr;
    }
    current = next;
  }
  return current;
}

TObservableBaseType<bool>& TInstrumentPluginGenerator::GetEffectiveSuspendedFlag() {
  TInstrumentPluginGenerator* current = this;
  const TSongContext* song = Song();
  if (!song) {
    return mSuspended;
  }
  const int count = song->InstrumentCount();
  for (int steps = 0; steps < count; ++steps) {
    const int index = current->mAliasInstrumentIndex.Value();
    if (index < 0 || index >= count) {
      break;
    }
    TInstrumentPluginGenerator* next = &song->InstrumentAt(index)->PluginGenerator();
    if (next == current) {
      break;
    }
    current = next;
  }
  return current->mSuspended;
}

void TInstrumentPluginGenerator::ReleaseAliasesOfThis() {
  if (const TSongContext* song = Song(); song && mInstrumentIndex >= 0) {
    for (int i = 0; i < song->InstrumentCount(); ++i) {
      TInstrumentPluginGenerator& other = song->InstrumentAt(i)->PluginGenerator();
      if (&other != this && other.mAliasInstrumentIndex.Value() == mInstrumentIndex) {
        other.ReleaseInstrumentAlias();
      }
    }
  }
}

// ---- the instrument's name

TKorvaneInstrument* TInstrumentPluginGenerator::Instrument() const {
  return dynamic_cast<TKorvaneInstrument*>(GetParentNode());
}

void TInstrumentPluginGenerator::ApplyReleaseNameRule() {
  TKorvaneInstrument* instrument = Instrument();
  if (!instrument || instrument->MidiGenerator().HasOutputDevice()) {
    return;
  }
  const TInstrumentSampleGenerator& samples = instrument->SampleGenerator();
  if (samples.HasSampleData() && samples.Samples().Count() > 0) {
    SetInstrumentName(samples.Samples().At(0)->mName.Value());
  } else {
    SetInstrumentName(TString());
  }
}

void TInstrumentPluginGenerator::SetInstrumentName(const TString& name) {
  TKorvaneInstrument* instrument = Instrument();
  if (instrument && !(instrument->mName.Value() == name)) {
    instrument->mName = name;
  }
}

// ---- names

void TInstrumentPluginGenerator::UpdateInstrumentName() {
  TKorvaneInstrument* instrument = Instrument();
  if (!instrument) {
    return;
  }
  TAudioPluginDevice* device = GetEffectivePluginDevice();
  const TString baseName = device ? PluginBaseName(device->GetDisplayName()) : TString();
  if (!LooksLikeGeneratedName(instrument->mName.Value(), baseName) || !device || !device->PluginInstance()) {
    return;
  }
  const TAudioPlugin& plugin = *device->PluginInstance();
  const int type = plugin.PluginType();
  TString name;
  if (HasInstrumentAlias()) {
    name = NamePrefix(type, u" alias: ") + baseName + TString(u" (Instr. ") +
           IntToString(mAliasInstrumentIndex.Value(), TString(u"%02X")) + TString(u")");
  } else if (HasFxAlias()) {
    const TInstrumentPluginFxAlias alias = mAliasFxIndices.Value();
    name = NamePrefix(type, u" FX alias: ") + baseName + TString(u" (Track:") +
           IntToString(alias.mTrackIndex, TString(u"%02d")) + TString(u" Device:") +
           IntToString(alias.mDeviceIndex, TString(u"%02d")) + TString(u")");
  } else {
    name = NamePrefix(type, u": ") + baseName;
    if (plugin.ProgramCount() > 0) {
      if (const TString program = plugin.CurrentProgramName(); !program.IsEmpty()) {
        name += TString(u" (") + program + TString(u")");
      }
    }
  }
  SetInstrumentName(name);
}

void TInstrumentPluginGenerator::RenumberInstrumentAliasName() {
  TKorvaneInstrument* instrument = Instrument();
  if (!instrument || !HasAliasPrefix(instrument->mName.Value(), u" alias")) {
    return;
  }
  TString name = instrument->mName.Value();
  const TString opening(u"(Instr. ");
  const int start = name.Find(opening);
  const int end = start >= 0 ? name.Find(TString(u")"), start) : -1;
  if (end < 0) {
    return;
  }
  int32_t number = 0;
  if (!StringToInt(number, name.SubString(start + opening.Length(), end), TString(u"%X"))) {
    return;
  }
  const TString bracket = name.SubString(start, end + 1);
  name.ReplaceAll(bracket, opening + IntToString(mAliasInstrumentIndex.Value(), TString(u"%02X")) + TString(u")"));
  SetInstrumentName(name);
}

void TInstrumentPluginGenerator::RenumberFxAliasName() {
  TKorvaneInstrument* instrument = Instrument();
  if (!instrument || !HasAliasPrefix(instrument->mName.Value(), u" FX alias")) {
    return;
  }
  TString name = instrument->mName.Value();
  const int start = name.Find(TString(u"(Track"));
  const int end = start >= 0 ? name.Find(TString(u")"), start) : -1;
  if (end < 0) {
    return;
  }
  const TInstrumentPluginFxAlias alias = mAliasFxIndices.Value();
  const TString bracket = name.SubString(start, end + 1);
  name.ReplaceAll(bracket, TString(u"(Track:") + IntToString(alias.mTrackIndex, TString(u"%02d")) +
                               TString(u" Device:") + IntToString(alias.mDeviceIndex, TString(u"%02d")) +
                               TString(u")"));
  SetInstrumentName(name);
}

// ---- owner and watch

void TInstrumentPluginGenerator::UpdateOwnerInfo() {
  if (mInstrumentIndex < 0 || HasInstrumentAlias() || HasFxAlias()) {
    return;
  }
  TAudioPluginDevice* device = GetEffectivePluginDevice();
  if (!device) {
    return;
  }
  TAudioPluginChannelInfo owner;
  owner.mTrackIndex = -1;
  owner.mInstrumentIndex = mInstrumentIndex;
  if (const TKorvaneInstrument* instrument = Instrument()) {
    owner.mName = instrument->mName.Value();
  }
  owner.mHasColor = false;
  device->SetChannelInfo(owner);
}

void TInstrumentPluginGenerator::OnAttached() {
  TDocumentNode::OnAttached();
  TKorvaneInstrument* instrument = Instrument();
  TKorvaneInstrument* observed = mObservedInstrument.Get();
  if (instrument == observed) {
    return;
  }
  if (observed) {
    observed->mName.RemoveDidChangeNotifier<&TInstrumentPluginGenerator::UpdateOwnerInfo>(this);
  }
  mObservedInstrument = TWeakPtr<TKorvaneInstrument>(instrument);
  if (instrument) {
    instrument->mName.AddDidChangeNotifier<&TInstrumentPluginGenerator::UpdateOwnerInfo>(this);
  }
}

void TInstrumentPluginGenerator::OnWillDetach() {
  StopWatchingInstrumentName();
  TDocumentNode::OnWillDetach();
}

void TInstrumentPluginGenerator::StopWatchingInstrumentName() {
  if (TKorvaneInstrument* observed = mObservedInstrument.Get()) {
    observed->mName.RemoveDidChangeNotifier<&TInstrumentPluginGenerator::UpdateOwnerInfo>(this);
  }
  mObservedInstrument = TWeakPtr<TKorvaneInstrument>();
}
