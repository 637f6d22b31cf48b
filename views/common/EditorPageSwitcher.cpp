/*
 * Four free functions pass a member pointer to one helper, which looks up the current switcher on
 * each call. True means that a switcher received the call, not that its page became visible.
 */
#include "views/common/EditorPageSwitcher.h"

namespace {

bool ShowSwitcherPage(void (TEditorPageSwitcher::*show)()) {
  TEditorPageSwitcher* pages = TEditorPageSwitcher::Instance();
  if (pages) {
    (pages->*show)();
  }
  return pages != nullptr;
}

}  // namespace

bool ShowKeyzoneEditorTab() { return ShowSwitcherPage(&TEditorPageSwitcher::ShowKeyzoneEditor); }

bool ShowWaveformEditorTab() { return ShowSwitcherPage(&TEditorPageSwitcher::ShowWaveformEditor); }

bool ShowModulationEditorTab() { return ShowSwitcherPage(&TEditorPageSwitcher::ShowModulationEditor); }

bool ShowEffectsEditorTab() { return ShowSwitcherPage(&TEditorPageSwitcher::ShowEffectsEditor); }
