/*
 * Builds an instrument's settings as a document node and keeps two things in step with them: the
 * announced tuning and the macros' mappings. The constructor registers the members with flags that
 * decide what is saved and what is undoable; the load hooks make up for saved values that undo
 * does not record. Loading, undo and the tuning edits all end in UpdateTuning, which compares the
 * stored ratios with the last announced ones and sends an event on a difference. The mapping
 * operations pass through ForEachMacro, which hands the work to each macro in a fixed order.
 */
#include "model/instrument/InstrumentGlobalProperties.h"

#include "base/core/AssignIfChanged.h"
#include "base/files/Path.h"
#include "base/text/NumberFormatting.h"
#include "document/NamingRules.h"
#include "formats/tuning/ScalaScale.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentTuningChangedObservable.h"
#include "model/instrument/OwningInstrument.h"
#include "model/GlobalSongData.h"

#include <array>

namespace {

// A controller macro: no automation, mapping or meta-device flags, its default and audio value
// as given.
TPtr<TInstrumentMacroParameter> NewControllerMacro(const char16_t* name, int index, float defaultValue) {
  TPtr<TInstrumentMacroParameter> macro(new TInstrumentMacroParameter(TString(name)));
  macro->SetFlags(0);
  macro->SetMacroIndex(index);
  macro->SetDefaultValue(defaultValue);
  macro->mValue = defaultValue;
  // The audio value is held normalized, so the default is converted first, while mValue above
  // takes it in the macro's own units.
  macro->SetAudioValueNormalized(macro->ValueToNormalized(defaultValue));
  return macro;
}

// The macros' display and element names ("Macro 1", "Macro0", ...), the same for every
// instrument: made once instead of formatted again for each one (a module makes dozens).
// Never destroyed, as the member element names are (NamingRules.h).
struct TMacroNames {
  std::array<TString, TInstrumentGlobalProperties::kMacroCount> mDisplayNames;
  std::array<TString, TInstrumentGlobalProperties::kMacroCount> mElementNames;
};

const TMacroNames& MacroNames() {
  // The function-local static runs the lambda once, on first use; later instruments read the same
  // finished names.
  static const TMacroNames* const names = [] {
    auto* made = new TMacroNames();
    for (int i = 0; i < TInstrumentGlobalProperties::kMacroCount; ++i) {
      made->mDisplayNames[static_cast<std::size_t>(i)] = TString(u"Macro ") + IntToString(i + 1);
      // This name becomes the macro's XML element name in the constructor, so changing its form
      // would keep saved macros from being matched on loading.
      made->mElementNames[static_cast<std::size_t>(i)] = TString(u"Macro") + IntToString(i);
    }
    return made;
  }();
  return *names;
}

}  // namespace

TObservableEnumBase::TNames TEnumValueNames<TNoteScale::TScaleType>::Names() {
  static const std::array<const char*, kNumberOfScaleTypes> kScaleNames = [] {
    // Row i of the scale table supplies the name of enum value i, so the table's order must follow
    // the enum's.
    std::array<const char*, kNumberOfScaleTypes> names{};
    const auto table = ScaleTable();
    for (int i = 0; i < kNumberOfScaleTypes; ++i) {
      names[i] = table[i].mName;
    }
    return names;
  }();
  return kScaleNames;
}

