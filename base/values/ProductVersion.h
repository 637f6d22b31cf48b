#pragma once

// TProductVersion: a product version such as "V1.4.4" or "V1.5.0 b2": three numbers and an
// optional release suffix ("a…" alpha, "b…" beta, "rc…" release candidate, each followed by a
// number; empty for a final release). Pre-releases order before the final release of the same
// numbers. The update check reads the offered version with it and compares it with ours.

#include "base/text/String.h"

class TProductVersion {
 public:
  // Release stages, in the order they come out.
  enum TStage { kAlpha = 0, kBeta = 1, kReleaseCandidate = 2, kFinal = 3 };

  TProductVersion() = default;  // 0.0.0, written as the empty text
  TProductVersion(int major, int minor, int revision, const TString& suffix = TString())
      : mMajor(major), mMinor(minor), mRevision(revision), mSuffix(suffix) {}

  int Major() const { return mMajor; }
  int Minor() const { return mMinor; }
  int Revision() const { return mRevision; }
  const TString& Suffix() const { return mSuffix; }

  // The stage its suffix names (letters compared ignoring case); kFinal for an empty or an
  // unknown suffix.
  TStage Stage() const;
  // The number behind the stage's letters ("b2" gives 2); 0 when there is none and for kFinal.
  int StageNumber() const;

  // "V" major "." minor "." revision, then a space and the suffix when there is one; the
  // empty text for 0.0.0 without suffix.
  TString ToString() const;
  // Reads "V1.4.4", "1.4.4" or "V1.5.0 b2" (the suffix is what follows the last space). The
  // empty text gives 0.0.0. Anything but exactly three numbers fails and leaves the version
  // as it was.
  bool FromString(const TString& text);

  // The numbers and the suffix, character by character.
  bool operator==(const TProductVersion& other) const;
  // Numbers first, then the stage, then the stage number; equal versions are ≥ each other.
  // Suffixes that differ only in case ("b2", "B2") tie without being equal: neither is ≥.
  bool operator>=(const TProductVersion& other) const;

 private:
  int mMajor = 0;
  int mMinor = 0;
  int mRevision = 0;
  TString mSuffix;
};
