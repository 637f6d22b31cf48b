#pragma once

// The tracker module fixtures the import tests, the seed test and the fuzz targets share, all
// written by the test module writer (tests/formats/import/ModuleWriter.h), and the loader cases
// that run the importers' cores on bytes (tests/formats/legacy/LegacyLoaderCase.h).
//
// Header-only and free of GoogleTest, so that the fuzz targets use it as the tests do.

#include "formats/documents/import/AmigaModuleImport.h"
#include "formats/documents/import/ExtendedInstrumentImport.h"
#include "formats/documents/import/ExtendedModuleImport.h"
#include "formats/documents/import/ImpulseModuleImport.h"
#include "model/instrument/KorvaneInstrument.h"
#include "tests/formats/documents/legacy/LegacyPatternLoaders.h"
#include "tests/formats/import/ModuleWriter.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"

#include <cstdint>
#include <string>
#include <vector>

// Eight frames of a ramp, as signed 8-bit values.
inline std::vector<int8_t> AmigaRamp(int frames, int step) {
  std::vector<int8_t> data;
  for (int i = 0; i < frames; ++i) {
    data.push_back(static_cast<int8_t>(((i * step) % 256) - 128));
  }
  return data;
}

// Four channels, "M.K.": three samples (the second looped over 4 words, the third with a
// finetune of -1), two patterns played as 0, 1, 0 with notes and commands in both.
inline TAmigaModule AmigaFixtureModule() {
  TAmigaModule module;
  module.mTitle = "Fixture Tune";
  module.mSamples[0] = {"Kick", AmigaRamp(16, 17)};
  module.mSamples[1] = {"Loop", AmigaRamp(24, 5), -1, 0, 48, 2, 4};
  module.mSamples[2] = {"Tuned", AmigaRamp(12, 31), -1, 0x0F, 64};
  module.mOrders = {0, 1, 0};
  module.mPatterns.resize(2);
  module.mPatterns[0].Set(0, 0, {1, 428, 0xF, 0x06}).Set(0, 1, {2, 214, 0xC, 0x20}).Set(4, 2, {3, 56, 0xA, 0x04});
  module.mPatterns[0].Set(8, 3, {1, 856, 0xE, 0xC3}).Set(63, 0, {0, 0, 0xD, 0x12});
  module.mPatterns[1].Set(0, 0, {2, 320, 0x3, 0x10}).Set(16, 1, {1, 1712, 0x4, 0x44}).Set(32, 3, {3, 113, 0xB, 0x00});
  return module;
}

// Ten channels, "10CH", one pattern.
inline TAmigaModule AmigaTenChannelModule() {
  TAmigaModule module;
  module.mTitle = "Ten";
  module.mSamples[0] = {"Hat", AmigaRamp(8, 40)};
  module.mTag = "10CH";
  module.mChannels = 10;
  module.mOrders = {0};
  module.mPatterns.resize(1);
  module.mPatterns[0].Set(0, 9, {1, 428, 0, 0});
  return module;
}

// Song length 1 with the order bytes 0 and 1 and two stored patterns, as trackers write a
// pattern that only an entry past the song length names; a sample of data behind them, and a
// 22-character sample name.
inline TAmigaModule AmigaPatternPastTheSongLengthModule() {
  TAmigaModule module;
  module.mTitle = "Past";
  module.mSamples[0] = {"ABCDEFGHIJKLMNOPQRSTUV", AmigaRamp(32, 9)};
  module.mSongLength = 1;
  module.mOrders = {0, 1};
  module.mPatterns.resize(2);
  module.mPatterns[0].Set(0, 0, {1, 428, 0, 0});
  module.mPatterns[1].Set(5, 2, {1, 214, 0, 0});
  return module;
}

inline TAmigaModule AmigaTaggedModule(const char* tag) {
  TAmigaModule module = AmigaTenChannelModule();
  module.mTag = tag;
  module.mChannels = 4;
  module.mPatterns[0].mCells.clear();
  module.mPatterns[0].Set(0, 3, {1, 428, 0, 0});
  return module;
}

inline const TLegacyLoaderCase kAmigaModuleLoader{
    "AmigaModule",
    [] {
      return std::vector<TLegacySeed>{{"fixture.mod", AmigaModuleBytes(AmigaFixtureModule())},
                                      {"ten-channels.mod", AmigaModuleBytes(AmigaTenChannelModule())}};
    },
    [](TFile& file) { ReadAmigaModule(file, *LegacyLoaderSong()); },
    &BeginLegacySongRun, &EndLegacySongRun};

