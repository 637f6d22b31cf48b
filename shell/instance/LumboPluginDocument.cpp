// The plug-in document: the instance's song, its programs and parameters, and the state chunk.

#include "shell/instance/LumboPluginDocument.h"

#include "app/application/Application.h"
#include "base/desktop/StatusMessages.h"
#include "base/log/Log.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/HostCallGate.h"
#include "base/threads/ThreadManager.h"
#include "document/Maneuver.h"
#include "document/ScopedBoolOverride.h"
#include "document/UndoChain.h"
#include "formats/documents/InstrumentFiles.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/PatternPool.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/GlobalSongData.h"
#include "model/song/LumboSong.h"
#include "views/files/FileHandler.h"

#include <algorithm>

namespace {

// The plug-in's songs keep an instrument's MIDI output device and, beyond the product songs'
// argument 4, the plug-in device of its own slot: the instrument is the instance's whole state,
// and a state reloaded (or an instrument file loaded) must not lose the device and its state.
constexpr int kPluginSongFlags = TKorvaneSong::kSongFlagKeepMidiOutputDevices | TKorvaneSong::kSongFlagKeepInstrumentPlugins;
// What names a host's chunk in the loader's messages: it is read from memory, no file.
const char16_t kStateNameInMessages[] = u"Host State.xkvi";

void LogChunkFailure(const char* format, const TReadableException& exception) {
  if (const TPtr<TLog> log = TLog::Instance()) {
    log->Print("Lumbo", format, exception.Message().CString());
  }
}

}  // namespace

// ---- construction

TLumboPluginDocument::TLumboPluginDocument() : mpSong(new TLumboSong(kPluginSongFlags)) {
  InitTypeName();
  mpSong->SetNumberOfTracks(1, 1);
  mpSong->SetNumberOfInstruments(1);
  mpSong->PatternPool().SetNumberOfPatterns(1);
  // The song's tempo was drawn: until the host tells its own, a saved state keeps the tempo
  // the instrument came with.
  mpSong->GlobalSongData().SetTempoKnown(false);
  if (TApplication* application = GetApplication()) {
    application->SetDocument(mpSong.Get());
  }
  mpSong->ManeuverBegunObservable().AddDidChangeNotifier<&TLumboPluginDocument::OnSongManeuverBegun>(this);
  mpSong->ManeuverEndedObservable().AddDidChangeNotifier<&TLumboPluginDocument::OnSongManeuverEnded>(this);
  mpSong->SelectedInstrumentChangedObservable()
      .AddDidChangeNotifier<&TLumboPluginDocument::OnSelectedInstrumentChanged>(this);
  RebindInstrument();
}

TLumboPluginDocument::~TLumboPluginDocument() {
  if (mpInstrument) {
    DetachInstrumentNotifiers(*mpInstrument);
  }
}

// ---- programs

int TLumboPluginDocument::CurrentProgram() const {
  return mpInstrument ? mpInstrument->PhraseGenerator().ActivePhraseProgramValue() : 0;
}

void TLumboPluginDocument::SetCurrentProgram(int program) {
  if (!mpInstrument) {
    return;
  }
  TInstrumentPhraseGenerator& generator = mpInstrument->PhraseGenerator();
  if (CurrentThreadRole() == kThreadRoleGui) {
    generator.SetActivePhraseProgram(program);
  } else {
    generator.PostActivePhraseProgram(program);
  }
}

TString TLumboPluginDocument::ProgramName(int program) const {
  return mpInstrument ? mpInstrument->PhraseGenerator().PhraseProgramName(program) : TString();
}

void TLumboPluginDocument::SetProgramName(int program, const TString& name) {
  if (!mpInstrument || program < 1 || program > 126) {
    return;
  }
  if (TInstrumentPhrase* phrase = mpInstrument->PhraseGenerator().Phrases().At(program - 1)) {
    phrase->mName = name;
  }
}

// ---- parameters

TInstrumentMacroParameter* TLumboPluginDocument::Macro(int index) const {
  return mpInstrument ? mpInstrument->GlobalProperties().GetMacro(index) : nullptr;
}

float TLumboPluginDocument::ParameterValue(int index) const {
  const TInstrumentMacroParameter* macro = Macro(index);
  return macro ? macro->ValueToNormalized(macro->mValue.Value()) : 0.0f;
}

