#include "app/platform/headless/HeadlessGraphPort.h"

#include "app/platform/headless/HeadlessSurface.h"

#include <algorithm>

TPtr<TSurface> THeadlessGraphPort::CreateSurface(const TPointT<int>& size) {
  return THeadlessSurface::Make(std::max(size.mX, 0), std::max(size.mY, 0));
}

TPtr<TSurface> THeadlessGraphPort::CreateOffscreenSurface(const TPointT<int>& size, int, TLostCallback) {
  // Nothing can take the memory of a headless surface, so the lost callback is never needed.
  return CreateSurface(size);
}
