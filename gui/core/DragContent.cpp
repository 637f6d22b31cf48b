/*
 * Puts the images of a drag on screen and finds the view that takes a drop. The constructor hangs
 * the image views under the source's root view and the destructor takes them off again.
 * FindDropTarget changes neither tree nor content; it walks down from a given view and asks the
 * candidates.
 */
#include "gui/core/DragContent.h"

#include "base/threads/ThreadManager.h"
#include "gui/core/View.h"

TDragContent::TDragContent(TGuiEventTarget* source, const TString& contentType, std::vector<TDragImage> images)
    : mContentType(contentType), mSource(source), mImages(std::move(images)) {
  TView* sourceView = dynamic_cast<TView*>(source);
  // A source that is no view, or has no root, leaves the images stored but not inserted.
  TView* root = sourceView ? sourceView->RootView() : nullptr;
  if (!root) {
    return;
  }
  for (const TDragImage& image : mImages) {
    if (image.mView) {
      root->InsertChild(image.mView.Get(), root->ChildCount());
    }
  }
}

TDragContent::~TDragContent() {
  for (const TDragImage& image : mImages) {
    // The parent is tested because an image may never have been inserted or may have been taken
    // out since.
    if (image.mView && image.mView->Parent()) {
      image.mView->Parent()->RemoveChild(image.mView.Get());
    }
  }
}

void TDragContent::SetImageHotSpot(size_t index, const TPointT<int>& hotSpot) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index < mImages.size()) {
    mImages[index].mHotSpot = hotSpot;
  }
}

TFileDragContent::TFileDragContent(TGuiEventTarget* source, std::vector<TDragImage> images,
                                   std::vector<TString> paths)
    : TDragContent(source, TString(u"File"), std::move(images)), mPaths(std::move(paths)) {}

TFileDragContent::~TFileDragContent() = default;

TView* FindDropTarget(TView* view, int x, int y, TDragContent* content, int operation) {
  if (!view) {
    return nullptr;
  }
  const bool local = content && content->IsLocalDrag();
  const auto isLocalSource = [&](TView* candidate) { return local && content->Source() == candidate; };
  const auto& children = view->Children();
  // The index is unsigned, so it is tested before the decrement: three children give 2, 1, 0 and
  // an empty list gives none.
  for (size_t i = children.size(); i-- > 0;) {
    TView* child = children[i].Get();
    // A child whose subtree accepts nothing does not end the search; siblings below it come next,
    // then this view.
    if (child->ContainsPoint(x, y) || isLocalSource(child)) {
      if (TView* target = FindDropTarget(child, x, y, content, operation)) {
        return target;
      }
    }
  }
  if (!view->ContainsPoint(x, y) && !isLocalSource(view)) {
    return nullptr;
  }
  return view->AcceptsDrop(x, y, content, operation) ? view : nullptr;
}
