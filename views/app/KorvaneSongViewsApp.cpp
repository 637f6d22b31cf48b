#include "views/app/KorvaneSongViewsApp.h"

bool TKorvaneSongViewsApp::HasDocument() const { return Document() != nullptr; }

TStringDeque TKorvaneSongViewsApp::DocumentFilePatterns() const { return TStringDeque{DocumentFileFilter()}; }

TString TKorvaneSongViewsApp::DocumentFileFilter() const { return TString(u"*.xml"); }
