// The five response graphs: which values each watches, their magnitudes against the transfer
// functions of the very coefficients they use (evaluated on the unit circle, as freqz and
// sosfreqz do, and by SciPy itself on a dump of them), the Mixer EQ's design rate, and the
// multi-band graph's band set-ups.

#include "views/devices/graphs/FilterResponseModels.h"

#include "dsp/filters/ButterworthCascadeMagnitude.h"
#include "dsp/filters/ButterworthFilter.h"
#include "dsp/filters/RbjBiquad.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/Eq10Device.h"
#include "model/devices/eq/Eq5Device.h"
#include "model/devices/eq/MixerEqDevice.h"
#include "model/devices/filters/AnalogFilterDevice.h"
#include "model/devices/filters/DigitalFilterDevice.h"
#include "model/devices/filters/Filter3Device.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/views/devices/graphs/GraphTestSupport.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// |sum b z^-k / sum a z^-k| of one second-order section at f.
double SectionMagnitude(double b0, double b1, double b2, double a1, double a2, double f, double rate) {
  // This is z^-1 on the unit circle at f. At f = 0 it is 1, and the magnitude becomes the sum of
  // the b over the sum of the a. The denominator adds a1 and a2, so a filter that stores its
  // feedback with the opposite sign must be negated by the caller.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
}

double Db(double magnitude) { return 20.0 * std::log10(magnitude); }

// The product of the cascade's sections (no shelf blend).
template <int N>
double CascadeMagnitude(const TButterworthFilter<N>& filter, double f) {
  // Sections in series multiply. The frequency goes in unlimited here, so this reference agrees
  // with the model only below the model's own limit near half the rate.
  double product = 1.0;
  for (int s = 0; s < TButterworthFilter<N>::kSections; ++s) {
    product *= SectionMagnitude(filter.mB0[s], filter.mB1[s], filter.mB2[s], filter.mA1[s], filter.mA2[s], f,
                                filter.mSampleRate);
  }
  return product;
}

// One case of the dump that SciPy checks: the sections (a0 = 1) and the graph's points.
struct TFreqzCase {
  std::string mName;
  // The rate in Hz that the sections were designed for; without it the frequencies in mPoints
  // cannot be turned into angles.
  double mRate = 0.0;
  std::vector<std::vector<double>> mSections;  // b0 b1 b2 a1 a2
  // Frequency in Hz and linear magnitude, not decibels.
  std::vector<std::pair<double, double>> mPoints;
};

// Writes plain text with one record per line: a "case" line with name and rate, then its "section"
// lines, then its "point" lines. Fields are split by spaces, so a case name must not contain one.
// The stream closes on return, which puts the whole dump on disk before another process reads it.
void WriteFreqzDump(const std::string& path, const std::vector<TFreqzCase>& cases) {
  std::ofstream out(path);
  // 17 significant digits bring a double back exactly. The default of 6 would round the
  // coefficients and add an error of its own to the comparison.
  out.precision(17);
  for (const TFreqzCase& c : cases) {
    out << "case " << c.mName << ' ' << c.mRate << '\n';
    for (const std::vector<double>& section : c.mSections) {
      out << "section";
      for (double value : section) {
        out << ' ' << value;
      }
      out << '\n';
    }
    for (const auto& [frequency, magnitude] : c.mPoints) {
      out << "point " << frequency << ' ' << magnitude << '\n';
    }
  }
}

// Gives one row per section in the order b0 b1 b2 a1 a2 that TFreqzCase expects, with the signs as
// the filter stores them.
template <int N>
std::vector<std::vector<double>> CascadeSections(const TButterworthFilter<N>& filter) {
  std::vector<std::vector<double>> sections;
  for (int s = 0; s < TButterworthFilter<N>::kSections; ++s) {
    sections.push_back({filter.mB0[s], filter.mB1[s], filter.mB2[s], filter.mA1[s], filter.mA2[s]});
  }
  return sections;
}

