#pragma once

// TLumboApp and TLumboPluginApp: the product's application classes. The instance factory
// makes a TLumboPluginApp for each plug-in instance and starts it (TApplication::Start).
//
// TLumboApp fills the application's hooks with the product's work: loading the preferences
// (one more preferences user, the instance's TLumboPrefs), the scripting tools' start and the
// native devices' registration, the welcome message, and the idle step: the first visible
// main window of the process starts the automatic update check once, the audio devices get
// their idle call, the Audio role's queued commands run here while the host drives no audio
// and no thread serves that role, and the MIDI devices get theirs.
//
// TLumboPluginApp checks the resource folder first: without its "Skin" folder the plug-in
// cannot start, and an error box says which "<name>.res" folder is missing. It shows no
// pre-release notice and tells crashes the plug-in's way (mode 1: the instance is disabled,
// the host goes on); its crash backups are the instance's state.
//
// GUI thread; the idle step may act as the Audio role.

#include "views/application/KorvaneSongViewsApp.h"

#include <vector>

class TKeyboardBindings;

// One editor's key-binding table: its category and the function that registers the category
// (with its scope) and its bindings.
struct TLumboKeyBindingTable {
  const char16_t* mCategory = nullptr;
  void (*mRegister)(TKeyboardBindings& bindings) = nullptr;
};

// The editors' tables in the order they register, after the "Global" category: "Disk Browser";
// "Phrase Editor"; "Phrase Map" and "Phrase Script Editor"; "Sample Editor"; "Sample
// Keyzones", "Sample FX Mixer" and "Sample Modulation Matrix"; "Automation" and "DSP Chain".
// An editor that brings a table adds its entry at its place in this order.
std::vector<TLumboKeyBindingTable> LumboEditorKeyBindingTables();

class TLumboApp : public TKorvaneSongViewsApp {
public:
  // "Korvane Lumbo".
  TString ProductFullName() const;

  void LoadPreferences() override;
  // Saves and releases the preferences with the user that LoadPreferences added.
  void SaveAndReleasePreferences() override;
  bool Initialize(const TStringDeque& arguments) override;
  // The framework's after-start hook: the welcome message.
  void OnStarted() override { OnInitialized(); }
  // "Successfully initialized. Welcome to Korvane Lumbo." (status); true.
  bool OnInitialized() override;
  // Into the main window's key-binding document, on every rebuild: the scripting tools'
  // bindings, the note-keys flag, "Global", the application's Document and Clipboard groups,
  // each editor table of mKeyBindingTables in order, and last the one validation pass.
  void RegisterKeyBindings() override;
  void OnIdle() override;
  // Raises the open preferences dialog; else builds the panes Keys, Files, GUI and Theme and a
  // dialog that writes the product's preferences to "Config.xml" in the user settings folder
  // when it closes.
  void ShowPreferences() override;

  // LumboEditorKeyBindingTables at construction.
  std::vector<TLumboKeyBindingTable> mKeyBindingTables = LumboEditorKeyBindingTables();
  void ShowAboutDialog() override {}

private:
  // LoadPreferences counted this application among the preferences' users.
  bool mHoldsPreferencesUser = false;
};

class TLumboPluginApp : public TLumboApp {
public:
  TLumboPluginApp();

  bool ShowsPreReleaseNotice() const override { return false; }
  // The first argument is the plug-in file's path (else the library's own).
  bool Initialize(const TStringDeque& arguments) override;
  void OnDocumentSet(TDocumentRoot* document) override {}
  // An instance's crash backup is its instrument as the host's state holds it: an instrument
  // file (".xkvi").
  TString CrashBackupFileFilter() const override;
  bool SaveCrashBackupFile(const TString& path) override;
};

// Tests: what starts the automatic update check (CheckForUpdates with mode 0 when null), and
// forgetting that this process started it.
void SetAutomaticUpdateCheckForTesting(void (*start)(int mode));
void ForgetAutomaticUpdateCheckForTesting();
