#include "views/common/EditorPageSwitcher.h"

void ShowKeyzoneEditorTab() {
  if (TEditorPageSwitcher* pages = TEditorPageSwitcher::Instance()) {
    pages->ShowKeyzoneEditor();
  }
}

void ShowWaveformEditorTab() {
  if (TEditorPageSwitcher* pages = TEditorPageSwitcher::Instance()) {
    pages->ShowWaveformEditor();
  }
}

void ShowModulationEditorTab() {
  if (TEditorPageSwitcher* pages = TEditorPageSwitcher::Instance()) {
    pages->ShowModulationEditor();
  }
}

void ShowEffectsEditorTab() {
  if (TEditorPageSwitcher* pages = TEditorPageSwitcher::Instance()) {
    pages->ShowEffectsEditor();
  }
}