// The indices -1, -2 and -3 given to the controller macros must agree with the cases in GetMacro,
// which finds them by the same numbers.
TInstrumentGlobalProperties::TInstrumentGlobalProperties()
    : mpPitchbendMacro(NewControllerMacro(u"Pitchbend", -1, 50.0f)),
      mpModulationWheelMacro(NewControllerMacro(u"Modulation", -2, 0.0f)),
      mpChannelPressureMacro(NewControllerMacro(u"Channel Pressure", -3, 0.0f)),
      mpTuningChanged(new TInstrumentTuningChangedObservable()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  const TMacroNames& names = MacroNames();
  for (int i = 0; i < kMacroCount; ++i) {
    mMacros[i] = TPtr<TInstrumentMacroParameter>(new TInstrumentMacroParameter(names.mDisplayNames[i]));
    mMacros[i]->SetMacroIndex(i);
  }
  for (int i = 0; i < kMacroCount; ++i) {
    AddNodeMember(mMacros[i].Get(), names.mElementNames[i], kSavedAndUndone);
  }
  AddNodeMember(mpPitchbendMacro.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpPitchbendMacro), kSavedAndUndone);
  AddNodeMember(mpModulationWheelMacro.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpModulationWheelMacro), kSavedAndUndone);
  AddNodeMember(mpChannelPressureMacro.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpChannelPressureMacro), kSavedAndUndone);
  // Flag 0 leaves the mapped macro out of both the file and undo: it is a state of the view, not
  // of the instrument.
  AddObservableMember(mCurrentlyMappedMacro, LUMBO_MEMBER_ELEMENT_NAME(mCurrentlyMappedMacro), 0);
  // Saved but not undoable, like mShowCommentsAfterLoading and mBeatsPerMin below; members
  // registered this way are the ones RecordUnrecordedValuesAsTheyAre has to list.
  AddObservableMember(mMacrosVisible, LUMBO_MEMBER_ELEMENT_NAME(mMacrosVisible), kXmlReadWrite);
  AddObservableMember(mVolume, LUMBO_MEMBER_ELEMENT_NAME(mVolume), kSavedAndUndone);
  AddObservableMember(mTranspose, LUMBO_MEMBER_ELEMENT_NAME(mTranspose), kSavedAndUndone);
  AddObservableMember(mMtsEspTuning, LUMBO_MEMBER_ELEMENT_NAME(mMtsEspTuning), kSavedAndUndone);
  AddObservableListMember(mTuning, LUMBO_MEMBER_ELEMENT_NAME(mTuning), kSavedAndUndone);
  AddObservableMember(mTuningName, LUMBO_MEMBER_ELEMENT_NAME(mTuningName), kSavedAndUndone);
  AddObservableMember(mScale, LUMBO_MEMBER_ELEMENT_NAME(mScale), kSavedAndUndone);
  AddObservableMember(mScaleKey, LUMBO_MEMBER_ELEMENT_NAME(mScaleKey), kSavedAndUndone);
  AddObservableMember(mQuantize, LUMBO_MEMBER_ELEMENT_NAME(mQuantize), kSavedAndUndone);
  AddObservableMember(mMonophonic, LUMBO_MEMBER_ELEMENT_NAME(mMonophonic), kSavedAndUndone);
  AddObservableMember(mMonophonicGlide, LUMBO_MEMBER_ELEMENT_NAME(mMonophonicGlide), kSavedAndUndone);
  AddObservableListMember(mComments, LUMBO_MEMBER_ELEMENT_NAME(mComments), kSavedAndUndone);
  AddObservableMember(mShowCommentsAfterLoading, LUMBO_MEMBER_ELEMENT_NAME(mShowCommentsAfterLoading),
                      kXmlReadWrite);
  AddObservableMember(mBeatsPerMin, LUMBO_MEMBER_ELEMENT_NAME(mBeatsPerMin), kXmlReadWrite);
  InitTypeName();
}

void TInstrumentGlobalProperties::OnBeforeLoading() {
  TDocumentNode::OnBeforeLoading();
  // Captures the values before the load overwrites them; the matching call in OnAfterLoading
  // captures the result.
  RecordUnrecordedValuesAsTheyAre();
}

void TInstrumentGlobalProperties::OnAfterLoading(bool succeeded) {
  TDocumentNode::OnAfterLoading(succeeded);
  if (succeeded) {
    // Written to the audio value alone, so a bend or pressure held when the instrument was saved
    // does not sound on after loading. A failed load skips this and the tuning announcement.
    mpPitchbendMacro->AudioValue().SetValue(mpPitchbendMacro->DefaultValue());
    mpChannelPressureMacro->AudioValue().SetValue(mpChannelPressureMacro->DefaultValue());
    UpdateTuning();
  }
  // Stands outside the success test, so that the step also gets its closing values when a load
  // failed after changing some of them.
  RecordUnrecordedValuesAsTheyAre();
}

void TInstrumentGlobalProperties::RecordUnrecordedValuesAsTheyAre() {
  RecordValueAsItIs(mMacrosVisible);
  RecordValueAsItIs(mShowCommentsAfterLoading);
  RecordValueAsItIs(mBeatsPerMin);
}

