#pragma once

// TInstrumentPhraseEditorPartsHost: what the phrase editor's parts (the column header,
// InstrumentPhraseEditorHeaderView.h, the properties panel, InstrumentPhraseEditorPropertiesView.h,
// and the script editor, PhraseScriptEditorView.h) ask of the editor that holds them, without
// knowing the editor. The editor (TInstrumentPhraseEditorView) implements it, so that the editor
// includes its parts and the parts never include the editor:
//
//   the parts ask                      for
//   PartsHostObject()                  the object whose death ends the hosting
//   PartsHostDragSource()              the source of a column title's drag (the editor)
//   PartsHostGrid()                    the line grid (the header's width and column places)
//   PlayStopPhrase(), PlayPhrase(), StopPhrase()
//                                      the editor's playback, which the script editor's keys run
//                                      after committing the script
//   ShownPhraseOf(song)                the phrase the editor shows (the header's and the
//                                      properties panel's phrase; no editor needed)
//
//   mHeader = new TInstrumentPhraseEditorHeaderView(this, song);  // in the editor
//   if (TInstrumentPhraseEditorPartsHost* editor = GetPhraseEditorHost()) editor->PlayPhrase();
//
// The script editor finds the plug-in instance's editor through GetPhraseEditorHost
// (PhraseEditorKeyBindings.h). GUI thread only.

class TGuiEventTarget;
class TInstrumentPhrase;
class TInstrumentPhraseEditorContentView;
class TKorvaneSong;
class TWeakReferenceable;

class TInstrumentPhraseEditorPartsHost {
public:
  // The selected phrase of the song's selected instrument, as the editor shows it.
  static TInstrumentPhrase* ShownPhraseOf(const TKorvaneSong* song);

  // ---- slots, in order
  virtual TWeakReferenceable* PartsHostObject() = 0;
  virtual TGuiEventTarget* PartsHostDragSource() = 0;
  virtual const TInstrumentPhraseEditorContentView& PartsHostGrid() const = 0;
  // Posted to the Audio role; StopPhrase needs no phrase.
  virtual void PlayStopPhrase() = 0;
  virtual void PlayPhrase() = 0;
  virtual void StopPhrase() = 0;

protected:
  TInstrumentPhraseEditorPartsHost() = default;
  virtual ~TInstrumentPhraseEditorPartsHost() = default;
};