// An instrument's fields with envelopes of every kind of point, sustain, loop and vibrato.
inline TExtendedInstrumentFields ExtendedFixtureFields() {
  TExtendedInstrumentFields fields;
  for (std::size_t key = 0; key < fields.mKeyMap.size(); ++key) {
    // The keys from 96 on play sample 0 too, so that it is the only sample of its run.
    fields.mKeyMap[key] = key < 48 ? 1 : 0;
  }
  fields.mVolume = {{{0, 64}, {10, 32}, {30, 48}, {325, 10}, {40, 65}, {60, 0}}, -1, 1, 1, 2, 0x07};
  fields.mPanning = {{{0, 32}, {20, 64}}, -1, 0, 0, 1, 0x01};
  fields.mVibratoType = 1;
  fields.mVibratoDepth = 8;
  fields.mVibratoRate = 20;
  fields.mFadeOut = 5000;
  return fields;
}

// Four channels, two patterns (the second of 32 lines) in the order 0, 1, 0, and two
// instruments: one with an 8-bit and a 16-bit stereo sample, one without samples.
inline TExtendedModule ExtendedFixtureModule() {
  TExtendedModule module;
  module.mName = "Fixture Module";
  module.mOrders = {0, 1, 0};
  module.mRestart = 1;
  module.mPatterns.resize(2);
  module.mPatterns[0].mCells = {{{0, 0}, {49, 1, 0x40, 0xF, 0x06}},
                                {{0, 1}, {61, 2, -1, 0xC, 0x20}},
                                {{2, 2}, {97}},
                                {{4, 3}, {37, 1, 0xC4, 0x3, 0x10, false}}};
  module.mPatterns[1].mLines = 32;
  module.mPatterns[1].mCells = {{{0, 0}, {50, 1, -1, 0xE, 0xA3}}, {{31, 3}, {-1, -1, -1, 25, 0x30}}};
  TExtendedModuleInstrument lead;
  lead.mName = "Lead";
  lead.mFields = ExtendedFixtureFields();
  lead.mSamples.push_back({"Square", {100, -100, 100, -100, 50, -50}, false, false, 1, 4, 1});
  TExtendedModuleSample wide{"Wide", {}, true, true, 0, 40, 2, 48, 90, 64, 12};
  for (int i = 0; i < 10; ++i) {
    wide.mValues.push_back(i * 3000 - 12000);
  }
  for (int i = 0; i < 10; ++i) {
    wide.mValues.push_back(20000 - i * 2500);
  }
  lead.mSamples.push_back(wide);
  module.mInstruments.push_back(lead);
  module.mInstruments.push_back({"Silent"});
  return module;
}

// As trackers write a song whose order table names a pattern they did not store: two channels,
// song length 2 with the orders 0 and 1, and one stored pattern of 64 lines whose only cell is
// note 49 on channel 0 (packed data 81 31, then 127 empty cells of 80); no instruments.
inline TExtendedModule ExtendedOrderPastThePatternsModule() {
  TExtendedModule module;
  module.mChannels = 2;
  module.mOrders = {0, 1};
  module.mPatterns.resize(1);
  module.mPatterns[0].mCells = {{{0, 0}, {49}}};
  return module;
}

inline TExtendedInstrumentFile ExtendedFixtureInstrument() {
  TExtendedInstrumentFile file;
  file.mName = "Fixture Instrument";
  file.mFields = ExtendedFixtureFields();
  file.mFields.mFadeOut = 100;
  file.mSamples.push_back({"Low", {0, 20, 40, 60, 40, 20}, false, false, 0, 6, 2, 80, 89, 128, -12});
  TExtendedModuleSample high{"High", {}, true, false, 0, 0, 0, 64, 0, 128, 0};
  for (int i = 0; i < 8; ++i) {
    high.mValues.push_back(i * 4000 - 16000);
  }
  file.mSamples.push_back(high);
  return file;
}

inline const TLegacyLoaderCase kExtendedModuleLoader{
    "ExtendedModule",
    [] {
      return std::vector<TLegacySeed>{
          {"fixture.xm", ExtendedModuleBytes(ExtendedFixtureModule())},
          {"orders-past-patterns.xm", ExtendedModuleBytes(ExtendedOrderPastThePatternsModule())}};
    },
    [](TFile& file) {
      CheckExtendedModuleHeader(file);
      ReadExtendedModule(file, *LegacyLoaderSong(), TString(u"fixture.xm"));
    },
    &BeginLegacySongRun, &EndLegacySongRun};

inline const TLegacyLoaderCase kExtendedInstrumentLoader{
    "ExtendedInstrument",
    [] { return std::vector<TLegacySeed>{{"fixture.xi", ExtendedInstrumentBytes(ExtendedFixtureInstrument())}}; },
    [](TFile& file) { ReadExtendedInstrument(file); },
    &BeginLegacySongRun, &EndLegacySongRun};

// Values of a ramp from `first` on, wrapped into the signed range of the width.
inline std::vector<int> ImpulseRamp(int frames, int first, int step, bool wide) {
  std::vector<int> values;
  const int span = wide ? 65536 : 256;
  for (int i = 0; i < frames; ++i) {
    const int value = ((first + i * step) % span + span) % span;
    values.push_back(value >= span / 2 ? value - span : value);
  }
  return values;
}

