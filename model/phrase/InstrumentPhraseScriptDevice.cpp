#include "model/phrase/InstrumentPhraseScriptDevice.h"

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "document/DocumentListEvents.h"
#include "document/NamingRules.h"
#include "model/devices/MidiMapping.h"
#include "model/devices/PresetLibraries.h"
#include "model/phrase/PhraseInstrumentContext.h"

#include <cstdio>
#include <cstring>
#include <algorithm>

namespace {

// Step names of the script never merge with others.
constexpr float kScriptManeuverMergeInterval = 0.0f;

// The script a new phrase script starts with: a pattern of quarter notes, pulse 1, 0, playing
// c4.
constexpr const char16_t* kScriptTemplate =
    u"return pattern {\n  unit = \"1/4\",\n  pulse = { 1, 0 },\n  event = { \"c4\" }\n}";

TString PhraseScriptsFolderName() { return TString(u"Phrase Scripts"); }

std::vector<TString> LinesOf(const TObservableList<TObservableBaseType<TString>>& list) {
  std::vector<TString> lines;
  lines.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    lines.push_back(list.At(i)->Value());
  }
  return lines;
}

}  // namespace

TInstrumentPhraseScriptDevice::TInstrumentPhraseScriptDevice()
    : TFilterDevice(TString(u"~Phrase"), TString(u"~Phrase"), TString(u"~Phrase")),
      mpInputParameters(new TDocumentList<TInstrumentPhraseScriptParameter>()) {
  IsActiveParameter()->SetFlags(0);
  AddObservableMember(mEditorVisible, LUMBO_MEMBER_ELEMENT_NAME(mEditorVisible), kXmlReadWrite);
  AddNodeMember(mpInputParameters.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpInputParameters), kXmlReadWrite | kUndoable);
  AddObservableListMember(mParagraphs, LUMBO_MEMBER_ELEMENT_NAME(mParagraphs), kXmlReadWrite | kUndoable);
  AddObservableListMember(mCommittedLines, LUMBO_MEMBER_ELEMENT_NAME(mCommittedLines), kUndoable);
  InitTypeName();
  mParagraphs.GetListChangedObservable()
      .AddDidChangeNotifier<&TInstrumentPhraseScriptDevice::CountPendingEdit>(this,
                                                                              TObservable::kDeliverDirect);
  mParagraphs.ElementChangedObservable()
      .AddDidChangeNotifier<&TInstrumentPhraseScriptDevice::CountPendingEdit>(this,
                                                                              TObservable::kDeliverDirect);
  mpInputParameters->AddedObservable().AddNotifier(this, &TInstrumentPhraseScriptDevice::OnInputParameterAdded,
                                                   TObservable::kDeliverDirect);
  mpInputParameters->RemovedObservable().AddNotifier(this, &TInstrumentPhraseScriptDevice::OnInputParameterRemoved,
                                                     TObservable::kDeliverDirect);
  mpInputParameters->SwappedObservable()
      .AddDidChangeNotifier<&TInstrumentPhraseScriptDevice::MarkParametersChangedDuringUndo>(
          this, TObservable::kDeliverDirect);
}

TInstrumentPhraseScriptDevice::~TInstrumentPhraseScriptDevice() {
  mParagraphs.GetListChangedObservable()
      .RemoveDidChangeNotifier<&TInstrumentPhraseScriptDevice::CountPendingEdit>(this);
  mParagraphs.ElementChangedObservable()
      .RemoveDidChangeNotifier<&TInstrumentPhraseScriptDevice::CountPendingEdit>(this);
  mpInputParameters->AddedObservable().RemoveNotifier(this, &TInstrumentPhraseScriptDevice::OnInputParameterAdded);
  mpInputParameters->RemovedObservable().RemoveNotifier(this, &TInstrumentPhraseScriptDevice::OnInputParameterRemoved);
  mpInputParameters->SwappedObservable()
      .RemoveDidChangeNotifier<&TInstrumentPhraseScriptDevice::MarkParametersChangedDuringUndo>(this);
  for (int i = 0; i < mpInputParameters->Count(); ++i) {
    mpInputParameters->At(i)
        ->mValue.RemoveDidChangeNotifier<&TInstrumentPhraseScriptDevice::NotifyInputValuesChanged>(this);
  }
}

void TInstrumentPhraseScriptDevice::CountPendingEdit() { mPendingEditCount = mPendingEditCount.Value() + 1; }

TPhraseScriptHolder* TInstrumentPhraseScriptDevice::OwningPhrase() const {
  return dynamic_cast<TPhraseScriptHolder*>(Parent());
}

