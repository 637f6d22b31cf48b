#pragma once

// TKorvaneSongViewsApp: the song editors' application class, between the scripting tools'
// application and the product's. It answers for song documents ("*.xml" files), tells the
// product when a document becomes the current one, and keeps the framework's answers where the
// song views add nothing. The editors' own parts (the About dialog, the menus) come with the
// editor frame; until then the About dialog is the framework's.
//
// GUI thread.

#include "scripting/app/ScriptingToolApplication.h"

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
};
