#pragma once

// What the device list tests share: plain device kinds, the rows as indented texts and
// finding one of them.

#include "gui/widgets/NodeListViewNode.h"
#include "gui/widgets/lists/NodeListView.h"
#include "model/devices/DeviceDescription.h"
#include "tests/views/DeviceViewTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

// A device kind whose three names are the display name.
inline TDeviceDescription DeviceListKind(const char* path, const char* identifier, const char* display) {
  TDeviceDescription kind;
  kind.mDevicePath = TString(path);
  kind.mDeviceName = TString(identifier);
  kind.mDisplayName = TString(display);
  kind.mShortDisplayName = kind.mDisplayName;
  kind.mFavoriteDisplayName = kind.mDisplayName;
  return kind;
}

// Every row, indented by depth; "~" marks a dimmed one.
inline std::vector<std::string> DeviceListRows(const TNodeListView& list) {
  std::vector<std::string> rows;
  for (int row = 0; row < list.ItemCount(); ++row) {
    const TNodeListViewNode* node = list.NodeOfRow(row);
    rows.push_back(std::string(2 * static_cast<size_t>(node->Depth()), ' ') +
                   DeviceViewUtf8(node->DisplayText()) + (node->TextWeight() < 1.0f ? "~" : ""));
  }
  return rows;
}

// The first row of the indented text, else -1.
inline int DeviceListRowOf(const TNodeListView& list, const std::string& indentedText) {
  const std::vector<std::string> rows = DeviceListRows(list);
  const auto found = std::find(rows.begin(), rows.end(), indentedText);
  return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}
