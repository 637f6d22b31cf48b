#pragma once

// Documents with a member of every kind, for the tests of the XML form and of XML documents:
// strings, numbers, a boolean, an enumeration, observable lists (also of lists and of
// strings), a document list with elements of a subclass, a slot, a byte bag, a value that
// stands for a whole node (an XML fragment), a comment and an attribute.

#include "base/core/Ptr.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/DocumentSlot.h"
#include "document/NamingRules.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/SerializableProxy.h"
#include "document/XmlDocument.h"

#include <string>
#include <vector>

enum class TTestWaveform { kSine, kSquare, kSaw };

template <>
struct TEnumValueNames<TTestWaveform> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Sine", "Square", "Saw"};
    return kNames;
  }
};

inline TString MemberElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

// The elements of the device list.
class TSerialDevice : public TDocumentNode {
public:
  TSerialDevice() {
    AddObservableMember(mName, MemberElement(u"mName"), kXmlReadWrite | kUndoable);
    AddObservableMember(mAmount, MemberElement(u"mAmount"), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TObservableBaseType<TString> mName;
  TObservableBaseType<float> mAmount{0.5f};
};

// A subclass of the list's element class: written with a "type" attribute.
class TSerialDelay : public TSerialDevice {
public:
  TSerialDelay() {
    AddObservableMember(mTime, MemberElement(u"mTime"), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TObservableBaseType<double> mTime{0.25};
};

// The node that a proxy value stands for.
class TSerialLine : public TDocumentNode {
public:
  TSerialLine() {
    AddObservableMember(mNote, MemberElement(u"mNote"), kXmlReadWrite);
    AddObservableMember(mText, MemberElement(u"mText"), kXmlReadWrite);
    InitTypeName();
  }
  TObservableBaseType<int> mNote;
  TObservableBaseType<TString> mText;
};

// A value standing for a node of its own, written as that node's element.
template <class TNode>
class TSerialProxy : public TSerializableProxy<TNode> {
public:
  TSerialProxy() : mNode(new TNode()) {}
  TNode& Proxied() const { return *mNode; }

protected:
  void OnAfterReading() override {}
  void OnBeforeWriting() const override {}
  void OnBeforeReadingOrWriting() const override {}
  TDocumentNode* ProxiedNode() const override { return mNode.Get(); }

private:
  TPtr<TNode> mNode;
};

class TSerialSong : public TDocumentNode {
public:
  TSerialSong()
      : mpDevices(new TDocumentList<TSerialDevice>()),
        mpInsert(new TDocumentSlot<TSerialDevice>()),
        mpSample(new TDocumentByteBag()) {
    XmlBinding().AddAttribute(TString(u"id"), &mId);
    AddObservableMember(mTitle, MemberElement(u"mTitle"), kXmlReadWrite | kUndoable);
    AddObservableMember(mTempo, MemberElement(u"mTempo"), kXmlReadWrite | kUndoable);
    AddObservableMember(mGain, MemberElement(u"mGain"), kXmlReadWrite);
    AddObservableMember(mBars, MemberElement(u"mBars"), kXmlReadWrite);
    AddObservableMember(mLooping, MemberElement(u"mLooping"), kXmlReadWrite);
    AddObservableMember(mWaveform, MemberElement(u"mWaveform"), kXmlReadWrite);
    AddObservableListMember(mNotes, MemberElement(u"mNotes"), kXmlReadWrite | kUndoable);
    AddObservableListMember(mLabels, MemberElement(u"mLabels"), kXmlReadWrite);
    AddObservableListMember(mRows, MemberElement(u"mRows"), kXmlReadWrite);
    AddObservableMember(mLine, MemberElement(u"mLine"), kXmlReadWrite);
    AddNodeMember(mpDevices.Get(), MemberElement(u"mpDevices"), kXmlReadWrite | kUndoable);
    AddNodeMember(mpInsert.Get(), MemberElement(u"mpInsert"), kXmlReadWrite | kUndoable);
    AddNodeMember(mpSample.Get(), MemberElement(u"mpSample"), kXmlReadWrite | kUndoable);
    AddXmlComment(TString(u" Written by the tests "));
    InitTypeName();
  }

  TObservableBaseType<int> mId;
  TObservableBaseType<TString> mTitle;
  TObservableBaseType<double> mTempo{120.0};
  TObservableBaseType<float> mGain{1.0f};
  TObservableBaseType<int> mBars;
  TObservableBaseType<bool> mLooping;
  TObservableEnum<TTestWaveform> mWaveform;
  TObservableList<TObservableBaseType<int>> mNotes;
  TObservableList<TObservableBaseType<TString>> mLabels;
  TObservableList<TObservableList<TObservableBaseType<int>>> mRows;
  TSerialProxy<TSerialLine> mLine;
  TPtr<TDocumentList<TSerialDevice>> mpDevices;
  TPtr<TDocumentSlot<TSerialDevice>> mpInsert;
  TPtr<TDocumentByteBag> mpSample;
};

// The classes a reader creates by type or element name.
inline void RegisterSerialisationTestClasses() {
  RegisterDocumentClass<TSerialSong>(TString(u"TSerialSong"));
  RegisterDocumentClass<TSerialDevice>(TString(u"TSerialDevice"));
  RegisterDocumentClass<TSerialDelay>(TString(u"TSerialDelay"));
  RegisterDocumentClass<TSerialLine>(TString(u"TSerialLine"));
}

// A song with something in every member: the texts hold the characters that need care (an
// empty label, control characters, markup, a character outside the Basic Multilingual Plane),
// the gain is -0.
inline void FillSerialSong(TSerialSong& song) {
  song.mId.SetValue(7);
  song.mTitle.SetValue(TString(u"Tab\tand \u0001 <b>&amp;</b> \U0001F600 \u00e4 \r\n"));
  song.mTempo.SetValue(133.5);
  song.mGain.SetValue(-0.0f);
  song.mBars.SetValue(0);
  song.mLooping.SetValue(true);
  song.mWaveform.SetEnumValue(TTestWaveform::kSaw);
  song.mNotes.Append(60);
  song.mNotes.Append(-1);
  song.mLabels.Append(TString(u"Verse"));
  song.mLabels.Append(TString());
  song.mLabels.Append(TString(u"\u001f end"));
  auto* row = static_cast<TObservableList<TObservableBaseType<int>>*>(song.mRows.AppendNewElement());
  row->Append(1);
  row->Append(2);
  song.mRows.AppendNewElement();
  song.mLine.Proxied().mNote.SetValue(64);
  song.mLine.Proxied().mText.SetValue(TString(u"C-4 \u0002"));
  TPtr<TSerialDevice> device(new TSerialDevice());
  device->mName.SetValue(TString(u"Filter"));
  device->mAmount.SetValue(0.75f);
  song.mpDevices->AppendNode(device.Get());
  TPtr<TSerialDelay> delay(new TSerialDelay());
  delay->mName.SetValue(TString(u"Echo"));
  delay->mTime.SetValue(0.375);
  song.mpDevices->AppendNode(delay.Get());
  TPtr<TSerialDelay> insert(new TSerialDelay());
  insert->mName.SetValue(TString(u"Insert"));
  insert->mTime.SetValue(1e-300);
  song.mpInsert->SetNode(insert.Get());
  const uint8_t bytes[] = {0, 1, 2, 0xFF, 0x80, 'A'};
  song.mpSample->SetData(bytes, sizeof bytes);
}
