#pragma once

// TInstrumentPhraseScriptDevice: the document side of a phrase's script: the Lua text being
// edited (mParagraphs, one string per line), the text last committed to the player, the
// script's input parameters, and the compile and run-time error texts the player reports.
// It is a device so that its input parameters behave like any device parameter (macros and
// MIDI mappings drive them). The document side never compiles or runs a script: a commit hands
// the committed text to whoever listens to the content-changed event.
//
//   device.mParagraphs ... edited line by line (each change raises the pending edit count)
//   device.CommitScript();                  // undo step "Commit Script"; listeners get the text
//
// Everything here runs on the GUI thread; the player's reports are posted there.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/devices/FilterDevice.h"
#include "model/phrase/InstrumentPhraseScriptParameter.h"
#include "model/phrase/MotivixTypes.h"
#include "model/phrase/PhraseScriptContentChangedObservable.h"

#include <string>
#include <utility>
#include <vector>

class TInstrumentPhrase;
class TInstrumentPhraseGenerator;

// What a script device asks of the phrase that holds it (TInstrumentPhrase implements it): the
// phrase's index among its generator's phrases, whether it has a generator, and its name, which
// loading, saving and initialising a script set.
class TPhraseScriptHolder {
public:
  // -1 outside a generator.
  virtual int ScriptPhraseIndex() const = 0;
  virtual bool ScriptPhraseHasGenerator() const = 0;
  virtual TObservableBaseType<TString>& ScriptPhraseName() = 0;

protected:
  TPhraseScriptHolder() = default;
  virtual ~TPhraseScriptHolder() = default;
  TPhraseScriptHolder(const TPhraseScriptHolder&) = delete;
  TPhraseScriptHolder& operator=(const TPhraseScriptHolder&) = delete;
};

class TInstrumentPhraseScriptDevice : public TFilterDevice {
public:
  TInstrumentPhraseScriptDevice();
  ~TInstrumentPhraseScriptDevice() override;

  // ---- presets: ".lua" script files
  TString PresetTypeName() const override { return TString(u"Script"); }
  std::vector<TPresetFolder> PresetFolderNames() const override;
  TDirectory PresetFolderName() const override;
  TString PresetFileFilter() const override { return TString(u"*.lua"); }
  TStringDeque PresetFileExtensions() const override { return {TString(u"*.lua")}; }
  void ResetToDefaults() override { InitializeScript(); }
  // Reads a ".lua" file as lines (byte order sign, else UTF-8), undo step "Load Phrase Script";
  // the phrase takes the file's base name, the editor shows for quick-start scripts only.
  bool LoadPreset(const TString& path) override;
  // Writes the lines as UTF-8 joined by "\n".
  bool SavePreset(const TString& path) override;
  bool MovePresetFile(const TString& oldPath, const TString& newPath) override;

  // ---- document node
  // The loaded text is committed (not recorded); the parameter set is announced.
  void OnAfterLoading(bool succeeded) override;
  void OnBeginUndoRedo() override;
  void OnEndUndoRedo() override;

  // ---- the script text
  // Undo step "Commit Script": the committed lines become mParagraphs and the pending edit
  // count 0; when they differed, the content-changed listeners receive the committed text.
  // An undo or redo that changes the committed lines hands the listeners the restored text.
  void CommitScript();
  // The committed lines, each followed by "\n".
  TString CommittedScriptText() const;
  std::vector<TString> CommittedLines() const;
  // Undo step "Initialize Phrase Script": the five-line template, committed, the phrase named
  // after its place and the editor shown; nothing when the text already is the template.
  void InitializeScript();
  // Replaces mParagraphs by the lines (each change counts as an edit).
  void SetParagraphs(const std::vector<TString>& lines);
  std::vector<TString> Paragraphs() const;
  bool HasScriptText() const { return mParagraphs.Count() > 0; }

