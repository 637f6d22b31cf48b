/*
 * Turns formula text typed by the user into a Lua chunk and publishes it to listeners. Each
 * finished change of a paragraph leads to BuildLuaSource, which wraps the text in a Lua function,
 * announces the new chunk and swaps it in under a spin lock; LuaSource hands out a counted
 * reference under the same lock. During loading these rebuilds are held back, and OnAfterLoading
 * makes one for the whole text. Messages come back as a TFormulaDeviceShowErrorCommand, whose
 * Execute fills the device's info texts.
 */
#include "model/devices/meta/FormulaMetaDevice.h"

#include "document/NamingRules.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/NativeDeviceParameter.h"

#include <utility>

namespace {

constexpr const char16_t* kFormulaNotCompiledText = u"Formula not (yet) compiled";
// The default formula calls lfo, so the two texts must change together. With the starting inputs A
// = 1, B = 1 and C = 0.5, the halved sine moves between -0.5 and 0.5 and the result between 0 and
// 1, once per second.
constexpr const char16_t* kFormulaDefaultFunctions =
    u"-- put custom code or variables here\nlocal function lfo(s)\n  return sin(SAMPLECOUNTER/SRATE * 2*PI*s) / 2\nend";
constexpr const char16_t* kFormulaDefaultFormula = u"A * lfo(B) + C";
// The reset formula calls no helper, so a lone Lua comment is enough as the functions text.
constexpr const char16_t* kFormulaResetFunctions = u"-- put custom code or variables here";
constexpr const char16_t* kFormulaResetFormula = u"A * B + C";

// The default of 0 is not the starting value: the constructor later sets A and B to 1 and C to
// 0.5.
TPtr<TFilterDeviceParameter> MakeFormulaInput(const char16_t* name) {
  return MakeDeviceParameter(TString(name), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                             new TValueConverter<float>(TRange<float>(0.0f, 1.0f), TString(), TString(),
                                                        TString(u"%.3f"), TString(u"%g")));
}

// The list is empty between the two loops. A rebuild started by its notifiers at that point still
// gets a valid formula, because FormulaText answers an empty one with "0.0".
void ReplaceFormulaParagraphs(TObservableList<TObservableBaseType<TString>>& list, const TString& text) {
  while (list.Count() > 0) {
    list.RemoveAt(list.Count() - 1);
  }
  for (const TString& line : text.SplitLines()) {
    list.Append(line);
  }
}

// Concatenated with one space between neighbours.
TString JoinedFormulaParagraphs(const TObservableList<TObservableBaseType<TString>>& list) {
  TStringDeque parts;
  for (int index = 0; index < list.Count(); ++index) {
    parts.push_back(list.At(index)->Value());
  }
  return TString::Join(parts, TString(u" "));
}

}  // namespace

// ---- the chunk

