#include "views/browser/LumboDiskBrowserView.h"

#include "views/browser/OwnKindFileNodes.h"

TPtr<TFileListViewNode> TLumboDiskBrowserView::CreateFileNode(const TDirectory& folder,
                                                              TFileProperties* properties) {
  return CreateOwnKindFileNode(folder, properties);
}
