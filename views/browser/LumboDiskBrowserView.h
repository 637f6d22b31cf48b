#pragma once

// TLumboDiskBrowserView: the instrument's disk browser. Its type selects the "Disk Browser"
// key bindings while the focus lies inside it; its rows are those of the own file kinds.
// GUI thread only.

#include "views/browser/DiskBrowserView.h"

class TLumboDiskBrowserView : public TDiskBrowserView {
public:
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) override;
  // The lists leave their keys to the "Disk Browser" bindings.
  bool KeysGoToKeyBindings(const TKeyboardKey& key, int released, int repeat) override { return true; }
};
