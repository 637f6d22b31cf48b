#pragma once

// TLinkedViewValueBase: the link through which a view refreshes the model values its widgets
// show. It registers itself with its view when built; from then on the view owns it and
// deletes it when the view dies (or earlier, through TView::RemoveLinkedValue). Its own
// destructor does not touch the view's list. GUI thread only.

class TView;

class TLinkedViewValueBase {
public:
  explicit TLinkedViewValueBase(TView* view);
  virtual ~TLinkedViewValueBase() = default;
  TLinkedViewValueBase(const TLinkedViewValueBase&) = delete;
  TLinkedViewValueBase& operator=(const TLinkedViewValueBase&) = delete;

  // Re-reads the model value.
  virtual void Refresh() = 0;

  TView* View() const { return mView; }

private:
  TView* mView;
};