// Four channels used (the fourth surround), three patterns (the second absent, the third of
// 32 lines) in the order 0, +++, 2, 0; with instruments: "Lead" playing sample 1 below key 60
// and sample 2 from there, with all three envelopes, and "Pad" on sample 2; the samples an
// 8-bit mono loop and a 16-bit stereo ping-pong one.
inline TImpulseModule ImpulseFixtureModule() {
  TImpulseModule module;
  module.mName = "Fixture Impulse";
  module.mOrders = {0, 254, 2, 0, 255};
  module.mUsesInstruments = true;
  module.mSpeed = 5;
  module.mTempo = 140;
  module.mChannelPanning[3] = 100;
  module.mChannelVolume[2] = 32;
  module.mPatterns.resize(3);
  module.mPatterns[0].mCells = {{{0, 0}, {60, 1, 64, 1, 6}},
                                {{0, 1}, {62, 2, -1, 20, 140}},
                                {{4, 2}, {255}},
                                {{8, 3}, {254, -1, -1, 19, 0xE3}}};
  module.mPatterns[1].mAbsent = true;
  module.mPatterns[2].mLines = 32;
  module.mPatterns[2].mCells = {{{0, 0}, {48, 2, 32, 4, 0x20}}, {{31, 3}, {-1, -1, -1, 16, 0x40}}};
  TImpulseModuleInstrument lead;
  lead.mName = "Lead";
  lead.mFadeOut = 100;
  for (std::size_t key = 0; key < 120; ++key) {
    lead.mSamples[key] = key < 60 ? 1 : 2;
  }
  lead.mEnvelopes[0] = {0x07, {{64, 0}, {32, 10}, {48, 30}, {65, 40}, {0, 60}}, -1, 1, 2, 1, 1};
  lead.mEnvelopes[1] = {0x01, {{-32, 0}, {32, 20}, {40, 25}}, -1, 0, 1, 0, 0};
  lead.mEnvelopes[2] = {0x01, {{0, 0}, {24, 8}, {-6, 16}}, -1, 0, 2, 0, 0};
  module.mInstruments.push_back(lead);
  TImpulseModuleInstrument pad;
  pad.mName = "Pad";
  pad.mNewNoteAction = 1;
  pad.mSamples.fill(2);
  module.mInstruments.push_back(pad);
  TImpulseModuleSample square{"Square", {100, -100, 100, -100, 50, -50}};
  square.mLoopFlags = 0x10;
  square.mLoopBegin = 1;
  square.mLoopEnd = 5;
  square.mVolume = 48;
  module.mSamples.push_back(square);
  TImpulseModuleSample wide{"Wide", ImpulseRamp(10, -12000, 3000, true), true, true};
  const std::vector<int> right = ImpulseRamp(10, 20000, -2500, true);
  wide.mValues.insert(wide.mValues.end(), right.begin(), right.end());
  wide.mLoopFlags = 0x50;
  wide.mLoopEnd = 10;
  wide.mRate = 22050;
  module.mSamples.push_back(wide);
  return module;
}

// Without instruments: one instrument per sample, the samples compressed (8-bit mono, 16-bit
// stereo over two blocks per channel, one not present).
inline TImpulseModule ImpulseCompressedModule(uint16_t compatibleVersion) {
  TImpulseModule module;
  module.mName = "Compressed";
  module.mOrders = {0};
  module.mCompatibleVersion = compatibleVersion;
  module.mPatterns.resize(1);
  module.mPatterns[0].mCells = {{{0, 0}, {60, 1}}, {{1, 1}, {64, 2}}};
  TImpulseModuleSample small{"Small", ImpulseRamp(40, -100, 7, false)};
  small.mCompressed = true;
  small.mRate = 0;
  module.mSamples.push_back(small);
  TImpulseModuleSample wide{"Long", ImpulseRamp(0x4000 + 5, 0, 977, true), true, true, true};
  const std::vector<int> right = ImpulseRamp(0x4000 + 5, 1000, -313, true);
  wide.mValues.insert(wide.mValues.end(), right.begin(), right.end());
  module.mSamples.push_back(wide);
  module.mSamples.push_back({"Absent", {1, 2, 3}});
  module.mSamples.back().mPresent = false;
  return module;
}

inline const TLegacyLoaderCase kImpulseModuleLoader{
    "ImpulseModule",
    [] {
      TImpulseModule small = ImpulseCompressedModule(0x0215);
      small.mSamples[1].mValues = ImpulseRamp(24, 0, 977, true);
      return std::vector<TLegacySeed>{{"fixture.it", ImpulseModuleBytes(ImpulseFixtureModule())},
                                      {"compressed.it", ImpulseModuleBytes(small)}};
    },
    [](TFile& file) { ReadImpulseModule(file, *LegacyLoaderSong()); },
    &BeginLegacySongRun, &EndLegacySongRun};
