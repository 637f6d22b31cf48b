#pragma once

// TTextEditScope: one named undo step around an edit of a multi-line text field's list.
//
//   {
//     const TTextEditScope step(list, TString(u"Insert Text"));
//     paragraph.Insert(at, text);
//   }
//
// The step belongs to the document that owns the list; a list outside any document records
// nothing. On a document other than the application's own (whose maneuvers the application
// opens around user events) the scope opens a maneuver unless one is open, and closes only a
// maneuver it opened, on every path out, exceptions included. Only the first name given to a
// maneuver counts, so an edit that calls another named edit is recorded under the outer name.
//
// GUI thread only.

#include "base/core/WeakPtr.h"

class TDocumentRoot;
class TObservableListBase;
class TString;

class TTextEditScope {
public:
  TTextEditScope(const TObservableListBase* list, const TString& name);
  ~TTextEditScope();
  TTextEditScope(const TTextEditScope&) = delete;
  TTextEditScope& operator=(const TTextEditScope&) = delete;

  // The root of the document that owns the list; null outside documents.
  static TDocumentRoot* RootOf(const TObservableListBase* list);
  // Whether the root is the application's own document.
  static bool IsApplicationDocument(const TDocumentRoot* root);

private:
  TWeakPtr<TDocumentRoot> mRoot;
  bool mBegan = false;
};
