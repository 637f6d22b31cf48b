#pragma once

// The two modeless dialogs that show and edit a document's descriptive texts: "Instrument
// Info" (the selected instrument's name, comments and "Show comments after loading" flag; it
// follows the song's instrument selection while it is open) and "Song Comments" (the song's
// name, artist, comments and flag). Their widgets are bound directly to the document values,
// so every edit goes into the document at once: there is no OK and no Cancel.
//
//   new TInstrumentCommentsDialog(song);      // shown centred; lives as a window until closed
//   TInstrumentCommentsDialog::Instance();    // the open one, or null
//
// When the native window goes, the content view and with it the document references are
// released. TCommentsEditorFrame is the editor frame's answer to the document files: after a
// load with "Show comments after loading" it opens the dialog of the kind, unless one is
// open already. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "gui/windows/Dialog.h"
#include "views/prefs/SongViewsEditorFrame.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <functional>

class TDynamicColumnLayoutView;
class TKorvaneInstrument;
class TKorvaneSong;
class TMultilineTextField;
class TObservable;
class TTextField;
template <class T>
class TSwitchButton;

class TInstrumentCommentsDialogView : public TView {
public:
  // Null shows an empty view.
  explicit TInstrumentCommentsDialogView(TKorvaneInstrument* instrument);

  TKorvaneInstrument* Instrument() const { return mInstrument.Get(); }
  TTextField* NameField() const { return mNameField.Get(); }
  TMultilineTextField* CommentsField() const { return mCommentsField.Get(); }
  TSwitchButton<bool>* ShowAfterLoadingSwitch() const { return mShowAfterLoading.Get(); }

  // The selected preset's file name without the instrument extension, else its name.
  TString InstrumentName();
  // The selected preset's name (its library kept) and the instrument's name.
  void SetInstrumentName(TString name);

private:
  TPtr<TKorvaneInstrument> mInstrument;
  TPtr<TDynamicColumnLayoutView> mLayout;
  TPtr<TTextField> mNameField;
  TPtr<TMultilineTextField> mCommentsField;
  TPtr<TSwitchButton<bool>> mShowAfterLoading;
};

class TSongCommentsDialogView : public TView {
public:
  // Null shows an empty view.
  explicit TSongCommentsDialogView(TKorvaneSong* song);

  TKorvaneSong* Song() const { return mSong.Get(); }
  TTextField* SongNameField() const { return mSongNameField.Get(); }
  TTextField* ArtistField() const { return mArtistField.Get(); }
  TMultilineTextField* CommentsField() const { return mCommentsField.Get(); }
  TSwitchButton<bool>* ShowAfterLoadingSwitch() const { return mShowAfterLoading.Get(); }

private:
  TPtr<TKorvaneSong> mSong;
  TPtr<TDynamicColumnLayoutView> mLayout;
  TPtr<TTextField> mSongNameField;
  TPtr<TTextField> mArtistField;
  TPtr<TMultilineTextField> mCommentsField;
  TPtr<TSwitchButton<bool>> mShowAfterLoading;
};

class TInstrumentCommentsDialog : public TGloballyAccessible<TInstrumentCommentsDialog>, public TDialog {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotInstrumentCommentsDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotInstrumentCommentsDialogPrevious;

  explicit TInstrumentCommentsDialog(TKorvaneSong* song);
  ~TInstrumentCommentsDialog() override;

  // The open dialog is brought to front; else a new one opens.
  static void ShowOrCreate(TKorvaneSong* song);
  // An instance exists and its native window is there.
  static bool IsDialogOpen();

  void OnClosed() override;

  TInstrumentCommentsDialogView* ContentView() const { return mContentView.Get(); }

private:
  void OnSelectedInstrumentChanged(TObservable* sender, int code);

  TPtr<TInstrumentCommentsDialogView> mContentView;
  TWeakPtr<TKorvaneSong> mSong;
};

class TSongCommentsDialog : public TGloballyAccessible<TSongCommentsDialog>, public TDialog {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSongCommentsDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotSongCommentsDialogPrevious;

  explicit TSongCommentsDialog(TKorvaneSong* song);

  static bool IsDialogOpen();

  void OnClosed() override;

  TSongCommentsDialogView* ContentView() const { return mContentView.Get(); }

private:
  TPtr<TSongCommentsDialogView> mContentView;
};

// The editor frame of the GUI as the document files see it: the song views' file preferences,
// the comments dialogs after a load, and the application's start-up. Takes the instance's slot
// over from the preferences' own frame while it lives.
class TCommentsEditorFrame : public TSongViewsEditorFrame {
public:
  explicit TCommentsEditorFrame(const TKorvaneSongViewsPrefs& prefs);

  void ShowInstrumentComments(TKorvaneSong& song) override;
  void ShowSongComments(TKorvaneSong& song) override;
  bool HasFinishedStartUp() const override;

  // Answers in place of the application (tests, hosts that start the editor early).
  std::function<bool()> mStartUpFinished;
};
