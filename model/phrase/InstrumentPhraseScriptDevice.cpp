#include "model/phrase/InstrumentPhraseScriptDevice.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "document/NamingRules.h"
#include "model/devices/PresetLibraries.h"
#include "model/phrase/InstrumentPhrase.h"

namespace {

// Step names of the script never merge with others.
constexpr float kScriptManeuverMergeInterval = 0.0f;

// The script a new phrase script starts with: a pattern of quarter notes, pulse 1, 0, playing
// c4.
constexpr const char16_t* kScriptTemplate =
    u"return pattern {\n  unit = \"1/4\",\n  pulse = { 1, 0 },\n  event = { \"c4\" }\n}";

TString PhraseScriptsFolderName() { return TString(u"Phrase Scripts"); }

}  // namespace

TInstrumentPhraseScriptDevice::TInstrumentPhraseScriptDevice()
    : TFilterDevice(TString(u"~Phrase"), TString(u"~Phrase"), TString(u"~Phrase")),
      mpInputParameters(new TDocumentList<TInstrumentPhraseScriptParameter>()) {
  IsActiveParameter()->SetFlags(0);
  AddObservableMember(mEditorVisible, LUMBO_MEMBER_ELEMENT_NAME(mEditorVisible), kXmlReadWrite);
  AddNodeMember(mpInputParameters.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpInputParameters), kXmlReadWrite | kUndoable);
  AddObservableListMember(mParagraphs, LUMBO_MEMBER_ELEMENT_NAME(mParagraphs), kXmlReadWrite | kUndoable);
  InitTypeName();
  mParagraphs.GetListChangedObservable().AddNotifier(this, &TInstrumentPhraseScriptDevice::OnParagraphsChanged,
                                                     TObservable::kDeliverDirect);
  mParagraphs.ElementChangedObservable().AddNotifier(this, &TInstrumentPhraseScriptDevice::OnParagraphsChanged,
                                                     TObservable::kDeliverDirect);
}

TInstrumentPhraseScriptDevice::~TInstrumentPhraseScriptDevice() {
  mParagraphs.GetListChangedObservable().RemoveNotifier(this, &TInstrumentPhraseScriptDevice::OnParagraphsChanged);
  mParagraphs.ElementChangedObservable().RemoveNotifier(this, &TInstrumentPhraseScriptDevice::OnParagraphsChanged);
}

void TInstrumentPhraseScriptDevice::OnParagraphsChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    mPendingEditCount = mPendingEditCount.Value() + 1;
  }
}

TInstrumentPhrase* TInstrumentPhraseScriptDevice::OwningPhrase() const { return dynamic_cast<TInstrumentPhrase*>(Parent()); }

std::vector<TString> TInstrumentPhraseScriptDevice::Paragraphs() const {
  std::vector<TString> lines;
  lines.reserve(static_cast<std::size_t>(mParagraphs.Count()));
  for (int i = 0; i < mParagraphs.Count(); ++i) {
    lines.push_back(mParagraphs.At(i)->Value());
  }
  return lines;
}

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

TString TInstrumentPhraseScriptDevice::CommittedScriptText() const {
  TString text;
  for (const TString& line : mCommittedLines) {
    text += line;
    text += TString(u"\n");
  }
  return text;
}

void TInstrumentPhraseScriptDevice::CommitScript() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Commit Script")), kScriptManeuverMergeInterval);
  mPendingEditCount = 0;
  bool changed = false;
  const int count = mParagraphs.Count();
  for (int i = 0; i < count; ++i) {
    const TString& line = mParagraphs.At(i)->Value();
    if (i < static_cast<int>(mCommittedLines.size())) {
      if (mCommittedLines[static_cast<std::size_t>(i)] != line) {
        mCommittedLines[static_cast<std::size_t>(i)] = line;
        changed = true;
      }
    } else {
      mCommittedLines.push_back(line);
      changed = true;
    }
  }
  if (static_cast<int>(mCommittedLines.size()) > count) {
    mCommittedLines.resize(static_cast<std::size_t>(count));
    changed = true;
  }
  if (!changed || !mpContentChanged->HasNotifiers()) {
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
  if (TInstrumentPhrase* phrase = OwningPhrase()) {
    const int index = phrase->GetIndex();
    if (index >= 0) {
      phrase->mName = TString(u"Phrase ") + IntToString(index + 1, TString(u"%.2X"));
    }
  }
  mEditorVisible = true;
}

// ---- presets

std::vector<TPresetFolder> TInstrumentPhraseScriptDevice::PresetFolderNames() const {
  return GetUserAndInstalledLibraryFolders(PhraseScriptsFolderName());
}

TDirectory TInstrumentPhraseScriptDevice::PresetFolderName() const {
  TDirectory folder = GetUserLibraryPath();
  folder.Append(PhraseScriptsFolderName());
  return folder;
}

bool TInstrumentPhraseScriptDevice::LoadPreset(const TString& path) { return false; }

bool TInstrumentPhraseScriptDevice::SavePreset(const TString& path) { return false; }