std::vector<TString> TInstrumentPhraseScriptDevice::Paragraphs() const { return LinesOf(mParagraphs); }

void TInstrumentPhraseScriptDevice::SetParagraphs(const std::vector<TString>& lines) {
  const int count = static_cast<int>(lines.size());
  for (int i = 0; i < count && i < mParagraphs.Count(); ++i) {
    mParagraphs.At(i)->SetValue(lines[static_cast<std::size_t>(i)]);
  }
  while (mParagraphs.Count() > count) {
    mParagraphs.RemoveAt(mParagraphs.Count() - 1);
  }
  for (int i = mParagraphs.Count(); i < count; ++i) {
    mParagraphs.Append(lines[static_cast<std::size_t>(i)]);
  }
}

std::vector<TString> TInstrumentPhraseScriptDevice::CommittedLines() const { return LinesOf(mCommittedLines); }

TString TInstrumentPhraseScriptDevice::CommittedScriptText() const {
  TString text;
  for (int i = 0; i < mCommittedLines.Count(); ++i) {
    text += mCommittedLines.At(i)->Value();
    text += TString(u"\n");
  }
  return text;
}

void TInstrumentPhraseScriptDevice::CommitScript() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Commit Script")), kScriptManeuverMergeInterval);
  CommitLines();
}

bool TInstrumentPhraseScriptDevice::CommitLines() {
  mPendingEditCount = 0;
  bool changed = false;
  const int count = mParagraphs.Count();
  for (int i = 0; i < count; ++i) {
    const TString& line = mParagraphs.At(i)->Value();
    if (i < mCommittedLines.Count()) {
      if (mCommittedLines.At(i)->Value() != line) {
        mCommittedLines.At(i)->SetValue(line);
        changed = true;
      }
    } else {
      mCommittedLines.Append(line);
      changed = true;
    }
  }
  while (mCommittedLines.Count() > count) {
    mCommittedLines.RemoveAt(mCommittedLines.Count() - 1);
    changed = true;
  }
  if (changed) {
    NotifyContentChanged();
  }
  return changed;
}

void TInstrumentPhraseScriptDevice::NotifyContentChanged() {
  if (!mpContentChanged->HasNotifiers()) {
    return;
  }
  const TPtr<TPhraseScriptContentChangedObservable> event(
      new TPhraseScriptContentChangedObservable(CommittedScriptText()));
  event->CopyNotifiersFrom(*mpContentChanged);
  event->Notify(TObservable::kDidChange);
}

void TInstrumentPhraseScriptDevice::InitializeScript() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Initialize Phrase Script")), kScriptManeuverMergeInterval);
  const TStringDeque split = TString(kScriptTemplate).SplitLines();
  const std::vector<TString> lines(split.begin(), split.end());
  if (Paragraphs() == lines) {
    return;
  }
  SetParagraphs(lines);
  CommitScript();
  if (TPhraseScriptHolder* phrase = OwningPhrase()) {
    const int index = phrase->ScriptPhraseIndex();
    if (index >= 0) {
      phrase->ScriptPhraseName() = TString(u"Phrase ") + IntToString(index + 1, TString(u"%.2X"));
    }
  }
  mEditorVisible = true;
}

// ---- presets

std::vector<TPresetFolder> TInstrumentPhraseScriptDevice::PresetFolderNames() const {
  return GetUserAndInstalledLibraryFolders(PhraseScriptsFolderName());
}

TDirectory TInstrumentPhraseScriptDevice::PresetFolderName() const {
  return GetUserLibraryFolder(PhraseScriptsFolderName());
}

