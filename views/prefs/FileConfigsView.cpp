/*
 * Passes the two texts and the icon path to the titled pane base; the second class inherits them
 * unchanged.
 */
#include "views/prefs/FileConfigsView.h"

TKorvaneFileConfigsView::TKorvaneFileConfigsView()
    : TTitledPreferencePaneView(u"Im/Export Preferences", u"Files", u"Icons/PrefsImport.bmp") {}

TKorvaneFileConfigsView::~TKorvaneFileConfigsView() = default;

TLumboFileConfigsView::TLumboFileConfigsView() = default;

TLumboFileConfigsView::~TLumboFileConfigsView() = default;
