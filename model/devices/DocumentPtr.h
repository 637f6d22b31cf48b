#pragma once

// TDocumentPtr<T>: a node that refers to another node of the same document without owning it
// (the ends of the device graph's connections, a device that another one follows). The target
// is held weakly, so the pointer reads null once its target is gone; it survives saving and
// loading as the target's node path from the root of the target's document, written at the
// start of every save, and resolved again from the root of the pointer's own document at the
// end of every load (or at the first GetPointee after it).
//
//   connection->mpFrom->SetPointee(outputPort);   // pointee-changed: code 3
//   document->SaveToXmlFile(path, 0);              // PointeePath "/Devices/Device[0]/OutputPort"
//
// A pointer never set saves the empty path and the type "Not assigned". GUI thread, like the
// documents it lives in.

#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"

class TDocumentPtrBase : public TDocumentNode {
public:
  TDocumentPtrBase();

  // The path and type of the pointee; empty and "Not assigned" without one.
  void OnPrepareSaving() override;
  // The pointee becomes the node at the stored path (null when nothing is there).
  void OnResolveReferences() override;

  // Code 3 when SetPointee set another node.
  TObservableBang& PointeeChangedObservable() { return mPointeeChanged; }
  // Code 3 when resolving the stored path changed the pointee.
  TObservableBang& PointeeResolvedObservable() { return mPointeeResolved; }

  // As of the last save or load; between saves only the pointee is current.
  TObservableBaseType<TString> mPointeePath;
  TObservableBaseType<TString> mPointeeType;

protected:
  // Nothing when the node is the pointee already; the path and type stay as they are.
  void SetPointeeNode(TDocumentNode* node);
  // Resolves a stored path first when there is no pointee.
  TDocumentNode* GetPointeeNode();

private:
  TObservableBang mPointeeChanged;
  TObservableBang mPointeeResolved;
  TWeakPtr<TDocumentNode> mPointee;
};

template <class T>
class TDocumentPtr : public TDocumentPtrBase {
public:
  TDocumentPtr() { InitTypeName(); }

  void SetPointee(T* node) { SetPointeeNode(node); }
  // Null when the pointee is gone or the stored path names a node of another class.
  T* GetPointee() { return dynamic_cast<T*>(GetPointeeNode()); }
};
