#pragma once

// The editor of a scripted phrase, shown instead of the phrase editor's grid while the phrase
// plays its script: here its least form, a view the phrase editor places; the text editor, the
// parameters and the preview fill it in place.
//
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TKorvaneSong;

class TPhraseScriptEditorView : public TView {
public:
  explicit TPhraseScriptEditorView(TKorvaneSong* song) : mSong(song) {}

private:
  TWeakPtr<TKorvaneSong> mSong;
};
