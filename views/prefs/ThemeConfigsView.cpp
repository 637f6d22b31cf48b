#include "views/prefs/ThemeConfigsView.h"

TThemeConfigsView::TThemeConfigsView()
    : TTitledPreferencePaneView(u"Theme Preferences", u"Theme", u"Icons/PrefsThemes.bmp") {}

TThemeConfigsView::~TThemeConfigsView() = default;
