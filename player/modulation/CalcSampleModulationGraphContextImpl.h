#pragma once

// TCalcSampleModulationGraphContextImpl: one computation of a modulation curve preview: for a
// modulation set and a target, the values the set's devices produce point by point for a note
// held and then released. The playing song starts it (TPlayerSong::BeginModulationGraph) and
// advances it a bounded number of points at a time (ContinueModulationGraph), so that the audio
// thread never spends long on one graph.
//
// Made on the GUI role with its query command; touched only on the Audio role from the start
// on, until the command hands the values back. Its processing state is one voice's, marked to
// publish no display values, and dies with the context.

#include "base/core/ReferenceCountable.h"
#include "player/modulation/PlayerSampleModulationState.h"

class TPlayerSong;

class TCalcSampleModulationGraphContextImpl : public TReferenceCountable {
public:
  // The release comes at this point of the held curve, or of the long axis's tenth.
  static constexpr int kHeldPoints = 4608;
  static constexpr int kLongAxisHeldPoints = 460;
  static constexpr int kLongAxisDivisor = 10;

  TCalcSampleModulationGraphContextImpl() { mProcessor.SetSuppressesDisplay(true); }
  ~TCalcSampleModulationGraphContextImpl() override { mProcessor.Detach(); }

  int mTarget = 0;
  int mNote = 48;
  int mVelocity = 127;
  int mTotalPoints = 0;
  int mPointsPerStep = 1;
  int mHeldPoints = kHeldPoints;
  int mPointsDone = 0;
  TPlayerSampleModulationState mProcessor;
  TPlayerSong* mpPlayerSong = nullptr;
  bool mStarted = false;
};