void TInstrumentGlobalProperties::OnEndUndoRedo() {
  TDocumentNode::OnEndUndoRedo();
  // Undo and redo put mTuning back without passing through LoadTuningFile or ClearTuning, so the
  // player has to be told here. A step that left the ratios alone sends nothing.
  UpdateTuning();
}

void TInstrumentGlobalProperties::OnBeforeSaving() {
  TDocumentNode::OnBeforeSaving();
  // A tempo the song does not know (a plug-in's before its host told it) is not the one the
  // instrument was made at: the instrument keeps its own.
  const TGlobalSongData* song = TGlobalSongData::OfSongOf(*this);
  // The song is null for an instrument that stands outside one; it then keeps its stored tempo
  // too.
  if (song && song->IsTempoKnown()) {
    mBeatsPerMin = song->mBeatsPerMin.Value();
  }
}

TInstrumentMacroParameter* TInstrumentGlobalProperties::GetMacro(int index) const {
  switch (index) {
    case -1:
      return mpPitchbendMacro.Get();
    case -2:
      return mpModulationWheelMacro.Get();
    case -3:
      return mpChannelPressureMacro.Get();
    default:
      return index >= 0 && index < kMacroCount ? mMacros[index].Get() : nullptr;
  }
}

// Declared in the header but defined here, which suffices because it is private and its callers
// are all in this source file.
template <class TVisit>
void TInstrumentGlobalProperties::ForEachMacro(TVisit visit) const {
  for (const int index : kMacroIndicesInOrder) {
    // The result is dereferenced unchecked, so kMacroIndicesInOrder may hold only indices for
    // which GetMacro returns a macro.
    visit(*GetMacro(index));
  }
}

TKorvaneInstrument* TInstrumentGlobalProperties::GetInstrument() const { return FindOwningInstrument(this); }

TStringDeque TInstrumentGlobalProperties::CommentLines() const {
  TStringDeque lines;
  for (int i = 0; i < mComments.Count(); ++i) {
    lines.push_back(mComments.At(i)->Value());
  }
  return lines;
}

// ---- tuning ----------------------------------------------------------------------------------

void TInstrumentGlobalProperties::LoadTuningFile(const TString& path) {
  // Reading has to stay the first step: if it throws, the old name and ratios are still in place.
  const TScaleRatios ratios = ReadScaleFile(path);
  mTuningName = ExtractFileBaseName(path);
  // Removing from the end keeps the indices still to be visited valid.
  for (int i = mTuning.Count() - 1; i >= 0; --i) {
    mTuning.RemoveAt(i);
  }
  for (const double ratio : ratios) {
    mTuning.Append(ratio);
  }
  // Announced once, after the last ratio is in, so that listeners do not receive a half-filled
  // scale.
  UpdateTuning();
}

void TInstrumentGlobalProperties::ClearTuning() {
  for (int i = mTuning.Count() - 1; i >= 0; --i) {
    mTuning.RemoveAt(i);
  }
  mTuningName = TString();
  // The empty list is announced as an empty set of ratios, meaning equal temperament; clearing a
  // tuning that was already announced as empty sends no event.
  UpdateTuning();
}

void TInstrumentGlobalProperties::UpdateTuning() {
  std::vector<double> ratios;
  ratios.reserve(static_cast<std::size_t>(mTuning.Count()));
  for (int i = 0; i < mTuning.Count(); ++i) {
    ratios.push_back(mTuning.At(i)->Value());
  }
  // Stores the new ratios as the announced ones and tells whether they differed. With {1.125, 1.5}
  // announced, the same two values end here, while {1.125, 2.0} goes on.
  if (!AssignIfChanged(mAnnouncedTuning, ratios)) {
    return;
  }
  // The ratios already count as announced at this point, so a notifier added later hears of the
  // next change, not of this one.
  if (!mpTuningChanged->HasNotifiers()) {
    return;
  }
  // mpTuningChanged only holds the notifiers; the ratios travel in an event of their own. They can
  // be moved into it because mAnnouncedTuning has its own copy.
  const TPtr<TInstrumentTuningChangedObservable> event(new TInstrumentTuningChangedObservable(std::move(ratios)));
  // The notifiers must be copied over before Notify, as the fresh event has none.
  event->CopyNotifiersFrom(*mpTuningChanged);
  event->Notify(TObservable::kDidChange);
}

