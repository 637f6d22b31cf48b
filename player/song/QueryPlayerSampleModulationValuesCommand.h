#pragma once

// TQueryPlayerSampleModulationValuesCommand: computes a modulation curve preview on the Audio
// role and hands the values to a completion function on the GUI role. Its first execution
// starts the graph (TPlayerSong::BeginModulationGraph), every later one advances it; while the
// graph is not done the command posts itself to the Audio role again, so a long graph spreads
// over many command drains. When done, or when the start failed, the completion runs on the GUI
// role with the values (TApplyPlayerSampleModulationValuesCommand, made with the query, so that
// posting it allocates nothing). A query the Audio role cannot run (no engine, or the engine plays
// another song than the one it was made for) completes as dropped, so that whoever waits for it
// stops waiting; a cancelled query completes never.
//
// The modulation page asks for it through the engine's curve interface (TEngineModulationCurves::
// PostModulationCurveQuery), which makes and posts it.
//
// Made on the GUI role, which also gets everything that allocates back: the values, the graph
// context and the completion live in a counted state that dies there. The Audio role's part
// allocates nothing.
//
//   auto* query = new TQueryPlayerSampleModulationValuesCommand(
//       &engine.PlayerSong(), instrument, set, target, 5000,
//       [](const TQueryPlayerSampleModulationValuesCommand::TResult& result) { ... });
//   TThreadCommunicator::Instance()->PostCommand(kThreadRoleAudio, query);

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "model/hooks/EditorEngine.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class TApplyPlayerSampleModulationValuesCommand;
class TCalcSampleModulationGraphContextImpl;
class TPlayerSong;

class TQueryPlayerSampleModulationValuesCommand : public TPlayerQuery {
public:
  // The values, the long axis and whether the start failed or the query was dropped.
  using TResult = TEngineModulationCurves::TModulationCurve;
  using TCompletion = std::function<void(const TResult& result)>;

  TQueryPlayerSampleModulationValuesCommand(TPlayerSong* song, int instrument, int set, int target, int points,
                                            TCompletion completion);

  // Any thread: the query stops at its next execution and completes never.
  void Cancel() override;
  bool IsCancelled() const override;

  void Execute() override;

private:
  friend class TApplyPlayerSampleModulationValuesCommand;
  class TState;

  void Complete(bool dropped);

  TPlayerSong* mpSong;
  int mInstrument;
  int mSet;
  int mTarget;
  TPtr<TState> mpState;
  TPtr<TApplyPlayerSampleModulationValuesCommand> mpCompletion;
};
