/*
 * Computes the curve that a sample modulation set gives for one target, for display, in steps on
 * the Audio role. BeginModulationGraph picks the note and velocity, attaches the context's
 * processor to the set, fixes the number of points and fills them with the set's base value.
 * ContinueModulationGraph is then called with the same context and list until it returns true; it
 * runs the held points first, then the released ones, and brings what it computed to display
 * range. The context carries the progress between calls, while the song remembers the last note
 * for later graphs.
 */
#include "player/song/PlayerSong.h"

#include "base/threads/ThreadManager.h"
#include "model/InstrumentTypes.h"
#include "player/PlayerSongEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/modulation/CalcSampleModulationGraphContextImpl.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"

#include <algorithm>
#include <cmath>

namespace {

// The voice states the graph runs its processors in.
constexpr int kGraphHeld = 0;
constexpr int kGraphReleased = 3;
// Each advance costs about this many blocks' worth of the target's devices.
constexpr int kBlocksPerAdvance = 20;

// The set's value of the target before any device acts; a set read without a mixer starts from
// a mixer's defaults.
float GraphBaseValue(const TPlayerSampleModulationSet& set, int target) {
  const TPlayerSampleMixerModulationDevice* mixer = set.Mixer();
  switch (target) {
    case TInstrumentTypes::kModulationTargetVolume:
      return mixer ? mixer->mVolume : 1.0f;
    case TInstrumentTypes::kModulationTargetPanning:
      return mixer ? mixer->mPanning : 0.0f;
    case TInstrumentTypes::kModulationTargetPitch:
      // Range times position, in the unit NormaliseGraphValues expects for pitch: with a range of
      // 12 and mPitch at 0.5 the base is 6, which the same range later turns into (12 + 6) / 24 =
      // 0.75.
      return mixer ? mixer->mPitchModulationRange * mixer->mPitch : 0.0f;
    case TInstrumentTypes::kModulationTargetCutoff:
      return mixer ? mixer->mCutoff : 127.0f;
    case TInstrumentTypes::kModulationTargetResonance:
      return mixer ? mixer->mResonance : 0.0f;
    case TInstrumentTypes::kModulationTargetDrive:
      return mixer ? mixer->mDrive : 0.0f;
    default:
      return 0.0f;
  }
}

// The sum of the preview weights of the set's enabled devices on the target, as the divisor
// of an advance's points.
int GraphWeight(const TPlayerSampleModulationSet& set, int target) {
  int weight = 0;
  for (int index = 0; index < set.DeviceCount(); ++index) {
    const TPlayerSampleModulationDevice* device = set.Device(index);
    if (device && device->IsActive() && device->mTarget == target) {
      weight += device->PreviewWeight();
    }
  }
  // A sum of 0, when no device matches, becomes 1 as well, because the caller divides by the
  // result.
  return weight < 2 ? 1 : weight;
}

// The curve's values brought to 0 … 1 for display.
void NormaliseGraphValues(float* values, int count, int target, float pitchRange) {
  for (int index = 0; index < count; ++index) {
    float& x = values[index];
    switch (target) {
      case TInstrumentTypes::kModulationTargetPanning:
        x = x * 0.5f + 0.5f;
        break;
      case TInstrumentTypes::kModulationTargetPitch:
        // Maps -range … range to 0 … 1: with a range of 12, -12 gives 0, 0 gives 0.5 and 12 gives
        // 1.
        x = (pitchRange + x) / (2.0f * pitchRange);
        break;
      case TInstrumentTypes::kModulationTargetCutoff:
      case TInstrumentTypes::kModulationTargetResonance:
      case TInstrumentTypes::kModulationTargetDrive:
        x = x / 127.0f;
        break;
      // Volume needs no scaling, as its base is already 1 by default. No target is clamped here.
      default:
        break;
    }
  }
}

}  // namespace

