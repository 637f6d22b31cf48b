#pragma once

// TSampleModulationPreviewView: the curve that the selected instrument's selected modulation
// set produces for the page's current target over the life of a note, first held (up to the
// release point), then released, computed by the player on the Audio role from the set's own
// devices. While voices of the set's samples play, their current places stand as markers in it.
// It stands right of the modulation matrix, above the page's device chain.
//
//   TPtr<TSampleModulationPreviewView> preview =
//       new TSampleModulationPreviewView(song, page, doors.mModulationCurves, doors.mPlayPositions);
//
// Asking: a view timer looks at most every 100 ms, and only while the view and its ancestors are
// visible and it has a size. It asks for a new curve only after the set, the target or the
// set's devices changed, or while voices of the set play (the note the curve follows may have
// changed), and never while a query is in flight. A target without a device shows the flat
// initial value of the set's Mixer without asking. The query (TEngineModulationCurves::
// PostModulationCurveQuery, behind the view's curve door) computes one portion per pass of the
// Audio role's queue into its own buffer and hands it to the GUI role; a result for another
// instrument, set or target than the shown one is dropped and asked again, and a query that
// the Audio role could not run (no engine, another song) comes back as dropped, so the next
// tick asks again. Removing the view cancels the query. The markers come through the door to
// the engine's play positions.
//
// The queries hold the view only weakly: a view that went while its query ran is not touched.
// What is drawn is worked out by Plan (geometry, grid, texts, markers) and painted by Draw, so
// that both tests and drawing see the same decisions. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "base/values/Rect.h"
#include "gui/core/View.h"
#include "model/hooks/Door.h"

#include <cstdint>
#include <vector>

class TDynamicRowLayoutView;
class TEngineModulationCurves;
class TEnginePlayPositions;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TPlayerQuery;
class TSampleMixerModulationDevice;
class TSampleModulationSet;
class TSampleModulationView;
class TSurface;
template <class T>
class TValueBox;

class TSampleModulationPreviewView : public TView {
public:
  // Points of a curve and the point where the release begins; the short form (sets on the
  // beat-synchronised long axis) uses a tenth of them.
  static constexpr int kCurvePoints = 6144;
  static constexpr int kReleasePoint = 4608;
  static constexpr int kShortCurvePoints = 614;
  static constexpr int kShortReleasePoint = 460;
  static constexpr int kGridStep = 256;
  static constexpr int kShortGridStep = 24;
  static constexpr int kTimerMilliseconds = 100;
  static constexpr int kGraphInset = 3;
  static constexpr int kMarkerStripWidth = 16;

  // What a draw shows, in view coordinates.
  struct TPlanText {
    enum TKind : int { kAxisLabel, kRelease, kTargetName, kSubMessage, kCentredMessage };
    TKind mKind = kAxisLabel;
    TString mText;
    TRectT<int> mRect;
  };
  struct TPlan {
    TRectT<int> mContent;
    TRectT<int> mGraph;
    int mPoints = kCurvePoints;
    int mReleasePoint = kReleasePoint;
    int mReleaseX = 0;
    bool mCentreLine = false;
    std::vector<int> mGridX;
    std::vector<int> mMarkerX;
    bool mDrawsCurve = false;
    std::vector<TPlanText> mTexts;
  };

  TSampleModulationPreviewView(TKorvaneSong* song, TSampleModulationView* page,
                               const TDoor<TEngineModulationCurves>& curves = {},
                               const TDoor<TEnginePlayPositions>& playPositions = {});
  ~TSampleModulationPreviewView() override;

  bool IsCoveredOpaque(const TRectT<int>& rect) const override;
  void Draw(TSurface& port) override;
  void OnRemovedFromParent() override;
  void OnResized() override;
  void OnTimerTick() override;

  // ---- what it shows
  TPlan Plan() const;
  const std::vector<float>& ShownCurve() const { return mShownCurve; }
  bool IsShownShort() const { return mShownShort != 0; }
  const std::vector<double>& PositionMarkers() const { return mMarkers; }
  bool HasPendingQuery() const { return mPendingQuery.Get() != nullptr; }
  TPlayerQuery* PendingQuery() const { return mPendingQuery.Get(); }
  // Queries posted so far (the view's own count).
  int QueriesPosted() const { return mQueriesPosted; }
  // The pitch range row (target Pitch with a selected set), else null.
  TDynamicRowLayoutView* HeaderRow() const { return mHeaderRow.Get(); }
  TValueBox<float>* PitchRangeBox() const { return mPitchRangeBox.Get(); }
  // The axis labels bottom, middle and top for a target; r is the pitch range.
  static void AxisLabels(int target, float pitchRange, TString& bottom, TString& middle, TString& top);
  // x of point p in a graph W wide from x0, for a curve of n points.
  static int PointX(int graphX, int graphWidth, int points, double point);

  // ---- the curve's drawing: bars for a busy curve (its swing per pixel adds up to more than a
  // tenth of the points), else a polyline through the points (inside a run of equal values only
  // the run's ends), stroked only as far as the surface's clip reaches.
  static bool IsBusyCurve(const float* values, int count, int graphWidth);
  static void DrawCurve(TSurface& port, const TRectT<int>& graph, const float* values, int count,
                        const TColor& colour);

private:
  void OnTargetChanged();
  void OnManeuverEnded();
  void FollowInstrument();
  void FollowSet();
  void RebuildHeader();
  void RequestValues();
  void CollectPositions();
  void ApplyValues(int generation, const std::vector<float>& values, bool isShort, bool dropped, int instrument,
                   int set, int target);
  void CancelPendingQuery();
  void ShowNewCurve();
  TSampleModulationSet* SelectedSet() const;
  TSampleMixerModulationDevice* SelectedMixer() const;
  int CurrentTarget() const;
  int ShownPoints() const;
  int ShownReleasePoint() const;
  TRectT<int> ContentRect() const;
  TRectT<int> GraphRect() const;
  // What the curve depends on beyond the set and target (device parameters, filter, range).
  uint64_t SetSignature() const;
  void InvalidateMarkerStrips(const std::vector<double>& markers);

  TPtr<TDynamicRowLayoutView> mHeaderRow;
  TPtr<TValueBox<float>> mPitchRangeBox;
  TWeakPtr<TSampleModulationSet> mSet;
  TWeakPtr<TSampleMixerModulationDevice> mMixer;
  std::vector<float> mShownCurve;
  uint8_t mShownShort = 0;
  std::vector<float> mNewCurve;
  uint8_t mNewShort = 0;
  std::vector<double> mMarkers;
  TPtr<TPlayerQuery> mPendingQuery;
  TWeakPtr<TKorvaneInstrument> mInstrument;
  TPtr<TKorvaneSong> mSong;
  TWeakPtr<TSampleModulationView> mPage;
  TDoor<TEngineModulationCurves> mCurves;
  TDoor<TEnginePlayPositions> mPlayPositions;
  // A change since the last curve asks for a new one.
  bool mNeedsValues = true;
  uint64_t mSignature = 0;
  int mQueryGeneration = 0;
  int mQueriesPosted = 0;
};