void TLumboPluginDocument::SetParameterValue(int index, float value) {
  TInstrumentMacroParameter* macro = Macro(index);
  // A host writing back the value it read changes nothing: there and back through the
  // normalised value need not give the macro's value exactly.
  if (macro && macro->ValueToNormalized(macro->mValue.Value()) != value) {
    macro->mValue = macro->NormalizedToValue(value);
  }
}

TObservable& TLumboPluginDocument::ParameterObservable(int index) {
  if (TInstrumentMacroParameter* macro = Macro(index)) {
    return macro->mValue;
  }
  return mNoParameter;
}

TString TLumboPluginDocument::ParameterValueText(int index, float value) const {
  const TInstrumentMacroParameter* macro = Macro(index);
  if (!macro) {
    return TString();
  }
  return macro->ValueConverter()->ValueToString(macro->NormalizedToValue(value), macro->ValueRange());
}

bool TLumboPluginDocument::ParameterValueFromText(int index, const TString& text, float& value) const {
  const TInstrumentMacroParameter* macro = Macro(index);
  if (!macro) {
    return false;
  }
  const TRange<float> range = macro->ValueRange();
  float parsed = 0.0f;
  if (!macro->ValueConverter()->StringToValue(parsed, text, range)) {
    return false;
  }
  if (parsed > range.Max()) {
    parsed = range.Max();
  } else if (parsed < range.Min()) {
    parsed = range.Min();
  }
  value = macro->ValueToNormalized(parsed);
  return true;
}

TAudioPluginShell::TDocument::TParameterInfo TLumboPluginDocument::ParameterInfo(int index) const {
  TInstrumentMacroParameter* macro = Macro(index);
  if (!macro) {
    return {};
  }
  TParameterInfo info;
  if (macro->Mappings().Count() > 0) {
    info.mName = macro->DisplayName().Value();
  } else {
    info.mName = TString(u"Macro ") + IntToString(index + 1) + TString(u" (N/A)");
  }
  info.mUnit = macro->ValueConverter()->Unit();
  return info;
}

bool TLumboPluginDocument::IsParameterUnused(int index) const {
  const TInstrumentMacroParameter* macro = Macro(index);
  return macro && macro->Mappings().Count() == 0;
}

// ---- the state chunk

TLumboPluginDocument::THistoryMark TLumboPluginDocument::HistoryMark() const {
  const TUndoChain& chain = mpSong->UndoChain();
  const TManeuver* last = mpSong->LastManeuver();
  return {chain.Count(), chain.CurrentIndex(), last, last ? last->Count() : 0};
}

uint64_t TLumboPluginDocument::StateStamp() const {
  const auto current = static_cast<uint32_t>(mpSong->UndoChain().CurrentIndex() + 1);
  return (mStateEdits << 32) ^ current;
}

std::vector<uint8_t> TLumboPluginDocument::SaveState() {
  // The state after any other thread's call into the GUI side, never one half changed by it.
  const TScopedHostCallGate gate;
  const TScopedThreadRole guiRole(kThreadRoleGui);
  if (!mRefusedState.empty()) {
    // The host's own state, which could not be loaded, goes back as it came: the project keeps
    // the instrument until the user puts another one in its place.
    return mRefusedState;
  }
  if (!mpInstrument) {
    return {};
  }
  try {
    // Fixed member times: hosts compare states, and equal instruments must give equal bytes.
    std::vector<uint8_t> bytes = SaveInstrumentToMemory(*mpSong, EZipEntryTimes::kFixed);
    if (bytes.empty()) {
      throw TReadableException(TString(u"The instrument could not be saved."));
    }
    mLastState.Keep(bytes);
    return bytes;
  } catch (const TReadableException& exception) {
    LogChunkFailure("Instr chunk saving FAILED: %s", exception);
    ShowStatusMessage(TString(u"Failed to save the instrument for the host:\n") + exception.Message(), 2);
  }
  // An empty state would make the host drop the instrument at its next load: it keeps the
  // last one it was given or gave.
  return mLastState.Read();
}

