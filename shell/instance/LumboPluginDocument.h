#pragma once

// TLumboPluginDocument: the document part of a plug-in instance. It owns the instance's song,
// cut down to one track and one instrument, and shows that instrument to the host: its
// phrases as the 128 host programs, its 8 macros as the host's parameters, and the whole
// instrument as the state chunk.
//
// Programs: 0 plays no phrase ("No Phrase"), 1 to 126 the phrase at program - 1 (its name;
// beyond the last phrase "%.2X - Empty"), 127 the phrases through the key map ("Phrase
// Keymap"). Parameters: macro i as its normalised value; named after the macro once it drives
// something, "Macro <i + 1> (N/A)" before.
//
// The state chunk is exactly the bytes of an instrument file of the bound instrument (a zip
// archive with "Instrument.xml"), made in memory, so that a full disk or an unwritable
// temporary folder never costs the host the instrument; the host's bytes are read from memory
// for the same reason. A save that fails is logged and shown, and answers the last state saved
// or loaded (empty only before any): the host is never handed an empty state in place of one it
// had. A chunk that fails to load leaves the bound instrument, is logged and shown, and is kept:
// every save answers it byte for byte until another instrument is bound (the user loads or
// replaces one, or a later chunk loads), so the host's project never loses the instrument to a
// load that failed.
//
// The bound instrument is always the song's selected one (null without instruments); the
// document follows the selection, and tells the host shells through its four bangs (code 3).
// An undoable change set of the song reaches the shell as one Begin/EndParameterChanges pair.
// The state stamp counts the song's maneuvers that stored or continued an undo step and the
// instruments bound, beside the undo history's current step (which undo and redo move).
//
// Threads: the document observes for the GUI role; changes made on other threads (the file
// thread while loading) reach it posted to that role. SetCurrentProgram may be called from any
// thread; saving and loading the chunk take the GUI role on the calling host thread.

#include "base/core/Ptr.h"
#include "document/Observable.h"
#include "formats/documents/DocumentFiles.h"
#include "shell/instance/AudioPluginShell.h"
#include "shell/instance/SpilledBytes.h"

class TInstrumentMacroParameter;
class TKorvaneInstrument;
class TLumboSong;

class TLumboPluginDocument : public TAudioPluginShell::TDocument {
public:
  // 1.4.4 as major × 65536 + minor × 256 + patch.
  static constexpr int kPluginVersion = 0x10404;
  // "KLBX", the first character in the most significant byte.
  static constexpr int32_t kPluginUniqueId = 0x4B4C4258;
  static constexpr int kProgramCount = 128;
  static constexpr int kParameterCount = 8;

  TLumboPluginDocument();
  ~TLumboPluginDocument() override;

  int PluginVersion() const override { return kPluginVersion; }
  int32_t PluginUniqueId() const override { return kPluginUniqueId; }
  bool IsInstrument() const override { return true; }

  int ProgramCount() const override { return kProgramCount; }
  int CurrentProgram() const override;
  // At once on the GUI thread; from any other thread through the phrase generator's posted
  // setter.
  void SetCurrentProgram(int program) override;
  TObservable& ProgramChangedObservable() override { return mProgramChanged; }
  TString ProgramName(int program) const override;
  // Renames the phrase of a program 1 to 126 that has one; nothing for the others.
  void SetProgramName(int program, const TString& name) override;
  TObservable& ProgramNamesObservable() override { return mProgramNamesChanged; }

  int ParameterCount() const override { return kParameterCount; }
  float ParameterValue(int index) const override;
  void SetParameterValue(int index, float value) override;
  TObservable& ParameterObservable(int index) override;
  TObservable& ParametersReplacedObservable() override { return mParametersReplaced; }
  TObservable& ParameterInfosObservable() override { return mParameterInfosChanged; }
  TString ParameterValueText(int index, float value) const override;
  // A value outside the macro's range is taken as the nearest end.
  bool ParameterValueFromText(int index, const TString& text, float& value) const override;
  TParameterInfo ParameterInfo(int index) const override;
  // A macro that has no mapping.
  bool IsParameterUnused(int index) const override;

  uint64_t StateStamp() const override;
  std::vector<uint8_t> SaveState() override;
  // Copies the bytes before anything else and keeps that copy as the last state, so the
  // host's buffer is read in place: it need not outlive the call.
  void LoadState(std::span<const uint8_t> bytes) override;
  void LoadStateFrom(std::span<const uint8_t> bytes) override { LoadState(bytes); }

  TLumboSong& Song() const { return *mpSong; }
  // Null while the song has no instrument.
  TKorvaneInstrument* Instrument() const { return mpInstrument.Get(); }

private:
  // The macro of the bound instrument; null without one or outside 0..7.
  TInstrumentMacroParameter* Macro(int index) const;
  // Binds the song's selected instrument, moving this document's notifiers to it.
  void RebindInstrument();
  // What tells a stored undo step from the one before: the history's length and current
  // step, and the last maneuver with its record count (a continued one grows).
  struct THistoryMark {
    int mCount = 0;
    int mCurrent = -1;
    const void* mLast = nullptr;
    int mLastRecords = 0;
    bool operator==(const THistoryMark&) const = default;
  };
  THistoryMark HistoryMark() const;

  // Calls visit(observable, notifier) for each notifier the document keeps on an instrument.
  template <class TVisit>
  void ForEachInstrumentNotifier(TKorvaneInstrument& instrument, TVisit visit);
  void AttachInstrumentNotifiers(TKorvaneInstrument& instrument);
  void DetachInstrumentNotifiers(TKorvaneInstrument& instrument);

  void OnSongManeuverBegun();
  void OnSongManeuverEnded();
  void OnSelectedInstrumentChanged();
  void TellParameterInfosChanged();
  void TellProgramChanged();
  void TellProgramNamesChanged();

  // The writers of document files that the model's preset slots reach (instruments, chains,
  // modulation sets, phrases, multi-samples), for this instance while the document lives.
  TDocumentFiles mDocumentFiles;
  TObservableBang mParameterInfosChanged;
  TObservableBang mProgramChanged;
  TObservableBang mProgramNamesChanged;
  TObservableBang mParametersReplaced;
  // What ParameterObservable answers while no instrument is bound.
  TObservableBang mNoParameter;
  TPtr<TKorvaneInstrument> mpInstrument;
  TPtr<TLumboSong> mpSong;
  // The history as the open maneuver found it, and the edits counted for the state stamp.
  THistoryMark mMarkAtManeuverBegin;
  uint64_t mStateEdits = 0;
  // The last state saved or loaded whole: what a failed save answers. Kept in a file, not in
  // memory, where the temporary folder allows.
  TSpilledBytes mLastState;
  // The host's chunk that failed to load, while no other instrument was bound since: what
  // every save answers.
  std::vector<uint8_t> mRefusedState;
};