bool TInstrumentPhraseScriptDevice::LoadPreset(const TString& path) {
  TFile file(path);
  if (!file.Open(TFile::kModeRead)) {
    return false;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Load Phrase Script")), kScriptManeuverMergeInterval);
  TStringDeque lines;
  try {
    file.ReadLines(lines, TString(u"auto"));
  } catch (const TReadableException&) {
    // Nothing of a text that could not be read is committed.
    return false;
  }
  SetParagraphs(std::vector<TString>(lines.begin(), lines.end()));
  CommitScript();
  if (TPhraseScriptHolder* phrase = OwningPhrase()) {
    phrase->ScriptPhraseName() = ExtractFileBaseName(path);
  }
  mEditorVisible = path.Find(TString(u"Quickstart") + PathSeparator()) >= 0;
  return true;
}

bool TInstrumentPhraseScriptDevice::SavePreset(const TString& path) {
  TFile file(path);
  if (!file.Open(TFile::kModeWrite)) {
    return false;
  }
  TStringDeque lines;
  for (int i = 0; i < mParagraphs.Count(); ++i) {
    lines.push_back(mParagraphs.At(i)->Value());
  }
  try {
    file.WriteLines({TString::Join(lines, TString(u"\n"))}, TString(u"UTF-8"), TString());
    file.Close();
  } catch (const TReadableException&) {
    return false;
  }
  TPhraseScriptHolder* phrase = OwningPhrase();
  if (phrase && ExtractDirectory(path).Path() == PresetFolderName().Path()) {
    phrase->ScriptPhraseName() = ExtractFileBaseName(path);
  }
  return true;
}

bool TInstrumentPhraseScriptDevice::MovePresetFile(const TString& oldPath, const TString& newPath) {
  TPhraseScriptHolder* phrase = OwningPhrase();
  const bool namedAfterFile = phrase && phrase->ScriptPhraseName().Value() == ExtractFileBaseName(oldPath);
  if (!TFilterDevice::MovePresetFile(oldPath, newPath)) {
    return false;
  }
  if (namedAfterFile) {
    phrase->ScriptPhraseName() = ExtractFileBaseName(newPath);
  }
  return true;
}

// ---- document node

void TInstrumentPhraseScriptDevice::OnAfterLoading(bool succeeded) {
  TFilterDevice::OnAfterLoading(succeeded);
  // The loaded text is the committed one; committing records nothing.
  CommitLines();
  if (mpInputParameters->Count() > 0) {
    NotifyParameterSetChanged();
  }
}

void TInstrumentPhraseScriptDevice::OnBeginUndoRedo() {
  TFilterDevice::OnBeginUndoRedo();
  mParametersChangedDuringUndo = false;
  mCommittedTextBeforeUndo = CommittedScriptText();
}

void TInstrumentPhraseScriptDevice::OnEndUndoRedo() {
  TFilterDevice::OnEndUndoRedo();
  if (mParametersChangedDuringUndo) {
    mParametersChangedDuringUndo = false;
    NotifyParameterSetChanged();
  }
  const bool committedChanged = CommittedScriptText() != mCommittedTextBeforeUndo;
  mCommittedTextBeforeUndo = TString();
  // An undone or redone commit leaves nothing pending: were the edited lines counted, an
  // automatic commit would redo the commit a second later and drop the redo step with it.
  if (committedChanged || Paragraphs() == CommittedLines()) {
    mPendingEditCount = 0;
  }
  if (committedChanged) {
    NotifyContentChanged();
  }
}

// ---- input parameters

void TInstrumentPhraseScriptDevice::OnInputParameterAdded(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  mParametersChangedDuringUndo = true;
  if (auto* event = dynamic_cast<TDocumentListElementEvent*>(sender)) {
    if (auto* parameter = dynamic_cast<TInstrumentPhraseScriptParameter*>(event->Node())) {
      parameter->mValue.AddDidChangeNotifier<&TInstrumentPhraseScriptDevice::NotifyInputValuesChanged>(
          this, TObservable::kDeliverDirect);
      AddParameter(parameter);
    }
  }
}

void TInstrumentPhraseScriptDevice::OnInputParameterRemoved(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  mParametersChangedDuringUndo = true;
  if (auto* event = dynamic_cast<TDocumentListElementEvent*>(sender)) {
    if (auto* parameter = dynamic_cast<TInstrumentPhraseScriptParameter*>(event->Node())) {
      parameter->mValue.RemoveDidChangeNotifier<&TInstrumentPhraseScriptDevice::NotifyInputValuesChanged>(
          this);
      RemoveParameter(parameter);
    }
  }
}

void TInstrumentPhraseScriptDevice::MarkParametersChangedDuringUndo() { mParametersChangedDuringUndo = true; }

void TInstrumentPhraseScriptDevice::NotifyInputValuesChanged() {
  mInputValuesChanged.Notify(TObservable::kDidChange);
}

void TInstrumentPhraseScriptDevice::UpdateScriptParameters(const std::vector<TPhraseScriptParameterInfo>& infos) {
  TPhraseScriptHolder* phrase = OwningPhrase();
  // The phrase's instrument: above the phrase, which is this device's parent and no instrument.
  TPhraseInstrumentContext* instrument =
      phrase && phrase->ScriptPhraseHasGenerator() ? FindOwningInstrumentContext(this) : nullptr;
  if (!instrument) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Update Script Parameters")), kScriptManeuverMergeInterval);
  const bool wasModified = IsPresetModified();
  // By identifier: the old values and first MIDI mappings (at most 16 parameters).
  std::vector<std::pair<TString, float>> values;
  std::vector<std::pair<TString, TPtr<TMidiMapping>>> mappings;
  for (int i = 0; i < mpInputParameters->Count(); ++i) {
    TInstrumentPhraseScriptParameter& parameter = *mpInputParameters->At(i);
    values.emplace_back(parameter.Identifier(), parameter.mValue.Value());
    if (TMidiMapping* mapping = parameter.GetMidiMapping()) {
      mappings.emplace_back(parameter.Identifier(), TPtr<TMidiMapping>(mapping));
    }
  }
  const auto byIdentifier = [](const TString& identifier) {
    return [&identifier](const auto& entry) { return entry.first == identifier; };
  };
  NotifyParameterSetWillChange();
  if (!mParameterInfos.empty()) {
    instrument->RemovePhraseMappings(phrase->ScriptPhraseIndex());
  }
  mpInputParameters->Clear();
  for (const TPhraseScriptParameterInfo& info : infos) {
    const TPtr<TInstrumentPhraseScriptParameter> parameter(new TInstrumentPhraseScriptParameter(info));
    const auto value = std::find_if(values.begin(), values.end(), byIdentifier(parameter->Identifier()));
    if (value != values.end()) {
      const TRange<float> range = parameter->ValueRange();
      float kept = value->second;
      if (kept > range.Max()) {
        kept = range.Max();
      } else if (kept < range.Min()) {
        kept = range.Min();
      }
      parameter->mValue = kept;
    }
    const auto mapping = std::find_if(mappings.begin(), mappings.end(), byIdentifier(parameter->Identifier()));
    if (mapping != mappings.end()) {
      // The old mapping still belongs to the old parameter: the new one gets a copy through
      // the mapping's XML.
      const TPtr<TMidiMapping> copy(new TMidiMapping());
      try {
        std::vector<uint8_t> bytes;
        mapping->second->SaveToXmlMemory(bytes, 0);
        copy->LoadFromXmlMemory(bytes.data(), bytes.size());
        parameter->AddMidiMappingNode(copy.Get());
      } catch (const TReadableException&) {
        // A mapping that cannot be copied is left behind with its parameter.
      }
    }
    mpInputParameters->AppendNode(parameter.Get());
  }
  mParameterInfos = infos;
  if (!wasModified) {
    ClearPresetModified();
  }
  NotifyParameterSetChanged();
}

std::vector<std::pair<std::string, float>> TInstrumentPhraseScriptDevice::InputParameterValues() const {
  std::vector<std::pair<std::string, float>> values;
  for (int i = 0; i < mpInputParameters->Count(); ++i) {
    const TInstrumentPhraseScriptParameter& parameter = *mpInputParameters->At(i);
    values.emplace_back(parameter.Identifier().ToStdString(TString::kEncodingUtf8), parameter.mValue.Value());
  }
  return values;
}

// ---- the limits of the audio run-time

bool TInstrumentPhraseScriptDevice::CheckParameterSetLimits(const TMotivixParameterSet& set,
                                                            char (&buffer)[kErrorBufferSize]) {
  if (set.mCount > static_cast<uint64_t>(kMaxInputParameters)) {
    std::snprintf(buffer, sizeof buffer,
                  "runtime error: Too many input parameters.\nDue to audio run-time limitations, a maximum of '%d' "
                  "input parameters is supported.",
                  kMaxInputParameters);
    return false;
  }
  for (uint64_t i = 0; i < set.mCount; ++i) {
    const char* identifier = set.mParameters[i].mIdentifier ? set.mParameters[i].mIdentifier : "";
    if (std::strlen(identifier) > static_cast<std::size_t>(kMaxIdentifierLength)) {
      // Bounded: an identifier of any length is cut to fit the buffer.
      std::snprintf(buffer, sizeof buffer,
                    "runtime error: Parameter id '%s' is too long.\nDue to audio run-time limitations, input "
                    "parameter ids must not exceed '%d' characters.",
                    identifier, kMaxIdentifierLength);
      return false;
    }
  }
  return true;
}

std::vector<TPhraseScriptParameterInfo> TInstrumentPhraseScriptDevice::ParameterInfosOf(const TMotivixParameterSet& set) {
  std::vector<TPhraseScriptParameterInfo> infos;
  for (uint64_t i = 0; i < set.mCount; ++i) {
    const TMotivixParameter& entry = set.mParameters[i];
    std::vector<std::string> strings;
    for (uint64_t k = 0; k < entry.mStringValueCount; ++k) {
      strings.emplace_back(entry.mStringValues[k] ? entry.mStringValues[k] : "");
    }
    infos.emplace_back(entry.mIdentifier, entry.mName, entry.mType, entry.mMinimum, entry.mMaximum, entry.mDefault,
                       strings);
  }
  return infos;
}