void TLumboPluginDocument::LoadState(std::span<const uint8_t> bytes) {
  if (bytes.empty()) {
    return;
  }
  const TScopedHostCallGate gate;
  const TScopedThreadRole guiRole(kThreadRoleGui);
  try {
    TPlayerPrefs* prefs = TPlayerPrefs::Instance();
    const TScopedBoolOverride noPrehearing(prefs ? &prefs->mPrehearSampleFiles : nullptr, false);
    TFileHandler* fileHandler = TFileHandler::Instance();
    if (!fileHandler) {
      throw TReadableException(TString(u"No file handler to load the instrument."));
    }
    // Read from memory, so that neither a full disk nor an unwritable temporary folder refuses
    // it, and in place: the host's bytes are not copied for the load. Loading replaces the
    // song's selected instrument; the song's notification rebinds it. One step of the song's
    // history, as every replacement of the instrument: the steps before it name the instrument
    // it replaces, and undo brings that one back whole before they can apply.
    const TManeuverScope step(mpSong.Get());
    fileHandler->LoadInstrumentState(bytes, TString(kStateNameInMessages));
    mRefusedState.clear();
    mLastState.Keep(bytes);
  } catch (const TReadableException& exception) {
    LogChunkFailure("Instr chunk reading FAILED: %s", exception);
    ShowStatusMessage(TString(u"Failed to load the instrument the host saved:\n") + exception.Message() +
                          TString(u"\n\nThe host's state is kept as it is until another instrument is loaded."),
                      2);
    mRefusedState.assign(bytes.begin(), bytes.end());
  }
}

// ---- the bound instrument

void TLumboPluginDocument::RebindInstrument() {
  TKorvaneInstrument* next = mpSong->Instruments().Count() > 0 ? mpSong->SelectedInstrument() : nullptr;
  if (next == mpInstrument.Get()) {
    return;
  }
  if (mpInstrument) {
    DetachInstrumentNotifiers(*mpInstrument);
  }
  // Another instrument in place of the bound one: a state the host gave that could not be
  // loaded is no longer what the instance holds.
  mRefusedState.clear();
  mpInstrument = next;
  if (mpInstrument) {
    AttachInstrumentNotifiers(*mpInstrument);
  }
}

template <class TVisit>
void TLumboPluginDocument::ForEachInstrumentNotifier(TKorvaneInstrument& instrument, TVisit visit) {
  const TObservable::TBoundNotifier infos =
      TObservable::BindDidChange<&TLumboPluginDocument::TellParameterInfosChanged>(this);
  for (int index = 0; index < kParameterCount; ++index) {
    TInstrumentMacroParameter* macro = instrument.GlobalProperties().GetMacro(index);
    visit(macro->DisplayName(), infos);
    visit(macro->Mappings().AddedObservable(), infos);
    visit(macro->Mappings().RemovedObservable(), infos);
  }
  TInstrumentPhraseGenerator& generator = instrument.PhraseGenerator();
  visit(generator.ActivePhraseProgram(), TObservable::BindDidChange<&TLumboPluginDocument::TellProgramChanged>(this));
  visit(generator.PhraseNamesObservable(),
        TObservable::BindDidChange<&TLumboPluginDocument::TellProgramNamesChanged>(this));
}

void TLumboPluginDocument::AttachInstrumentNotifiers(TKorvaneInstrument& instrument) {
  ForEachInstrumentNotifier(instrument, [](TObservable& observable, const TObservable::TBoundNotifier& notifier) {
    observable.AddNotifier(notifier);
  });
}

void TLumboPluginDocument::DetachInstrumentNotifiers(TKorvaneInstrument& instrument) {
  ForEachInstrumentNotifier(instrument, [](TObservable& observable, const TObservable::TBoundNotifier& notifier) {
    observable.RemoveNotifier(notifier);
  });
}

// ---- what the song and the instrument tell

void TLumboPluginDocument::OnSongManeuverBegun() {
  mMarkAtManeuverBegin = HistoryMark();
  BeginParameterChanges();
}

void TLumboPluginDocument::OnSongManeuverEnded() {
  // A maneuver that recorded nothing changed nothing of the state.
  if (!(HistoryMark() == mMarkAtManeuverBegin)) {
    ++mStateEdits;
  }
  EndParameterChanges();
}

void TLumboPluginDocument::OnSelectedInstrumentChanged() {
  ++mStateEdits;
  RebindInstrument();
  mParametersReplaced.Notify(TObservable::kDidChange);
}

void TLumboPluginDocument::TellParameterInfosChanged() {
  mParameterInfosChanged.Notify(TObservable::kDidChange);
}

void TLumboPluginDocument::TellProgramChanged() {
  mProgramChanged.Notify(TObservable::kDidChange);
}

void TLumboPluginDocument::TellProgramNamesChanged() {
  mProgramNamesChanged.Notify(TObservable::kDidChange);
}
