/*
 * Checks how the document types for devices behave once registered: that they can be made by name,
 * that typed document pointers survive saving, and that a device graph keeps its connections in
 * step with its devices. The pointer tests hold devices in a chain and pass a root through XML. A
 * pointer holds its pointee directly and writes path and type text only while saving; after
 * loading, the path is resolved back to a node. The graph tests build on this, since a connection
 * is a pair of such pointers to ports. Fixtures build a fresh root in SetUp and release it before
 * the base fixture is torn down.
 */
#include "document/DocumentTypeRegistry.h"
#include "model/devices/DeviceDocumentTypes.h"
#include "model/devices/DocumentPtr.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceGraph.h"
#include "model/devices/FilterDeviceInputPort.h"
#include "model/devices/FilterDeviceOutputPort.h"
#include "model/devices/PresetFileCache.h"
#include "model/devices/PresetListChangedBroadcast.h"
#include "tests/model/ClipboardTestSupport.h"
#include "tests/model/DeviceChainTestSupport.h"
#include "tests/model/EnvelopeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Document classes of these tests live outside the anonymous namespace: their class names
// become element names.
class TPointerTestRoot : public TDocumentRoot {
public:
  // Every member is created in the initializer list and then attached under its element name,
  // which drops the prefix: "mpChain" becomes "Chain", so the chain's path is "/Chain". Only the
  // chain is attached as undoable.
  TPointerTestRoot()
      : mpChain(new TSpyChain()),
        mpDevicePointer(new TDocumentPtr<TFilterDevice>()),
        mpRootPointer(new TDocumentPtr<TDocumentNode>()) {
    AddNodeMember(mpChain.Get(), MemberNameToElementName(TString(u"mpChain")), kXmlReadWrite | kUndoable);
    AddNodeMember(mpDevicePointer.Get(), MemberNameToElementName(TString(u"mpDevicePointer")), kXmlReadWrite);
    AddNodeMember(mpRootPointer.Get(), MemberNameToElementName(TString(u"mpRootPointer")), kXmlReadWrite);
    InitTypeName();
  }
  TPtr<TSpyChain> mpChain;
  TPtr<TDocumentPtr<TFilterDevice>> mpDevicePointer;
  TPtr<TDocumentPtr<TDocumentNode>> mpRootPointer;
};

// A device with one input and one output port.
class TPortSpyDevice : public TSpyDevice {
public:
  // Each port is entered twice. As a node member it gets a path and is saved with the device; as
  // an input or output port it appears in the lists that the graph wires and that Wiring()
  // searches.
  TPortSpyDevice() : mpInput(new TFilterDeviceInputPort()), mpOutput(new TFilterDeviceOutputPort()) {
    AddNodeMember(mpInput.Get(), MemberNameToElementName(TString(u"mpInput")), kXmlReadWrite);
    AddNodeMember(mpOutput.Get(), MemberNameToElementName(TString(u"mpOutput")), kXmlReadWrite);
    AddInputPort(mpInput.Get());
    AddOutputPort(mpOutput.Get());
    InitTypeName();
  }
  TPtr<TFilterDeviceInputPort> mpInput;
  TPtr<TFilterDeviceOutputPort> mpOutput;
};

