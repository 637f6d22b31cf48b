#pragma once

// TSongViewsEditorFrame: the editor frame as the document files ask it (validation before
// loading and after saving, the format of saved sample data, automatic backups and playing a
// song after loading), answered from the song views preferences that own it. The song views
// preferences register it while they live, unless another frame registered first; a frame
// view of the GUI that shows the comments dialogs and switches the current document takes
// the slot over by registering itself. Until then no dialog opens, start-up never counts as
// finished and no song becomes the current document here.
//
// It is built beside the preferences it answers from, in KorvaneSongViewsPrefs.cpp: the
// preferences make it, and it reads their members; this header names them only.
//
// Every call happens on the thread that loads and saves documents (the GUI thread).

#include "model/hooks/EditorFrameHook.h"

class TKorvaneSongViewsPrefs;

class TSongViewsEditorFrame : public TEditorFrameHook {
public:
  explicit TSongViewsEditorFrame(const TKorvaneSongViewsPrefs& prefs);
  ~TSongViewsEditorFrame() override;
  TSongViewsEditorFrame(const TSongViewsEditorFrame&) = delete;
  TSongViewsEditorFrame& operator=(const TSongViewsEditorFrame&) = delete;

  bool ValidateDocumentsOnLoad() const override;
  bool ValidateDocumentsOnSave() const override;
  TSampleExportMode SampleExportMode() const override;
  void ShowInstrumentComments(TKorvaneSong& song) override {}
  TBackupPreferences BackupPreferences() const override;

protected:
  // The frame of the GUI: takes the slot over from whoever holds it, and at its end hands it
  // back to the preferences' own frame while the preferences still live.
  struct TTakeSlotOver {};
  TSongViewsEditorFrame(const TKorvaneSongViewsPrefs& prefs, TTakeSlotOver);

private:
  const TKorvaneSongViewsPrefs& mPrefs;
  bool mTookSlotOver = false;
};