  // ---- input parameters
  // Undo step "Update Script Parameters": the parameters rebuilt from the compiled script's
  // descriptors, keeping values (clamped into the new ranges) and MIDI mappings by identifier;
  // macro mappings to the phrase's script parameters are removed. Nothing outside an
  // instrument's phrase generator.
  void UpdateScriptParameters(const std::vector<TPhraseScriptParameterInfo>& infos);
  // (identifier, value) of every input parameter, in list order.
  std::vector<std::pair<std::string, float>> InputParameterValues() const;
  const std::vector<TPhraseScriptParameterInfo>& ParameterInfos() const { return mParameterInfos; }
  // Code 3 whenever an input parameter's value changes.
  TObservableBang& InputValuesObservable() { return mInputValuesChanged; }

  // ---- errors the player reports
  bool HasCompileError() const { return !mCompileError.Value().IsEmpty(); }
  bool HasRuntimeError() const { return !mRuntimeError.Value().IsEmpty(); }
  TObservableBaseType<TString>& CompileError() { return mCompileError; }
  TObservableBaseType<TString>& RuntimeError() { return mRuntimeError; }

  // ---- run-time state
  // Raised by one (codes 2 and 3) for every edit of mParagraphs; 0 after a commit.
  TObservableBaseType<int>& PendingEditCount() { return mPendingEditCount; }
  // Listeners attach here; every commit that changed the text notifies a fresh
  // TPhraseScriptContentChangedObservable with the committed text (the sender of the call).
  TPhraseScriptContentChangedObservable& ContentChangedObservable() { return *mpContentChanged; }

  // The phrase that holds this device; null outside one.
  TPhraseScriptHolder* OwningPhrase() const;
  TDocumentList<TInstrumentPhraseScriptParameter>& InputParameters() const { return *mpInputParameters; }

  // True while a script editor's text field edits the lines; not saved.
  bool IsEditorAttached() const { return mEditorAttached; }
  void SetEditorAttached(bool attached) { mEditorAttached = attached; }

  TObservableBaseType<bool> mEditorVisible{true};
  TObservableList<TObservableBaseType<TString>> mParagraphs;

  // The limits of the audio run-time: 16 parameters, identifiers of 64 characters. False with
  // the message in the buffer (cut to fit) when the set breaks them.
  static constexpr int kMaxInputParameters = 16;
  static constexpr int kMaxIdentifierLength = 64;
  static constexpr int kErrorBufferSize = 1024;
  static bool CheckParameterSetLimits(const TMotivixParameterSet& set, char (&buffer)[kErrorBufferSize]);
  // The descriptors of a parameter set (texts cut to their capacities).
  static std::vector<TPhraseScriptParameterInfo> ParameterInfosOf(const TMotivixParameterSet& set);

private:
  void CountPendingEdit();
  void OnInputParameterAdded(TObservable* sender, int code);
  void OnInputParameterRemoved(TObservable* sender, int code);
  void MarkParametersChangedDuringUndo();
  void NotifyInputValuesChanged();
  // The commit without its undo name: true when the committed lines changed.
  bool CommitLines();
  // Hands the content-changed listeners a fresh event with the committed text.
  void NotifyContentChanged();

  TPtr<TDocumentList<TInstrumentPhraseScriptParameter>> mpInputParameters;
  // Undoable, not saved.
  TObservableList<TObservableBaseType<TString>> mCommittedLines;
  // The committed text when an undo or redo began: an undo or redo that changes it tells the
  // player.
  TString mCommittedTextBeforeUndo;
  TObservableBaseType<TString> mCompileError;
  TObservableBaseType<TString> mRuntimeError;
  TObservableBaseType<int> mPendingEditCount{0};
  TPtr<TPhraseScriptContentChangedObservable> mpContentChanged{new TPhraseScriptContentChangedObservable()};
  std::vector<TPhraseScriptParameterInfo> mParameterInfos;
  TObservableBang mInputValuesChanged;
  bool mParametersChangedDuringUndo = false;
  bool mEditorAttached = false;
};