class TGraphTestRoot : public TDocumentRoot {
public:
  TGraphTestRoot() : mpGraph(new TFilterDeviceGraph()) {
    AddNodeMember(mpGraph.Get(), MemberNameToElementName(TString(u"mpGraph")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TPtr<TFilterDeviceGraph> mpGraph;
};

namespace {

class DeviceDocumentTypesTest : public EnvelopeTest {
protected:
  // Registration leaves the factory, the preset cache and the broadcast behind as global objects,
  // so they are removed after each test, while the base fixture is still set up.
  void TearDown() override {
    TFilterDeviceFactory::DestroyInstance();
    TPresetFileCache::DestroyInstance();
    DeletePresetListChangedBroadcast();
    EnvelopeTest::TearDown();
  }
};

TEST_F(DeviceDocumentTypesTest, RegistrationMakesTheClassesTheClipboardsAndTheSingletons) {
  // The hook has to exist before the registration, because it collects the clipboards that the
  // registration makes.
  TMemoryClipboardHook clipboards;
  RegisterDeviceDocumentTypes();
  const std::vector<std::string> classes{"TFilterDevicePreset",
                                         "TFilterDeviceInputPort",
                                         "TFilterDeviceOutputPort",
                                         "TFilterDeviceGraph",
                                         "TFilterDeviceGraphConnection",
                                         "TFilterDeviceClipboard",
                                         "TFilterDeviceContainerClipboard",
                                         "TMidiMapping",
                                         "TDocumentList<TMidiMapping>",
                                         "TDocumentPtr<TFilterDevicePort>",
                                         "TDocumentPtr<TFilterDevice>",
                                         "TEnvelope",
                                         "TDocumentList<TEnvelope>",
                                         "TEnvelopeSelection",
                                         "TEnvelopeSelectionContent"};
  for (const std::string& className : classes) {
    // A missing class gives a null node, and the ASSERT then ends the test before the node's type
    // name is read.
    const TPtr<TDocumentNode> node = CreateDocumentNodeOfType(EnvelopeText(className));
    ASSERT_TRUE(node) << className;
    EXPECT_EQ(Utf8(DynamicTypeNameOf(node.Get())), className);
    // Files name them by their type keys ("DocumentList<MidiMapping>").
    EXPECT_TRUE(CreateDocumentNodeOfType(TypeKeyFromClassName(EnvelopeText(className)))) << className;
  }
  // The whole vector is compared, so an extra clipboard, a missing one or another order fails as
  // well.
  EXPECT_EQ(clipboards.mNames,
            (std::vector<std::string>{"Envelope", "EnvelopeSelectionContent", "FilterDeviceClipboard",
                                      "FilterDeviceContainerClipboard"}));
  EXPECT_EQ(EnvelopeClipboard(), clipboards.Find("Envelope"));
  EXPECT_NE(TFilterDeviceFactory::Instance(), nullptr);
  EXPECT_NE(TPresetFileCache::Instance(), nullptr);
  ASSERT_NE(PresetListChangedBroadcast(), nullptr);
  EXPECT_TRUE(PresetListChangedBroadcast()->Value().IsEmpty());
}

TEST_F(DeviceDocumentTypesTest, ASecondStartUpGetsAFreshBroadcast) {
  RegisterDeviceDocumentTypes();
  // Leaves a value in the broadcast that the second registration must not carry over. The factory
  // and the cache are destroyed by hand before that registration but the broadcast is not, so the
  // empty value checked below comes from the registration itself.
  PresetListChangedBroadcast()->SetValueAlways(TString(u"TFilterDevice"));
  TFilterDeviceFactory::DestroyInstance();
  TPresetFileCache::DestroyInstance();
  RegisterDeviceDocumentTypes();
  ASSERT_NE(PresetListChangedBroadcast(), nullptr);
  EXPECT_TRUE(PresetListChangedBroadcast()->Value().IsEmpty());
  EXPECT_NE(TFilterDeviceFactory::Instance(), nullptr);
}

// ---- document pointers

class DocumentPointerTest : public DeviceChainTest {
protected:
  void SetUp() override {
    DeviceChainTest::SetUp();
    mRoot = new TPointerTestRoot();
    for (const char* label : {"A", "B", "C"}) {
      // Inserting at the current count appends, so A, B and C sit at indexes 0, 1 and 2, which the
      // tests below rely on.
      mRoot->mpChain->InsertDevice(Spy(label).Get(), mRoot->mpChain->DeviceCount(), false);
    }
  }
  void TearDown() override {
    // Drops the document while the environment set up by the base fixture still exists.
    mRoot = nullptr;
    DeviceChainTest::TearDown();
  }
  // Saving also changes the node: the pointers below it refresh their path and type texts on the
  // way. Tests therefore call this even when they ignore the returned XML.
  std::string Saved(TDocumentNode& node) {
    std::vector<uint8_t> bytes;
    node.SaveToXmlMemory(bytes, 0);
    return std::string(bytes.begin(), bytes.end());
  }
  // Loads the XML into a second root, so the original stays available for comparison. A counter
  // passed in must be attached before the load, since the pointer resolves during it, and is
  // detached again because it belongs to the caller and may die before the returned root. Null
  // means that nobody counts.
  TPtr<TPointerTestRoot> Reloaded(const std::string& xml, TPresetBangCounter* resolved) {
    TPtr<TPointerTestRoot> loaded(new TPointerTestRoot());
    if (resolved) {
      loaded->mpDevicePointer->PointeeResolvedObservable().AddNotifier(resolved, &TPresetBangCounter::OnBang);
    }
    loaded->LoadFromXmlMemory(xml.data(), xml.size());
    if (resolved) {
      loaded->mpDevicePointer->PointeeResolvedObservable().RemoveNotifier(resolved,
                                                                          &TPresetBangCounter::OnBang);
    }
    return loaded;
  }
  TPtr<TPointerTestRoot> mRoot;
};

TEST_F(DocumentPointerTest, APointerNeverSetStaysNullAndSavesNotAssigned) {
  const std::string xml = Saved(*mRoot);
  EXPECT_EQ(Utf8(mRoot->mpDevicePointer->mPointeePath.Value()), "");
  EXPECT_EQ(Utf8(mRoot->mpDevicePointer->mPointeeType.Value()), "Not assigned");
  EXPECT_NE(xml.find("<PointeeType>Not assigned</PointeeType>"), std::string::npos) << xml;
  TPresetBangCounter resolved;
  const TPtr<TPointerTestRoot> loaded = Reloaded(xml, &resolved);
  EXPECT_EQ(loaded->mpDevicePointer->GetPointee(), nullptr);
  // Loading an unassigned pointer is not reported as a resolution.
  EXPECT_EQ(resolved.mCount, 0);
}

TEST_F(DocumentPointerTest, ASavedPointerResolvesAfterReloadingOnce) {
  TPresetBangCounter changed;
  TDocumentPtr<TFilterDevice>& pointer = *mRoot->mpDevicePointer;
  pointer.PointeeChangedObservable().AddNotifier(&changed, &TPresetBangCounter::OnBang);
  pointer.SetPointee(mRoot->mpChain->GetDevice(1));
  pointer.SetPointee(mRoot->mpChain->GetDevice(1));
  // Setting the same pointee a second time is silent, so two calls give one notification.
  EXPECT_EQ(changed.mCount, 1);
  EXPECT_EQ(Utf8(pointer.mPointeePath.Value()), "") << "the path waits for the next save";
  pointer.SetPointee(mRoot->mpChain->GetDevice(2));
  pointer.SetPointee(mRoot->mpChain->GetDevice(1));
  // Going to device 2 and back to device 1 are two real changes: 1 + 2 = 3.
  EXPECT_EQ(changed.mCount, 3);
  // The counter lives on this test's stack, while the pointer lives until TearDown, so the counter
  // has to be detached here.
  pointer.PointeeChangedObservable().RemoveNotifier(&changed, &TPresetBangCounter::OnBang);

  // The root itself can be a pointee too; its path is the bare "/".
  mRoot->mpRootPointer->SetPointee(mRoot.Get());
  const std::string xml = Saved(*mRoot);
  EXPECT_EQ(Utf8(pointer.mPointeeType.Value()), "SpyDevice");
  EXPECT_EQ(Utf8(mRoot->mpRootPointer->mPointeePath.Value()), "/");
  EXPECT_EQ(mRoot->FindNodeByPath(pointer.mPointeePath.Value()), mRoot->mpChain->GetDevice(1));

  TPresetBangCounter resolved;
  const TPtr<TPointerTestRoot> loaded = Reloaded(xml, &resolved);
  EXPECT_EQ(resolved.mCount, 1);
  // The pointees must be nodes of the loaded document, not those of the original that was saved.
  EXPECT_EQ(loaded->mpDevicePointer->GetPointee(), loaded->mpChain->GetDevice(1));
  EXPECT_EQ(loaded->mpRootPointer->GetPointee(), loaded.Get());
}

TEST_F(DocumentPointerTest, APointeeThatDiesIsForgottenAndAStoredPathResolvesOnDemand) {
  mRoot->mpDevicePointer->SetPointee(mRoot->mpChain->GetDevice(2));
  // Stores the path of device 2, so that the removal below leaves a path behind that no longer
  // leads anywhere.
  Saved(*mRoot);
  mRoot->mpChain->RemoveDevice(mRoot->mpChain->GetDevice(2), false);
  EXPECT_EQ(mRoot->mpDevicePointer->GetPointee(), nullptr);  // the stored path names nothing now
  // The next save replaces the stale path with the texts of an unassigned pointer.
  Saved(*mRoot);
  EXPECT_EQ(Utf8(mRoot->mpDevicePointer->mPointeePath.Value()), "");
  EXPECT_EQ(Utf8(mRoot->mpDevicePointer->mPointeeType.Value()), "Not assigned");

  // Only the path is written here, without SetPointee. GetPointee() finds no pointee at hand and
  // looks the path up when asked.
  mRoot->mpDevicePointer->mPointeePath = TDocumentNode::PathOfNode(mRoot.Get(), mRoot->mpChain->GetDevice(0));
  EXPECT_EQ(mRoot->mpDevicePointer->GetPointee(), mRoot->mpChain->GetDevice(0));
  mRoot->mpRootPointer->mPointeePath = TString(u"/Chain");
  EXPECT_EQ(mRoot->mpRootPointer->GetPointee(), mRoot->mpChain.Get());
  // A path to a node of another class gives null.
  const TPtr<TDocumentPtr<TFilterDevice>> misplaced(new TDocumentPtr<TFilterDevice>());
  // The path is looked up in the document that the pointer belongs to, so the pointer is attached
  // to the root first.
  mRoot->AddNodeMember(misplaced.Get(), TString(u"Misplaced"), TDocumentNode::kXmlReadWrite);
  misplaced->mPointeePath = TString(u"/Chain");
  EXPECT_EQ(misplaced->GetPointee(), nullptr);
  // The local reference ends with the test body but the root lives until TearDown, so the member
  // is detached before that.
  mRoot->RemoveNodeMember(misplaced.Get());
}

// ---- the device graph

// Writes the graph's list events into a journal.
class TGraphEventJournal : public TObserver {
public:
  TGraphEventJournal() : TObserver(kThreadRoleGui) {}
  void OnDeviceRemoved(TObservable*, int code) { Log(code, "device removed"); }
  void OnConnectionAdded(TObservable*, int code) { Log(code, "connection added"); }
  void OnConnectionRemoved(TObservable*, int code) { Log(code, "connection removed"); }
  void Log(int code, const char* what) {
    // Other notification codes are skipped, so a change is logged once, after it has happened.
    if (code == TObservable::kDidChange) {
      mLines.emplace_back(what);
    }
  }
  std::vector<std::string> mLines;
};

class DeviceGraphTest : public DeviceChainTest {
protected:
  void SetUp() override {
    DeviceChainTest::SetUp();
    // Loading makes nodes from their names in the XML, so the devices, ports, connections and port
    // pointers used in a saved graph must be registered before a test reloads one.
    RegisterDocumentClass<TPortSpyDevice>(TString(u"TPortSpyDevice"));
    RegisterDocumentClass<TFilterDeviceInputPort>(TString(u"TFilterDeviceInputPort"));
    RegisterDocumentClass<TFilterDeviceOutputPort>(TString(u"TFilterDeviceOutputPort"));
    RegisterDocumentClass<TFilterDeviceGraphConnection>(TString(u"TFilterDeviceGraphConnection"));
    RegisterDocumentClass<TDocumentPtr<TFilterDevicePort>>(TString(u"TDocumentPtr<TFilterDevicePort>"));
    mRoot = new TGraphTestRoot();
  }
  void TearDown() override {
    mRoot = nullptr;
    DeviceChainTest::TearDown();
  }
  TFilterDeviceGraph& Graph() { return *mRoot->mpGraph; }
  // The cast is unchecked: the index must hold a TPortSpyDevice, not a plain spy device.
  TPortSpyDevice* PortDevice(TFilterDeviceGraph& graph, int index) {
    return static_cast<TPortSpyDevice*>(graph.GetDevice(index));
  }
  // "i>j" for a connection from device i's output to device j's input.
  std::vector<std::string> Wiring(TFilterDeviceGraph& graph) {
    std::vector<std::string> wiring;
    for (int c = 0; c < graph.Connections().Count(); ++c) {
      TFilterDeviceGraphConnection* connection = graph.Connections().At(c);
      // An end stays "?" when its pointer is null or leads to a port outside this graph, so a
      // dangling connection shows up as text such as "0>?" in a failed comparison.
      std::string from = "?";
      std::string to = "?";
      for (int i = 0; i < graph.DeviceCount(); ++i) {
        for (const TPtr<TFilterDevicePort>& port : graph.GetDevice(i)->OutputPorts()) {
          from = connection->mpFrom->GetPointee() == port.Get() ? std::to_string(i) : from;
        }
        for (const TPtr<TFilterDevicePort>& port : graph.GetDevice(i)->InputPorts()) {
          to = connection->mpTo->GetPointee() == port.Get() ? std::to_string(i) : to;
        }
      }
      wiring.push_back(from + ">" + to);
    }
    return wiring;
  }
  void InsertPortDevices(int count) {
    for (int i = 0; i < count; ++i) {
      const TPtr<TPortSpyDevice> device(new TPortSpyDevice());
      // The last argument asks for rewiring after the insertion. With three devices the result is
      // "0>1" and "1>2".
      Graph().InsertDevice(device.Get(), Graph().DeviceCount(), true);
    }
  }
  TPtr<TGraphTestRoot> mRoot;
};

TEST_F(DeviceGraphTest, NeighboursAreWiredPortByPortAfterEveryChange) {
  InsertPortDevices(3);
  EXPECT_EQ(Wiring(Graph()), (std::vector<std::string>{"0>1", "1>2"}));
  TFilterDevice* first = Graph().GetDevice(0);
  TFilterDevice* last = Graph().GetDevice(2);
  Graph().SwapDevices(first, last);
  EXPECT_EQ(Graph().GetDevice(0), last);
  // The wiring is given by position, so it reads the same after the swap although other devices
  // now hold places 0 and 2.
  EXPECT_EQ(Wiring(Graph()), (std::vector<std::string>{"0>1", "1>2"}));
  EXPECT_TRUE(Graph().IsPortConnected(PortDevice(Graph(), 0)->mpOutput.Get()));
  // Nothing stands before the first device, so its input stays free.
  EXPECT_FALSE(Graph().IsPortConnected(PortDevice(Graph(), 0)->mpInput.Get()));

  // A device without ports breaks the series.
  Graph().InsertDevice(Spy("X").Get(), 1, true);
  // X at index 1 moves the port devices to 0, 2 and 3. Neither 0 and 1 nor 1 and 2 have matching
  // ports, and device 0 is not joined to device 2 across X, so one connection remains.
  EXPECT_EQ(Wiring(Graph()), (std::vector<std::string>{"2>3"}));
}

TEST_F(DeviceGraphTest, ARemovalDropsItsConnectionsBeforeTheRewiring) {
  InsertPortDevices(3);
  TGraphEventJournal journal;
  Graph().Devices().RemovedObservable().AddNotifier(&journal, &TGraphEventJournal::OnDeviceRemoved);
  Graph().Connections().AddedObservable().AddNotifier(&journal, &TGraphEventJournal::OnConnectionAdded);
  Graph().Connections().RemovedObservable().AddNotifier(&journal, &TGraphEventJournal::OnConnectionRemoved);
  Graph().RemoveDevice(Graph().GetDevice(1), true);
  // The middle device is an end of both connections, so both go first, while the device is still
  // in the list. Only then is the device removed, and the rewiring joins its two former
  // neighbours.
  EXPECT_EQ(journal.mLines, (std::vector<std::string>{"connection removed", "connection removed",
                                                      "device removed", "connection added"}));
  EXPECT_EQ(Wiring(Graph()), (std::vector<std::string>{"0>1"}));
  Graph().Devices().RemovedObservable().RemoveNotifier(&journal, &TGraphEventJournal::OnDeviceRemoved);
  Graph().Connections().AddedObservable().RemoveNotifier(&journal, &TGraphEventJournal::OnConnectionAdded);
  Graph().Connections().RemovedObservable().RemoveNotifier(&journal,
                                                           &TGraphEventJournal::OnConnectionRemoved);

  // Without the rewiring the removed device's connections are gone all the same.
  Graph().RemoveDevice(Graph().GetDevice(0), false);
  // The single remaining connection started at device 0, so removing that device empties the list.
  EXPECT_TRUE(Graph().Connections().Count() == 0);
}

TEST_F(DeviceGraphTest, DevicesWithoutPortsKeepTheConnectionsEmpty) {
  for (const char* label : {"A", "B", "C"}) {
    Graph().InsertDevice(Spy(label).Get(), Graph().DeviceCount(), true);
  }
  Graph().SwapDevices(Graph().GetDevice(0), Graph().GetDevice(2));
  Graph().MoveDeviceUp(Graph().GetDevice(1));
  Graph().RemoveDevice(Graph().GetDevice(1), true);
  EXPECT_EQ(Graph().Connections().Count(), 0);
  std::vector<uint8_t> bytes;
  Graph().SaveToXmlMemory(bytes, 0);
  // An empty connection list leaves no trace in the XML.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("Connections"), std::string::npos);
}

TEST_F(DeviceGraphTest, ConnectionsSurviveSavingAndLoadingAndUndo) {
  InsertPortDevices(3);
  std::vector<uint8_t> bytes;
  mRoot->SaveToXmlMemory(bytes, 0);
  const TPtr<TGraphTestRoot> loaded(new TGraphTestRoot());
  loaded->LoadFromXmlMemory(bytes.data(), bytes.size());
  ASSERT_EQ(loaded->mpGraph->DeviceCount(), 3);
  EXPECT_EQ(Wiring(*loaded->mpGraph), (std::vector<std::string>{"0>1", "1>2"}));
  // The loaded connection must lead to the port inside the loaded graph, which shows that its path
  // was resolved there.
  EXPECT_EQ(loaded->mpGraph->Connections().At(0)->mpFrom->GetPointee(),
            PortDevice(*loaded->mpGraph, 0)->mpOutput.Get());

  // Forgets the insertions, so that the undo below can only take back the swap.
  mRoot->ClearUndoHistory();
  {
    // Groups the swap and the rewiring it causes into one undo step. The inner block closes the
    // step before Undo() runs.
    const TManeuverScope step(mRoot.Get());
    Graph().SwapDevices(Graph().GetDevice(0), Graph().GetDevice(1));
  }
  mRoot->Undo();
  EXPECT_EQ(Wiring(Graph()), (std::vector<std::string>{"0>1", "1>2"}));
  TakeStatusMessages();
}

}  // namespace
