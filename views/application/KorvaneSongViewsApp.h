#pragma once

// TKorvaneSongViewsApp: the song editors' application class, between the scripting tools'
// application and the product's. It answers for song documents ("*.xml" files), tells the
// product when a document becomes the current one, and keeps the framework's answers where the
// song views add nothing. The editors' own parts (the About dialog, the menus) come with the
// editor frame; until then the About dialog is the framework's.
//
// GUI thread.

#include "model/devices/ContentLibraries.h"
#include "scripting/app/ScriptingToolApplication.h"

#include <atomic>
#include <vector>

class TKorvaneSongViewsApp : public TScriptingToolApplication {
public:
  // True while a document is set.
  bool HasDocument() const override;
  // The one text of DocumentFileFilter.
  TStringDeque DocumentFilePatterns() const override;
  // "*.xml".
  TString DocumentFileFilter() const override;
  bool ShowsPreReleaseNotice() const override { return true; }
  bool OnInitialized() override { return true; }
  void OnIdle() override {}
  // A document became the current one.
  virtual void OnDocumentSet(TDocumentRoot* document) = 0;

  // ---- dropped and opened files
  // True when a path is of one of the file handler's ten kinds or a content library bundle;
  // a path that names no regular file (a pipe, a device, a socket) counts for nothing.
  bool CanOpenFiles(const TStringDeque& paths) const override;
  // Paths that name no regular file are refused, each with a status message. Installs the
  // library bundles among the others behind a progress dialog ("Installing Content
  // Library"), asking before one replaces an installed library; without bundles, hands the
  // files to the disk browser. Cancel in that question abandons the whole drop.
  void OpenFiles(const TStringDeque& paths) override;
  // The install task of the progress dialog (its codes), run on the dialog's task thread (the
  // GUI Idle role) and read from the dialog: public for tests.
  void RunInstallTask(int code);
  float InstallProgress() const;
  TString InstallStatusText() const;

private:
  std::vector<TString> mPendingLibraries;
  std::atomic<int> mInstallIndex{-1};
  TString mInstallError;
  TString mInstallReport;
  // This instance's progress and cancel: two instances installing at once never meet.
  TContentLibraryInstallState mInstallState;
};