// Shares the drawing and comparison helpers. A graph's response is brought up to date by a draw,
// so a test changes the device, calls Draw and only then reads the response or compares it.
class FilterResponseModelsTest : public GraphTest {
protected:
  // The device's Butterworth model of the order, drawn, with its sections.
  template <int N>
  TFreqzCase ButterworthCase(TFilter3Device& device, const char* name, const TFilterResponseView& graph) {
    // An N other than 4 selects the eighth-order model, so the template is meant for 4 and 8.
    device.mModel.SetValue(N == 4 ? TFilter3Device::kButterworth4 : TFilter3Device::kButterworth8);
    // The draw has to come between the model change and PointsOf below; without it the points
    // would still belong to the previous model.
    Draw();
    TButterworthFilter<N> filter;
    // The branch is chosen at compile time because each setup method takes a filter of its own
    // order; the other call must not be compiled for this N.
    if constexpr (N == 4) {
      device.SetupButterworth4Response(filter);
    } else {
      device.SetupButterworth8Response(filter);
    }
    // The limit stops a column from being paired with a frequency the model did not evaluate. At
    // 44100 Hz it is 21609 Hz, above the last column's 20 kHz, so it changes nothing there; at
    // 32000 Hz it would be 15680 Hz and hold the top columns.
    return {name, filter.mSampleRate, CascadeSections(filter), PointsOf(graph, 0.49 * filter.mSampleRate)};
  }
  // The graph's points at its column frequencies, each limited as the model limits it.
  static std::vector<std::pair<double, double>> PointsOf(const TFilterResponseView& graph, double limit) {
    // The values are copied, so a case keeps its points when the same graph is later redrawn with
    // another model.
    std::vector<std::pair<double, double>> points;
    const int n = int(graph.Response().size());
    for (int k = 0; k < n; ++k) {
      points.emplace_back(std::min(TFilterResponseView::ColumnFrequency(k, n), limit), graph.Response()[size_t(k)]);
    }
    return points;
  }

  void Draw() {
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*canvas);
  }
  // Every entry of the drawn response against the reference, in dB.
  void ExpectResponseMatches(const TFilterResponseView& graph, const std::function<double(double)>& reference) {
    // The reference returns a linear magnitude for a frequency in Hz, and both sides are turned
    // into decibels here. A failed ASSERT leaves this helper, not the test that called it.
    const std::vector<float>& response = graph.Response();
    const int n = int(response.size());
    // An empty or tiny response would let the loop pass with next to nothing compared.
    ASSERT_GT(n, 10);
    for (int k = 0; k < n; ++k) {
      const double f = TFilterResponseView::ColumnFrequency(k, n);
      ASSERT_NEAR(Db(response[size_t(k)]), Db(reference(f)), 0.01) << "entry " << k << " at " << f << " Hz";
    }
  }
};