// ---- mappings over all macros ----------------------------------------------------------------

int TInstrumentGlobalProperties::CountMappingsTo(const TFilterDeviceParameter* parameter) const {
  int count = 0;
  // Adds up mappings, not macros: a macro mapped twice to the parameter adds 2 here but appears
  // once in GetMacrosMappedTo.
  ForEachMacro([&count, parameter](TInstrumentMacroParameter& macro) { count += macro.CountMappingsTo(parameter); });
  return count;
}

// The pointers are borrowed from this node, which keeps owning the macros. Controller macros come
// before the numbered ones, following the visiting order.
std::vector<TInstrumentMacroParameter*> TInstrumentGlobalProperties::GetMacrosMappedTo(
    const TFilterDeviceParameter* parameter) const {
  std::vector<TInstrumentMacroParameter*> macros;
  ForEachMacro([&macros, parameter](TInstrumentMacroParameter& macro) {
    if (macro.HasMappingTo(parameter)) {
      macros.push_back(&macro);
    }
  });
  return macros;
}

TString TInstrumentGlobalProperties::GetMacroNamesMappedTo(const TFilterDeviceParameter* parameter) const {
  TString names;
  for (const TInstrumentMacroParameter* macro : GetMacrosMappedTo(parameter)) {
    // The separator goes before each name but the first, so one name stands alone and no mapping
    // gives an empty text.
    if (!names.IsEmpty()) {
      names += TString(u", ");
    }
    names += macro->GetShownName();
  }
  return names;
}

void TInstrumentGlobalProperties::ShiftPhraseMappings(const TRange<int>& range, int delta) {
  // A phrase takes the place of a chain in these mappings, so phrase edits use the chain-level
  // operations with the phrase index as chain index.
  ShiftChainMappings(TInstrumentParameterMapping::kTargetChainPhraseScript, range, delta);
}

void TInstrumentGlobalProperties::RemovePhraseMappings(int phraseIndex) {
  RemoveChainMappings(TInstrumentParameterMapping::kTargetChainPhraseScript, phraseIndex);
}

void TInstrumentGlobalProperties::ShiftFxChainDeviceMappings(int chainIndex, const TRange<int>& range, int delta) {
  // Here the chain stays and its devices move: chainIndex selects the chain, while range and delta
  // apply to device positions in it. Capturing by reference is fine, as the visitor runs before
  // ForEachMacro returns.
  ForEachMacro([&](TInstrumentMacroParameter& macro) {
    macro.ShiftDeviceMappings(TInstrumentParameterMapping::kTargetChainSampleDsp, chainIndex, range, delta);
  });
}

void TInstrumentGlobalProperties::ShiftModulationSetDeviceMappings(int setIndex, const TRange<int>& range,
                                                                   int delta) {
  ForEachMacro([&](TInstrumentMacroParameter& macro) {
    macro.ShiftDeviceMappings(TInstrumentParameterMapping::kTargetChainModulationSet, setIndex, range, delta);
  });
}

void TInstrumentGlobalProperties::ShiftChainMappings(int type, const TRange<int>& range, int delta) {
  ForEachMacro([&](TInstrumentMacroParameter& macro) { macro.ShiftChainMappings(type, range, delta); });
}

void TInstrumentGlobalProperties::RemoveChainMappings(int type, int index) {
  ForEachMacro([&](TInstrumentMacroParameter& macro) { macro.RemoveChainMappings(type, index); });
}

// Both indices are exchanged in one call per macro; two separate shifts could merge the mappings
// of the two chains.
void TInstrumentGlobalProperties::SwapChainMappings(int type, int first, int second) {
  ForEachMacro([&](TInstrumentMacroParameter& macro) { macro.SwapChainMappings(type, first, second); });
}

void TInstrumentGlobalProperties::RemoveDeviceMappings(int type, int chain, int device) {
  ForEachMacro([&](TInstrumentMacroParameter& macro) { macro.RemoveDeviceMappings(type, chain, device); });
}

// Swaps two devices within one chain; mappings to whole chains are the business of
// SwapChainMappings.
void TInstrumentGlobalProperties::SwapDeviceMappings(int type, int chain, int first, int second) {
  ForEachMacro([&](TInstrumentMacroParameter& macro) { macro.SwapDeviceMappings(type, chain, first, second); });
}
