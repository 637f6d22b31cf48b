/*
 * Checks two separate things: the fixed parameter layout of the sample mixer device, and what the
 * instrument metadata reader takes from a saved document. For the second, a small document root
 * holding just a name and the global properties is filled, saved to a sandbox file and read back
 * through TKorvaneInstrumentMetaData. The tests share no data, only the fixture and a helper that
 * turns text into UTF-8 for comparison.
 */
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "document/XmlDocument.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/KorvaneInstrumentMetaData.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "tests/model/DeviceChainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The part of an instrument document that the metadata reads, written as an instrument
// document would be.
class TInstrumentDocumentTestRoot : public TDocumentRoot {
public:
  // The global properties are created in the initializer list because AddNodeMember in the body
  // already needs the object. The element names are derived from the member names passed as text,
  // so changing those strings changes the document. The type name is given explicitly, as this
  // class is not called what the document is.
  TInstrumentDocumentTestRoot() : mpGlobalProperties(new TInstrumentGlobalProperties()) {
    AddObservableMember(mName, MemberNameToElementName(TString(u"mName")), kXmlReadWrite);
    AddNodeMember(mpGlobalProperties.Get(), MemberNameToElementName(TString(u"mpGlobalProperties")), kXmlReadWrite);
    InitTypeName();
    XmlBinding().SetTypeName(TString(u"KorvaneInstrument"));
  }
  TObservableBaseType<TString> mName;
  TPtr<TInstrumentGlobalProperties> mpGlobalProperties;
};

std::string MixerUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class SampleMixerDeviceTest : public DeviceChainTest {};

TEST_F(SampleMixerDeviceTest, TheMixerHasItsFiveParametersInOrderWithTheirDefaultsAndFlags) {
  const TPtr<TSampleMixerDevice> mixer(new TSampleMixerDevice());
  // The position in the table is the parameter's index in the device, so the order of the rows is
  // part of what is tested.
  struct TMixerParameterCase {
    const char* mName;
    float mDefault;
    int mFlags;
  };
  const TMixerParameterCase cases[] = {{"IsActive", 1.0f, 0},
                                       {"Panning", 0.5f, TFilterDeviceParameter::kAllFlags},
                                       {"Volume", 1.0f, TFilterDeviceParameter::kAllFlags},
                                       {"Post Panning", 0.5f, 0},
                                       {"Post Volume", 1.0f, 0}};
  // Stops the test on a wrong count, before the loop asks for parameters by index.
  ASSERT_EQ(mixer->ParameterCount(), 5);
  for (int i = 0; i < 5; ++i) {
    const TFilterDeviceParameter& parameter = *mixer->ParameterAt(i);
    SCOPED_TRACE(cases[i].mName);
    EXPECT_EQ(MixerUtf8(parameter.KeyName()), cases[i].mName);
    EXPECT_FLOAT_EQ(parameter.mValue.Value(), cases[i].mDefault);
    EXPECT_EQ(parameter.Flags(), cases[i].mFlags);
    EXPECT_EQ(parameter.IndexInDevice(), i);
  }
  EXPECT_EQ(MixerUtf8(mixer->DeviceName()), "InstrumentVolPan");
  EXPECT_EQ(MixerUtf8(mixer->GetDisplayName()), "Mixer");
  EXPECT_EQ(mixer->Panning().Polarity(), TFilterDeviceParameter::kBipolar);
  EXPECT_EQ(mixer->Volume().Polarity(), TFilterDeviceParameter::kUnipolar);

  // +3 dB at the top of the volume range.
  EXPECT_NEAR(TSampleMixerDevice::MaximumVolume(), 1.41254f, 1e-5f);
  // Decibels become a factor by 10^(dB/20): 3 dB gives 10^0.15, about 1.41254, written here with
  // exp and log.
  EXPECT_FLOAT_EQ(TSampleMixerDevice::MaximumVolume(), std::exp(3.0f * std::log(10.0f) / 20.0f));
  EXPECT_FLOAT_EQ(mixer->Volume().ValueRange().Max(), TSampleMixerDevice::MaximumVolume());
  EXPECT_FLOAT_EQ(mixer->PostVolume().ValueRange().Max(), TSampleMixerDevice::MaximumVolume());
  // Sets the parameter to its upper limit and expects the same number as audio value, so no
  // further scaling lies between the two.
  mixer->Volume().mValue = mixer->Volume().ValueRange().Max();
  EXPECT_NEAR(mixer->Volume().AudioValue().Value(), 1.41254f, 1e-5f);
}

TEST_F(SampleMixerDeviceTest, TheMetadataReadsTheCommentLinesOfAnInstrumentDocument) {
  // A document without comment lines must give an empty list, and three lines must come back in
  // the order written.
  for (int lines : {0, 3}) {
    SCOPED_TRACE(lines);
    TInstrumentDocumentTestRoot instrument;
    instrument.mName = TString(u"Piano");
    std::vector<std::string> written;
    for (int i = 0; i < lines; ++i) {
      written.push_back("Line " + std::to_string(i + 1));
      instrument.mpGlobalProperties->mComments.Append(TString(written.back().c_str()));
    }
    // The line count is part of the file name, so each pass writes and reads a file of its own.
    const TString path = SandboxText("Instrument" + std::to_string(lines) + ".xml");
    instrument.SaveToXmlFile(path, 0);

    // The constructor receives the path as well as the load call, and Path() has to return it
    // unchanged after loading.
    TKorvaneInstrumentMetaData metadata(path);
    metadata.LoadFromXmlFile(path);
    std::vector<std::string> read;
    for (const TString& line : metadata.GetComments()) {
      read.push_back(MixerUtf8(line));
    }
    EXPECT_EQ(read, written);
    EXPECT_EQ(MixerUtf8(metadata.mName.Value()), "Piano");
    EXPECT_EQ(MixerUtf8(metadata.Path()), MixerUtf8(path));
  }
}

}  // namespace
