/*
 * Turns note velocities into values for target 0. FollowProperties mirrors the document's source
 * and range into members, and the note handlers check the source against that copy before they
 * call TrackVelocity. TrackVelocity rescales the velocity to the range, shapes it by the target's
 * curve, maps it to the target's span and sends it, noting input and output on link 0.
 */
#include "devices/meta/VelocityDspDevice.h"

#include "devices/meta/MetaSignalScaling.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/VelocityDevice.h"
#include "player/PlayerSongEngine.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"

#include <algorithm>

TVelocityDspDevice::TVelocityDspDevice(TVelocityDevice* document)
    : TMetaDspDevice(document, kControlOnly), mpVelocityDocument(document) {
  document->mSrcInstrument.AddAttachAndDidChangeNotifier<&TVelocityDspDevice::FollowProperties>(this);
  document->mVelocityMin.AddAttachAndDidChangeNotifier<&TVelocityDspDevice::FollowProperties>(this);
  document->mVelocityMax.AddAttachAndDidChangeNotifier<&TVelocityDspDevice::FollowProperties>(this);
}

// The observer part detaches the notifiers.
TVelocityDspDevice::~TVelocityDspDevice() = default;

void TVelocityDspDevice::FollowProperties() {
  const TVelocityDevice& document = *mpVelocityDocument;
  mSource = document.mSrcInstrument.Value();
  mMinimum = document.mVelocityMin.Value();
  mMaximum = document.mVelocityMax.Value();
}

bool TVelocityDspDevice::FollowsNoteOffs() const {
  const TPlayerSongEngine* engine = Engine();
  // Without an engine or a player song the answer is false, so note-offs are ignored then.
  return engine && engine->HasPlayerSong() && engine->PlayerSong().GlobalSongData().mPlaybackEngineVersion.Value() >= 4;
}

void TVelocityDspDevice::OnNoteOn(int source, int, int velocity, int lineDelay) {
  if (mSource == -1 || source == mSource) {
    TrackVelocity(velocity, lineDelay);
  }
}

void TVelocityDspDevice::OnNoteOff(int source, int releaseVelocity, int lineDelay) {
  if (FollowsNoteOffs() && (mSource == -1 || source == mSource)) {
    TrackVelocity(releaseVelocity, lineDelay);
  }
}

void TVelocityDspDevice::TrackVelocity(int velocity, int lineDelay) {
  if (!IsEffectivelyActive()) {
    return;
  }
  const float g = static_cast<float>(velocity) / 127.0f;
  TMetaDeviceLink& link = MetaDocument().Link(0);
  // Stored before the range check, so the input value still moves when the range is empty and
  // nothing is sent.
  link.mCurrentInputValue.store(g, std::memory_order_relaxed);
  const float low = static_cast<float>(mMinimum) / 127.0f;
  const float span = static_cast<float>(mMaximum) / 127.0f - low;
  if (span <= 0.0f) {
    return;
  }
  // With a range of 32 to 96, velocity 64 gives (0.504 - 0.252) / 0.504 = 0.5; velocities below 32
  // stay at 0.
  float m = std::max(g - low, 0.0f) / span;
  const TTarget& target = Target(0);
  if (target.mCurve > 0.0f) {
    m = ScaleSignalSpan(m, target.mCurve);
  }
  // The inner clamp stops an m above 1 at the target's maximum. A target minimum above its maximum
  // reverses the direction.
  const float out =
      std::clamp(target.mMinimum + (target.mMaximum - target.mMinimum) * std::clamp(m, 0.0f, 1.0f), 0.0f, 1.0f);
  SendValue(out, lineDelay, 0);
  link.mCurrentOutputValue.store(out, std::memory_order_relaxed);
}