TEST_F(FilterResponseModelsTest, EachGraphWatchesTheValuesThatShapeItsResponse) {
  // mGraph makes a new graph for each case, while the devices are shared and keep the changes of
  // earlier cases. mChange therefore has to move a value away from whatever the cases before it
  // left behind.
  struct TCase {
    std::string mName;
    std::function<TFilterResponseView*()> mGraph;
    std::function<void()> mChange;
    bool mDirties;
  };
  TAnalogFilterDevice& analog = NewEffect<TAnalogFilterDevice>();
  TDigitalFilterDevice& digital = NewEffect<TDigitalFilterDevice>();
  TFilter3Device& filter3 = NewEffect<TFilter3Device>();
  TMixerEqDevice& mixer = NewEffect<TMixerEqDevice>();
  TEq10Device& eq10 = NewEffect<TEq10Device>();
  auto analogGraph = [&] { return new TAnalogFilterResponseView(&analog); };
  auto digitalGraph = [&] { return new TDigitalFilterResponseView(&digital); };
  auto filter3Graph = [&] { return new TFilter3ResponseView(&filter3); };
  auto mixerGraph = [&] { return new TMixerEqResponseView(&mixer); };
  auto eqGraph = [&] { return new TMultiBandFilterResponseView(&eq10); };
  // The rows marked false change a value of the same device that the response does not depend on,
  // such as drive, inertia or the input mode. They show that a graph watches chosen values and not
  // the whole device.
  const TCase cases[] = {
      {"analog range", analogGraph, [&] { analog.mResponseViewMaxGain.SetValue(9.0f); }, true},
      {"analog oversampling", analogGraph, [&] { analog.mOversamplingFactor.SetValue(3); }, true},
      {"analog model", analogGraph, [&] { analog.mModel.SetValue(2); }, true},
      {"analog resonance", analogGraph, [&] { analog.Resonance().mValue = 0.7f; }, true},
      {"analog drive", analogGraph, [&] { analog.Drive().mValue = 0.7f; }, false},
      {"digital ripple", digitalGraph, [&] { digital.Ripple().mValue = digital.Ripple().ValueRange().Max(); }, true},
      {"digital q", digitalGraph, [&] { digital.Q().mValue = digital.Q().ValueRange().Max(); }, true},
      {"digital inertia", digitalGraph, [&] { digital.Inertia().mValue = 0.9f; }, false},
      {"filter 3 range", filter3Graph, [&] { filter3.mResponseRange.SetValue(6.0f); }, true},
      {"filter 3 gain", filter3Graph, [&] { filter3.Gain().mValue = filter3.Gain().ValueRange().Max(); }, true},
      {"filter 3 inertia", filter3Graph, [&] { filter3.Inertia().mValue = 0.9f; }, false},
      {"mixer range", mixerGraph, [&] { mixer.mMaxVisualizedGain.SetValue(6.0f); }, true},
      {"mixer mid q", mixerGraph, [&] { mixer.MidQ().mValue = 0.9f; }, true},
      {"mixer input", mixerGraph, [&] { mixer.mInputMode.SetValue(0); }, false},
      {"eq band 10 width", eqGraph, [&] { eq10.BandWidth(9).mValue = 0.5f; }, true},
      {"eq input", eqGraph, [&] { eq10.mInputMode.SetValue(0); }, false},
      {"eq display", eqGraph, [&] { eq10.mVisualizationMode.SetValue(2); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TFilterResponseView> graph(c.mGraph());
    PlaceGraph(graph.Get(), 150, 90);
    Draw();
    // The graph must be clean before the change, or a true IsDirty afterwards would prove nothing.
    ASSERT_FALSE(graph->IsDirty());
    c.mChange();
    EXPECT_EQ(graph->IsDirty(), c.mDirties);
    // The graph leaves both the frame and the list of placed views, so the next case draws its own
    // graph alone.
    mFrame->RemoveChild(graph.Get());
    mPlaced.pop_back();
  }
}

TEST_F(FilterResponseModelsTest, TheMultiBandCurveIsTheProductOfItsBandsTransferFunctions) {
  TEq5Device& device = NewEffect<TEq5Device>();
  const float gains[] = {6.0f, -9.0f, 4.5f, -12.0f, 3.0f};
  const float frequencies[] = {80.0f, 450.0f, 2500.0f, 7000.0f, 14000.0f};
  // The third width is 0, which puts the smallest evaluated bandwidth into the product as well.
  const float widths[] = {0.8f, 1.5f, 0.0f, 3.0f, 1.0f};
  for (int band = 0; band < 5; ++band) {
    device.Gain(band).mValue = gains[band];
    device.Frequency(band).mValue = frequencies[band];
    device.BandWidth(band).mValue = widths[band];
  }
  const TPtr<TMultiBandFilterResponseView> graph(new TMultiBandFilterResponseView(&device));
  PlaceGraph(graph.Get(), 306, 90);
  Draw();
  EXPECT_EQ(graph->BandFilter(2).mBandwidth, 0.075f) << "a bandwidth of 0 is evaluated as 0.075";
  // The reference is built from the graph's own band filters after the draw. It therefore checks
  // how the coefficients are evaluated and multiplied, not how they were designed.
  ExpectResponseMatches(*graph, [&](double f) {
    double product = 1.0;
    for (int band = 0; band < 5; ++band) {
      const TMultiBandFilter::TBiquad& b = graph->BandFilter(band);
      // The biquad keeps its feedback terms with the sign of the difference equation, where they
      // are added. SectionMagnitude wants them as denominator terms, hence the two minus signs.
      product *= SectionMagnitude(b.mFeedforward0, b.mFeedforward1, b.mFeedforward2, -b.mFeedback1, -b.mFeedback2,
                                  f, b.mSampleRate);
    }
    return product;
  });
  // A flat EQ is flat.
  for (int band = 0; band < 5; ++band) {
    // Frequencies and widths stay as they were, so this shows that a band at 0 dB gives magnitude
    // 1 wherever it is placed.
    device.Gain(band).mValue = 0.0f;
  }
  Draw();
  ExpectResponseMatches(*graph, [](double) { return 1.0; });
}

TEST_F(FilterResponseModelsTest, Filter3ModelsMatchTheirCoefficients) {
  TFilter3Device& device = NewEffect<TFilter3Device>();
  const TPtr<TFilter3ResponseView> graph(new TFilter3ResponseView(&device));
  PlaceGraph(graph.Get(), 206, 90);
  device.Frequency().mValue = 0.3f;
  device.Q().mValue = device.Q().ValueRange().Max() * 0.5f;

  device.mModel.SetValue(TFilter3Device::kRbj4Pole);
  // Draw and the setup call below both read the device as it is now. A parameter changed between
  // them would compare two different filters.
  Draw();
  TRbjBiquad rbj;
  device.SetupRbjResponse(rbj);
  // At a rate of 44100 Hz the limit is 19845 Hz, just under the last column's 20 kHz, so the
  // topmost columns repeat the magnitude at the limit. The reference has to do the same to match.
  ExpectResponseMatches(*graph, [&](double f) {
    // The design limits the frequency to 0.45 x rate.
    return SectionMagnitude(rbj.mB0, rbj.mB1, rbj.mB2, rbj.mA1, rbj.mA2, std::min(f, 0.45 * rbj.mSampleRate),
                            rbj.mSampleRate);
  });

  // Each type goes through both orders, and each step sets the model, draws, and fills a new
  // filter from the device. The type parameter holds a float, so the enumerator is converted on
  // the way in.
  for (const int type : {int(TFilter3Device::kLowPass), int(TFilter3Device::kBandPass), int(TFilter3Device::kHighPass)}) {
    SCOPED_TRACE("type " + std::to_string(type));
    device.Type().mValue = float(type);
    device.mModel.SetValue(TFilter3Device::kButterworth4);
    Draw();
    TButterworthFilter<4> four;
    device.SetupButterworth4Response(four);
    ExpectResponseMatches(*graph, [&](double f) { return CascadeMagnitude(four, f); });
    device.mModel.SetValue(TFilter3Device::kButterworth8);
    Draw();
    TButterworthFilter<8> eight;
    device.SetupButterworth8Response(eight);
    ExpectResponseMatches(*graph, [&](double f) { return CascadeMagnitude(eight, f); });
  }

  // The ladder's impulse: a low-pass keeps the lows and cuts the highs.
  device.Type().mValue = float(TFilter3Device::kLowPass);
  device.mModel.SetValue(TFilter3Device::kMoog);
  Draw();
  // No coefficients are compared for this model, so the bounds are loose: within 1 dB of unity at
  // 20 Hz, and below -24 dB, a magnitude of about 0.063, at 20 kHz.
  const std::vector<float>& response = graph->Response();
  EXPECT_NEAR(Db(response.front()), 0.0, 1.0);
  EXPECT_LT(Db(response.back()), -24.0);
}

TEST_F(FilterResponseModelsTest, SciPysSosfreqzOfTheDumpedCoefficientsAgreesWithTheGraphs) {
  std::vector<TFreqzCase> cases;
  TEq5Device& eq = NewEffect<TEq5Device>();
  const float gains[] = {-7.0f, 5.5f, -3.0f, 9.0f, -4.0f};
  for (int band = 0; band < 5; ++band) {
    eq.Gain(band).mValue = gains[band];
  }
  const TPtr<TMultiBandFilterResponseView> eqGraph(new TMultiBandFilterResponseView(&eq));
  PlaceGraph(eqGraph.Get(), 206, 90);
  Draw();
  // The limit of 1e9 Hz lies far above the last column, so the EQ's points keep their column
  // frequencies unchanged.
  TFreqzCase eqCase{"eq5", double(eqGraph->SampleRate()), {}, PointsOf(*eqGraph, 1e9)};
  for (int band = 0; band < 5; ++band) {
    const TMultiBandFilter::TBiquad& b = eqGraph->BandFilter(band);
    // The feedback signs are turned here so that the dump holds denominator terms, the same form
    // as the other two kinds of filter.
    eqCase.mSections.push_back({b.mFeedforward0, b.mFeedforward1, b.mFeedforward2, -b.mFeedback1, -b.mFeedback2});
  }
  cases.push_back(eqCase);

  TFilter3Device& filter3 = NewEffect<TFilter3Device>();
  filter3.Frequency().mValue = 0.25f;
  const TPtr<TFilter3ResponseView> filter3Graph(new TFilter3ResponseView(&filter3));
  PlaceGraph(filter3Graph.Get(), 206, 90);
  // Neither model nor type has been set on this device, so the case relies on a new one starting
  // with the RBJ model as a low-pass.
  Draw();
  TRbjBiquad rbj;
  filter3.SetupRbjResponse(rbj);
  cases.push_back({"filter3-rbj-lowpass", rbj.mSampleRate, {{rbj.mB0, rbj.mB1, rbj.mB2, rbj.mA1, rbj.mA2}},
                   PointsOf(*filter3Graph, 0.45 * rbj.mSampleRate)});
  // The RBJ case has to be recorded before this call, because ButterworthCase switches the device
  // to another model and redraws the same graph.
  cases.push_back(ButterworthCase<4>(filter3, "filter3-butterworth4-lowpass", *filter3Graph));
  // The type is set first because ButterworthCase does the draw that brings it into the graph.
  filter3.Type().mValue = float(TFilter3Device::kBandPass);
  cases.push_back(ButterworthCase<8>(filter3, "filter3-butterworth8-bandpass", *filter3Graph));

  const std::string dump = mResources + "response-graph-coefficients.txt";
  // The dump is written before the check for SciPy, so it is there to inspect even when the test
  // is skipped.
  WriteFreqzDump(dump, cases);
  // A missing interpreter and a missing module both end in a status other than 0. The output is
  // discarded because a failure here is an expected outcome, not an error.
  if (std::system("/usr/bin/python3 -c 'import scipy.signal' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-scipy is not installed; the unit-circle checks above cover the same coefficients";
  }
  const std::string command =
      "/usr/bin/python3 " + std::string(LUMBO_TEST_DATA_DIR) + "/views/response-graph-freqz.py '" + dump + "'";
  // The script's exit status is the verdict, and 0 means agreement. The command is added to the
  // message so that a failure can be repeated by hand.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(FilterResponseModelsTest, TheCascadeMagnitudeHoldsAboveNearlyHalfTheRate) {
  TButterworthFilter<4> filter;
  filter.SetParameters(0, 5000.0, 44100.0, 0.707, 0.0);
  // 0.6 x 44100 is 26460 Hz, past half the rate, and is held at 0.49 x 44100 = 21609 Hz. Both
  // calls then evaluate the same frequency, which is why exact equality is fair.
  EXPECT_EQ(ButterworthCascadeMagnitude(filter, 0.6 * 44100.0), ButterworthCascadeMagnitude(filter, 0.49 * 44100.0));
  // There is a lower limit too: 1 Hz is raised to 0.0001 x 44100 = 4.41 Hz.
  EXPECT_EQ(ButterworthCascadeMagnitude(filter, 1.0), ButterworthCascadeMagnitude(filter, 0.0001 * 44100.0));
  // A shelf blends the magnitudes: at the top the cascade is near 0, so the shelf gain shows.
  TButterworthFilter<8> shelf;
  shelf.SetParameters(4, 1000.0, 48000.0, 0.707, -12.0);
  // The two probes sit far on either side of the 1000 Hz corner, 20 times above and 50 times
  // below, where the shelf has levelled out at its gain and at unity.
  EXPECT_NEAR(Db(ButterworthCascadeMagnitude(shelf, 20000.0)), -12.0, 0.05);
  EXPECT_NEAR(Db(ButterworthCascadeMagnitude(shelf, 20.0)), 0.0, 0.05);
}

TEST_F(FilterResponseModelsTest, TheMixerEqDesignsAtLeastAtFortyFourPointOneKilohertz) {
  TMixerEqDevice& device = NewEffect<TMixerEqDevice>();
  // The engine is not handed to the graph, yet the graph's rate follows it, so it has to stay
  // alive for as long as the graph is drawn.
  TFakePlayerEngine engine;
  engine.mSampleRate = 32000.0;
  const TPtr<TMixerEqResponseView> graph(new TMixerEqResponseView(&device));
  PlaceGraph(graph.Get(), 150, 90);
  Draw();
  EXPECT_EQ(graph->SampleRate(), 32000);
  // The design rate is the larger of the engine's rate and 44100 Hz: 32000 is raised to 44100,
  // while 96000 further down is used as it is.
  EXPECT_EQ(graph->DesignRate(), 44100);
  ExpectResponseMatches(*graph, [](double) { return 1.0; });
  device.LowGain().mValue = 18.0f;
  engine.mSampleRate = 96000.0;
  Draw();
  EXPECT_EQ(graph->DesignRate(), 96000);
  // The response runs from 20 Hz to 20 kHz, so the low gain must show in the first entry and have
  // died away by the last.
  EXPECT_GT(Db(graph->Response().front()), 12.0);
  EXPECT_NEAR(Db(graph->Response().back()), 0.0, 0.5);
}

TEST_F(FilterResponseModelsTest, ARateChangeRederivesEveryBandAndNothingElseDoes) {
  TEq5Device& device = NewEffect<TEq5Device>();
  TFakePlayerEngine engine;
  engine.mSampleRate = 48000.0;
  const TPtr<TMultiBandFilterResponseView> graph(new TMultiBandFilterResponseView(&device));
  PlaceGraph(graph.Get(), 150, 90);
  Draw();
  // The first draw sets up each of the five bands once, and the later counts build on this 5.
  EXPECT_EQ(graph->BandSetupCount(), 5);
  device.Gain(3).mValue = 4.0f;
  Draw();
  EXPECT_EQ(graph->BandSetupCount(), 6) << "only the changed band";
  // The graph is clean here, so this draw must add nothing: the count of 2 is the first draw plus
  // the one after the gain change.
  Draw();
  EXPECT_EQ(graph->ComputeCount(), 2);
  // The rate is a plain member of the engine and sends no notice when assigned. The graph has to
  // compare rates as it draws.
  engine.mSampleRate = 96000.0;
  Draw();
  EXPECT_EQ(graph->ComputeCount(), 3) << "the rate change is noticed while drawing";
  // 6 set-ups so far plus all 5 bands again, because the coefficients of each band depend on the
  // rate.
  EXPECT_EQ(graph->BandSetupCount(), 11);
  for (int band = 0; band < 5; ++band) {
    EXPECT_EQ(graph->BandFilter(band).mSampleRate, 96000.0f);
  }
}

}  // namespace