bool TPlayerSong::BeginModulationGraph(TCalcSampleModulationGraphContextImpl& context, int instrument, int set,
                                       std::vector<float>& values, uint8_t& longAxis, int target) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerSampleModulationSet* modulation =
      instrument >= 0 && instrument < InstrumentCount() ? Instrument(instrument)->SampleGenerator().ModulationSet(set)
                                                        : nullptr;
  if (!modulation) {
    // The caller gets a flat list, and the context stays untouched, so there is nothing to
    // continue.
    std::fill(values.begin(), values.end(), 0.0f);
    return false;
  }
  // The remembered note stands unless a column below plays the selected instrument.
  context.mNote = mGraphNote;
  context.mVelocity = mGraphVelocity;
  // The curve follows the note last played on the selected track, and keeps it for later graphs.
  const int track = std::clamp(SelectedTrackIndex(), 0, std::max(0, TrackCount() - 1));
  // Tracks behind the master are passed over. A negative master index rules out every track, since
  // the clamped track is at least 0.
  if (TrackCount() > 0 && track <= MasterTrackIndex() && InstrumentCount() > 0) {
    const int selected = std::clamp(static_cast<int>(mSelectedInstrumentIndex), 0, InstrumentCount() - 1);
    const TPlayerTrack& player = *Track(track);
    const int columns = std::min(player.NumberOfColumnPlayers(), TPlayerTrackNoteColumnPlayer::kPhraseColumns);
    for (int column = 0; column < columns; ++column) {
      const TPlayerTrackNoteColumnPlayer* columnPlayer = player.ColumnPlayer(column);
      // The first matching column wins. It is asked for the selected instrument, which need not be
      // the one whose graph is drawn.
      if (columnPlayer && columnPlayer->VoicesPlayInstrument(selected)) {
        context.mNote = columnPlayer->VoiceNote(selected);
        // A voice velocity of 0.5 gives 63.5, rounded to 64; values above 1 stop at 127.
        context.mVelocity =
            std::min(127, static_cast<int>(std::lround(columnPlayer->VoiceVelocity(selected) * 127.0f)));
        mGraphNote = context.mNote;
        mGraphVelocity = context.mVelocity;
        break;
      }
    }
  }
  context.mpPlayerSong = this;
  context.mStarted = true;
  context.mTarget = target;

  context.mProcessor.SetContext(this);
  context.mProcessor.Attach(modulation, context.mNote, context.mVelocity, false, true, nullptr);
  const bool isLongAxis = context.mProcessor.IsCompatible();
  longAxis = isLongAxis ? 1 : 0;

  const int wanted = static_cast<int>(values.size());
  context.mPointsDone = 0;
  // A long axis computes just the front part of the list: 400 values with a divisor of 4, say,
  // would give 100 points.
  context.mTotalPoints = isLongAxis ? wanted / TCalcSampleModulationGraphContextImpl::kLongAxisDivisor : wanted;
  context.mHeldPoints = isLongAxis ? TCalcSampleModulationGraphContextImpl::kLongAxisHeldPoints
                                   : TCalcSampleModulationGraphContextImpl::kHeldPoints;
  // At least one point per advance: an engine without a block size would otherwise post the
  // query to itself forever.
  context.mPointsPerStep = std::max(1, Engine().mBlockSize * kBlocksPerAdvance / GraphWeight(*modulation, target));
  // These are raw values. They reach display range only as ContinueModulationGraph passes them, so
  // a list read before the end mixes both scales.
  std::fill(values.begin(), values.begin() + context.mTotalPoints, GraphBaseValue(*modulation, target));
  return true;
}

// Returns true once the curve is complete. With 100 held points of 300 and 80 per step, the calls
// compute 80 held, then 20 held and 60 released, then 80 and 60 released.
bool TPlayerSong::ContinueModulationGraph(TCalcSampleModulationGraphContextImpl& context,
                                          std::vector<float>& values) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerSampleModulationState& processor = context.mProcessor;
  const int ticksPerLine = std::max(1, Engine().CurrentTicksPerLine());
  const double step = processor.IsCompatible() ? processor.ModulationTicksPerLine() / ticksPerLine : 4.0;
  const int first = context.mPointsDone;
  // A curve shorter than its held part ends before the release, inside the list.
  const int heldEnd = std::min(context.mHeldPoints, context.mTotalPoints);
  // Once the release has begun the difference is negative, and the lower limit makes it 0.
  const int held = std::max(0, std::min(heldEnd - context.mPointsDone, context.mPointsPerStep));
  if (held > 0) {
    processor.ProcessGraph(kGraphHeld, context.mNote, context.mVelocity, step, values.data(), context.mPointsDone,
                           held, context.mTarget);
    context.mPointsDone += held;
  }
  // Spends what the held part left of this call's budget. While held points remain, that is 0, so
  // the release can't start early.
  const int released = std::min(context.mTotalPoints - context.mPointsDone, context.mPointsPerStep - held);
  if (released > 0) {
    processor.ProcessGraph(kGraphReleased, context.mNote, context.mVelocity, step, values.data(),
                           context.mPointsDone, released, context.mTarget);
    context.mPointsDone += released;
  }
  // Starts at this call's first point, as converting a point twice would distort it: a panning of
  // 0 becomes 0.5, and a second pass would make it 0.75.
  NormaliseGraphValues(values.data() + first, context.mPointsDone - first, context.mTarget,
                       processor.PitchModulationRange());
  return context.mPointsDone >= context.mTotalPoints;
}
