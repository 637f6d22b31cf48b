#pragma once

// Context menus in tests: the shipped pictures a menu draws (scroll arrows, check marks, key
// hints) copied into the test's resources, how many menus are open, and closing them all
// (their windows live until the test closes them).

#include "app/application/MenuEntry.h"
#include "app/windows/Window.h"
#include "base/core/Ptr.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

inline void CopyShippedContextMenuPictures(const std::string& resources) {
  CopyShippedScrollBarArrows(resources);
  for (const char* name : {"SwitchOn.bmp", "SwitchOff.bmp", "Clear.bmp", "KeyAlt_Pc.bmp"}) {
    std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/" + name,
                               resources + "Skin/Icons/" + name, std::filesystem::copy_options::overwrite_existing);
  }
}

inline int OpenContextMenuCount() {
  int count = 0;
  for (TWindow* window : TWindow::AllWindows()) {
    count += dynamic_cast<TContextMenu*>(window) != nullptr;
  }
  return count;
}

inline void CloseContextMenus() {
  const std::vector<TWindow*> windows = TWindow::AllWindows();
  for (TWindow* window : windows) {
    if (dynamic_cast<TContextMenu*>(window)) {
      const TPtr<TWindow> keep = window;
      window->DestroyNativeWindow();
    }
  }
}

// The entry of the name (UTF-8) among the entries, or null.
inline TPtr<TMenuEntry> FindMenuEntry(const TMenuEntry::TEntries& entries, const char* name) {
  for (const TPtr<TMenuEntry>& entry : entries) {
    if (entry->mName.ToStdString(TString::kEncodingUtf8) == name) {
      return entry;
    }
  }
  return nullptr;
}
