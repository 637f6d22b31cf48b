#include "views/prefs/GuiConfigsView.h"

TKorvaneGuiConfigsView::TKorvaneGuiConfigsView()
    : TTitledPreferencePaneView(u"GUI Preferences", u"GUI", u"Icons/PrefsGui.bmp") {}

TKorvaneGuiConfigsView::~TKorvaneGuiConfigsView() = default;

TLumboGuiConfigsView::TLumboGuiConfigsView() = default;

TLumboGuiConfigsView::~TLumboGuiConfigsView() = default;
