#pragma once

// TNativeDeviceCreators: the five callbacks of one native device kind, made from its class
// triple (document, audio device, view):
//
//   class-name getter       the document class's stored name ("TFilter1Device"), the kind's key
//   document creator        a new document, for the device factory
//   DSP creator             a new audio device bound to a document of the kind (its integer,
//                           the audio factory's flag, means nothing to native kinds)
//   view creator            a new view bound to a document of the kind; none for the kinds
//                           that share the Shaper's generic view, and none until the view
//                           layer binds it (BindNativeDeviceView)
//   class-registry creator  a new document as a node, for loading by type name
//
//   BindNativeDevice(18, NativeDeviceCreatorsOf<TDelayDevice, TDelayDspDevice, TDelayDeviceView>());
//
// Every object comes from the framework allocation of counted objects: the heap, then the
// emergency reserve, else TOutOfMemoryException with nothing constructed. When a constructor
// throws, the parts already built are destroyed, the memory is freed and the exception
// passes on unchanged. The callbacks keep no state; any thread that asks a factory may call
// them.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "devices/native/NativeDeviceViewCreatorsHook.h"
#include "document/ClassNames.h"
#include "document/DocumentClassRegistry.h"
#include "model/devices/FilterDevice.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceFactory.h"

#include <type_traits>

struct TNativeDeviceCreators {
  TString (*mClassName)() = nullptr;
  TPtr<TFilterDevice> (*mCreateDevice)() = nullptr;
  TDspDeviceCreator mCreateDspDevice = nullptr;
  TNativeDeviceViewCreator mCreateView = nullptr;
  TDocumentNodeCreator mCreateDocumentNode = nullptr;
};

namespace NativeDeviceCreatorsDetail {

template <class TDocument>
TString ClassNameOf() {
  return CppTypeNameOf(typeid(TDocument).name());
}

template <class TDocument>
TPtr<TFilterDevice> CreateDocument() {
  return TPtr<TFilterDevice>(new TDocument());
}

template <class TDocument>
TPtr<TDocumentNode> CreateDocumentNode() {
  return TPtr<TDocumentNode>(new TDocument());
}

// The factories look creators up by the document's class name, so the document is one of the
// kind's.
template <class TDocument, class TDsp>
TDspDevice* CreateDspDevice(TFilterDevice* device, int /*flag*/) {
  return new TDsp(static_cast<TDocument*>(device));
}

// Views take any device: the Shaper's generic view also serves the kinds that share it.
template <class TView>
TReferenceCountable* CreateView(TFilterDevice* device) {
  return new TView(device);
}

}  // namespace NativeDeviceCreatorsDetail

// TView void: the kind takes the Shaper's view creator, or, with a view of its own, gets it
// later through BindNativeDeviceView.
template <class TDocument, class TDsp, class TView = void>
TNativeDeviceCreators NativeDeviceCreatorsOf() {
  static_assert(std::is_base_of_v<TFilterDevice, TDocument>, "the document class is a device");
  static_assert(std::is_base_of_v<TDspDevice, TDsp>, "the audio class is an audio device");
  TNativeDeviceCreators creators;
  creators.mClassName = &NativeDeviceCreatorsDetail::ClassNameOf<TDocument>;
  creators.mCreateDevice = &NativeDeviceCreatorsDetail::CreateDocument<TDocument>;
  creators.mCreateDspDevice = &NativeDeviceCreatorsDetail::CreateDspDevice<TDocument, TDsp>;
  if constexpr (!std::is_void_v<TView>) {
    static_assert(std::is_base_of_v<TReferenceCountable, TView>, "views are counted");
    creators.mCreateView = &NativeDeviceCreatorsDetail::CreateView<TView>;
  }
  creators.mCreateDocumentNode = &NativeDeviceCreatorsDetail::CreateDocumentNode<TDocument>;
  return creators;
}
