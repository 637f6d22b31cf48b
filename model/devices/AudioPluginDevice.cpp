#include "model/devices/AudioPluginDevice.h"

#include <algorithm>

void TAudioPluginDevice::UpdateBusList(std::vector<int>& list, int bus, bool connected) {
  const auto found = std::find(list.begin(), list.end(), bus);
  if (connected && found == list.end()) {
    list.push_back(bus);
  } else if (!connected && found != list.end()) {
    list.erase(found);
  }
}
