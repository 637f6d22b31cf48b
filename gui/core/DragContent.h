#pragma once

// TDragContent: what a drag and drop carries: a content type that drop targets read to decide
// what they accept, the source view, the target under the pointer (kept by the mouse routing)
// and the images that picture the dragged items. The images float above everything as the
// last children of the source's root view for exactly as long as the content lives.
// Subclasses of the editors add their payload and say which operations they allow.
//
// TFileDragContent carries files. FindDropTarget searches a tree for the view that accepts the content at a point. GUI thread.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Point.h"

#include <cstddef>
#include <vector>

class TGuiEventTarget;
class TView;

class TDragContent : public TReferenceCountable, public TWeakReferenceable {
public:
  struct TDragImage {
    TPtr<TView> mView;
    // Where the pointer sits inside the image.
    TPointT<int> mHotSpot;
    // The mouse routing keeps a single such image at least 4 px inside the window.
    bool mKeepInside = false;
  };

  TDragContent(TGuiEventTarget* source, const TString& contentType, std::vector<TDragImage> images);
  ~TDragContent() override;

  virtual bool AllowsCopy() const { return true; }
  virtual bool AllowsAlias() const { return false; }
  virtual bool AllowsClone() const { return false; }
  // Drop targets are searched only in the source's subtree, and the drag stays in its window.
  virtual bool IsLocalDrag() const { return false; }

  const TString& ContentType() const { return mContentType; }
  TGuiEventTarget* Source() const { return mSource.Get(); }
  TGuiEventTarget* CurrentTarget() const { return mCurrentTarget.Get(); }
  void SetCurrentTarget(TGuiEventTarget* target) { mCurrentTarget = target; }
  const std::vector<TDragImage>& Images() const { return mImages; }
  // Targets that place the images themselves (such as keeping them inside their own bounds)
  // move the pointer's spot inside an image; nothing for an index outside the list.
  void SetImageHotSpot(size_t index, const TPointT<int>& hotSpot);

private:
  TString mContentType;
  TWeakPtr<TGuiEventTarget> mSource;
  TWeakPtr<TGuiEventTarget> mCurrentTarget;
  std::vector<TDragImage> mImages;
};

// What a drag of files carries (file rows of the browser, files dragged in from the desktop):
// their full paths, as content type "File".
class TFileDragContent : public TDragContent {
public:
  TFileDragContent(TGuiEventTarget* source, std::vector<TDragImage> images, std::vector<TString> paths);
  ~TFileDragContent() override;

  const std::vector<TString>& Paths() const { return mPaths; }

private:
  std::vector<TString> mPaths;
};

// The view under the point that accepts the content with the operation: children from the
// top-most down, searched when they contain the point (or are the source of a local drag),
// then the view itself; null when none accepts.
TView* FindDropTarget(TView* view, int x, int y, TDragContent* content, int operation);