TFormulaLuaSource::TFormulaLuaSource(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

TFormulaLuaSource::~TFormulaLuaSource() = default;

// ---- the device

TString TFormulaMetaDevice::DeviceName() { return TString(u"*Formula"); }

const std::vector<TString>& TFormulaMetaDevice::VariableNames() {
  // Made once and kept for the process (texts outlive the memory system's shut-down).
  static const std::vector<TString>* const names = [] {
    auto* list = new std::vector<TString>();
    for (const char* name : {"A", "B", "C", "PLAYING", "BEATS", "SAMPLES", "LINES", "SRATE", "BPM", "LPB", "TPL", "SPL",
                             "TICK", "LINE", "LINEF", "NUMLINES", "SEQPOS", "TICKCOUNTER", "LINECOUNTER",
                             "LINEFCOUNTER", "SAMPLECOUNTER", "PI", "TWOPI", "INF", "INFDB", "OUTPUT"}) {
      list->emplace_back(name);
    }
    return list;
  }();
  return *names;
}

TFormulaMetaDevice::TFormulaMetaDevice()
    : TMetaDevice(DeviceName(), TString(), TString(), 1),
      mInputNameA(TString(u"A")),
      mInputNameB(TString(u"B")),
      mInputNameC(TString(u"C")),
      mInfoText(TString(kFormulaNotCompiledText)),
      mShortInfoText(TString(kFormulaNotCompiledText)),
      mpInputA(MakeFormulaInput(u"A")),
      mpInputB(MakeFormulaInput(u"B")),
      mpInputC(MakeFormulaInput(u"C")) {
  AddObservableListMember(mFormulaParagraphs, LUMBO_MEMBER_ELEMENT_NAME(mFormulaParagraphs),
                          kXmlReadWrite | kUndoable);
  AddObservableListMember(mFunctionsParagraphs, LUMBO_MEMBER_ELEMENT_NAME(mFunctionsParagraphs),
                          kXmlReadWrite | kUndoable);
  AddObservableMember(mInputNameA, LUMBO_MEMBER_ELEMENT_NAME(mInputNameA), kXmlReadWrite | kUndoable);
  AddObservableMember(mInputNameB, LUMBO_MEMBER_ELEMENT_NAME(mInputNameB), kXmlReadWrite | kUndoable);
  AddObservableMember(mInputNameC, LUMBO_MEMBER_ELEMENT_NAME(mInputNameC), kXmlReadWrite | kUndoable);
  // Unlike the members above, this one is not undoable: showing or hiding the editor is saved but
  // makes no undo step.
  AddObservableMember(mEditorVisible, LUMBO_MEMBER_ELEMENT_NAME(mEditorVisible), kXmlReadWrite);
  // The audio side takes every input change at once and evaluates on it.
  for (TFilterDeviceParameter* input : {mpInputA.Get(), mpInputB.Get(), mpInputC.Get()}) {
    input->SetAppliedImmediately(1);
  }
  AddParameterMember(mpInputA.Get(), TString(u"mpInputA"));
  AddParameterMember(mpInputB.Get(), TString(u"mpInputB"));
  AddParameterMember(mpInputC.Get(), TString(u"mpInputC"));
  RegisterLinkTrack();
  RegisterLinkEffect();
  RegisterLinkParameter();
  for (TObservable* watched : std::initializer_list<TObservable*>{&mFormulaParagraphs, &mFunctionsParagraphs,
                                                                   &mInputNameA, &mInputNameB, &mInputNameC}) {
    WatchForPresetChange(*watched);
  }
  InitTypeName();

  // The lists have no notifiers of this device yet, so filling them causes no rebuilds; the
  // BuildLuaSource call at the end covers them all.
  mFormulaParagraphs.Append(TString(kFormulaDefaultFormula));
  for (const TString& line : TString(kFormulaDefaultFunctions).SplitLines()) {
    mFunctionsParagraphs.Append(line);
  }
  mpInputA->AudioValue().SetValue(1.0f);
  mpInputB->AudioValue().SetValue(1.0f);
  mpInputC->AudioValue().SetValue(0.5f);

  // The parameters were created with the same names A, B and C, so no first call of
  // OnInputNameChanged is needed.
  for (TObservableBaseType<TString>* name : {&mInputNameA, &mInputNameB, &mInputNameC}) {
    name->AddDidChangeNotifier<&TFormulaMetaDevice::OnInputNameChanged>(this);
  }
  for (auto* list : {&mFormulaParagraphs, &mFunctionsParagraphs}) {
    // One observable reports added and removed paragraphs, the other edits within a paragraph; the
    // source depends on both.
    list->GetListChangedObservable().AddNotifier(this, &TFormulaMetaDevice::OnFormulaTextChanged);
    list->ElementChangedObservable().AddNotifier(this, &TFormulaMetaDevice::OnFormulaTextChanged);
  }
  BuildLuaSource();
}

// Detaches what the constructor attached while the members still exist, so a late notification
// can't reach a half-destroyed device. A notifier added there needs its counterpart here.
TFormulaMetaDevice::~TFormulaMetaDevice() {
  for (auto* list : {&mFormulaParagraphs, &mFunctionsParagraphs}) {
    list->GetListChangedObservable().RemoveNotifier(this, &TFormulaMetaDevice::OnFormulaTextChanged);
    list->ElementChangedObservable().RemoveNotifier(this, &TFormulaMetaDevice::OnFormulaTextChanged);
  }
  for (TObservableBaseType<TString>* name : {&mInputNameA, &mInputNameB, &mInputNameC}) {
    name->RemoveDidChangeNotifier<&TFormulaMetaDevice::OnInputNameChanged>(this);
  }
}

// The notifier doesn't tell which name changed, so all three are copied. Only the display names
// follow: the Lua function keeps its arguments A, B and C, and renaming an input breaks no
// formula.
void TFormulaMetaDevice::OnInputNameChanged() {
  mpInputA->DisplayName().SetValue(mInputNameA.Value());
  mpInputB->DisplayName().SetValue(mInputNameB.Value());
  mpInputC->DisplayName().SetValue(mInputNameC.Value());
}

void TFormulaMetaDevice::OnFormulaTextChanged(TObservable* sender, int code) {
  // A device being read rebuilds once, after reading.
  if (code == TObservable::kDidChange && !IsLoading()) {
    BuildLuaSource();
  }
}

// Yields a single line for the return statement in BuildLuaSource: the paragraphs "A *" and "B"
// become "A * B". Text that is empty or only blanks becomes "0.0", because "return ()" is not
// valid Lua.
TString TFormulaMetaDevice::FormulaText() const {
  TString text = JoinedFormulaParagraphs(mFormulaParagraphs);
  if (!text.IsEmpty()) {
    text.ReplaceChar(u'\r', u' ');
    text.ReplaceChar(u'\n', u' ');
  }
  text.ExpandTabs(2);
  text.TrimRight();
  text.TrimLeft();
  if (text.IsEmpty()) {
    text = TString(u"0.0");
  }
  return text;
}

void TFormulaMetaDevice::BuildLuaSource() {
  TStringDeque lines;
  for (int index = 0; index < mFunctionsParagraphs.Count(); ++index) {
    lines.push_back(mFunctionsParagraphs.At(index)->Value());
  }
  // The user's functions stand before this line at chunk level, so that their local functions and
  // variables are visible inside the formula function.
  lines.emplace_back(u"function __process_formula__ (A, B, C)");
  // In Lua the parentheses also cut a call with several results down to its first.
  TString body(u"  return (");
  body += FormulaText();
  body += TString(u")");
  lines.push_back(body);
  lines.emplace_back(u"end");
  const TPtr<TFormulaLuaSource> source(
      new TFormulaLuaSource(TString::Join(lines, TString(u"\n")).ToBytes(TString::kEncodingUtf8)));
  // The event object carries the new chunk. It has no listeners of its own, so it borrows those
  // registered at mLuaSourceChanged.
  const TPtr<TFormulaLuaSourceChangedObservable> event(new TFormulaLuaSourceChangedObservable(source));
  event->CopyNotifiersFrom(mLuaSourceChanged);
  // Sent before the swap, so a listener that calls LuaSource now still gets the previous chunk.
  event->Notify(TObservable::kWillChange);
  // After the swap this pointer holds the previous chunk. It is declared outside the locked block
  // so that releasing the chunk, and perhaps freeing its memory, happens once the spin lock is
  // open again.
  TPtr<TFormulaLuaSource> old = source;
  {
    const TSpinLockGuard guard(&mLuaSourceLock);
    std::swap(mpLuaSource, old);
  }
  event->Notify(TObservable::kDidChange);
}

// The returned pointer is copied before the guard lets go, so a swap on another thread can't free
// the chunk between reading the pointer and counting the reference.
TPtr<TFormulaLuaSource> TFormulaMetaDevice::LuaSource() const {
  const TSpinLockGuard guard(&mLuaSourceLock);
  return mpLuaSource;
}

// Folds a formula of several paragraphs into one, with tabs and outer blanks treated as in
// FormulaText. The text must be collected before the list is emptied. With no or one paragraph
// nothing is touched, so no change is reported.
void TFormulaMetaDevice::JoinFormulaParagraphs() {
  if (mFormulaParagraphs.Count() <= 1) {
    return;
  }
  TString text = JoinedFormulaParagraphs(mFormulaParagraphs);
  text.ExpandTabs(2);
  text.TrimRight();
  text.TrimLeft();
  while (mFormulaParagraphs.Count() > 0) {
    mFormulaParagraphs.RemoveAt(mFormulaParagraphs.Count() - 1);
  }
  mFormulaParagraphs.Append(text);
}

// The replaced paragraphs reach BuildLuaSource through the list notifiers, so there is no direct
// call here.
void TFormulaMetaDevice::ResetPropertiesToDefaults() {
  TMetaDevice::ResetPropertiesToDefaults();
  mInputNameA.SetValue(TString(u"A"));
  mInputNameB.SetValue(TString(u"B"));
  mInputNameC.SetValue(TString(u"C"));
  ReplaceFormulaParagraphs(mFunctionsParagraphs, TString(kFormulaResetFunctions));
  ReplaceFormulaParagraphs(mFormulaParagraphs, TString(kFormulaResetFormula));
}

void TFormulaMetaDevice::UpdateDisplayName() { SetLinkTargetName(DeviceName()); }

// Rebuilds even after a failed load, because part of the text may have been replaced while
// rebuilds were held back.
void TFormulaMetaDevice::OnAfterLoading(bool succeeded) {
  TMetaDevice::OnAfterLoading(succeeded);
  BuildLuaSource();
}

// ---- the audio side's reports

TFormulaDeviceShowErrorCommand::TFormulaDeviceShowErrorCommand(const TString& message, int type,
                                                               const TPtr<TFormulaMetaDevice>& device)
    : mMessage(message), mType(type), mpDevice(device) {}

// Lua puts the chunk's name in brackets before the line number, so cutting after the first "]:"
// turns [string "x"]:3: oops into "3: oops". A message without that mark is kept whole, and line
// breaks and tabs become spaces to keep it on one line.
TString TFormulaDeviceShowErrorCommand::ShortText(const TString& message) {
  const int found = message.Find(TString(u"]:"), 0);
  TString text = found >= 0 ? message.SubString(found + 2) : message;
  text.ReplaceChar(u'\r', u' ');
  text.ReplaceChar(u'\n', u' ');
  text.ReplaceChar(u'\t', u' ');
  return text;
}

void TFormulaDeviceShowErrorCommand::Execute() {
  if (!mpDevice) {
    return;
  }
  // The type is set before the texts, so a listener reacting to a new text already finds the type
  // that belongs to it.
  mpDevice->mInfoTextType.SetValue(mType);
  mpDevice->mInfoText.SetValue(mMessage);
  mpDevice->mShortInfoText.SetValue(ShortText(mMessage));
}
