/*
 * Rebases copied envelope points onto a new start and trims them to a length, which is kept as a
 * value of its own beside the points.
 */
#include "model/devices/EnvelopeSelectionContent.h"

#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"
#include "model/hooks/ApplicationClipboardHook.h"

TEnvelopeSelectionContent::TEnvelopeSelectionContent() {
  // Saved, not recorded for undo: content lives on the clipboard, outside every document.
  AddObservableListMember(mPoints, MemberNameToElementName(TString(u"mPoints")), kXmlReadWrite);
  AddObservableMember(mRangeLength, MemberNameToElementName(TString(u"mRangeLength")), kXmlReadWrite);
  InitTypeName();
}

TApplicationClipboard* TEnvelopeSelectionContent::ClipboardSlot() const {
  return FindClipboardOfType(DocumentTypeNameFromClassName(DynamicTypeNameOf(this)));
}

void TEnvelopeSelectionContent::Fill(const std::deque<TEnvelopePoint>& points, int offset, int rangeLength) {
  // Set ahead of the empty check, so a span without points still carries its length.
  mRangeLength = rangeLength;
  mPoints.Clear();
  if (points.empty()) {
    return;
  }
  // Points at 96 and 120 with offset 8 land at 8 and 32.
  const int firstTime = points.front().mTime;
  for (const TEnvelopePoint& point : points) {
    mPoints.Append(TEnvelopePoint(point.mTime - firstTime + offset, point.mValue, point.mCurve));
  }
}

void TEnvelopeSelectionContent::SetRangeLength(int length) {
  mRangeLength = length;
  if (mPoints.Count() == 0) {
    return;
  }
  const int firstTime = mPoints.At(0)->Value().mTime;
  // With points at 0, 24 and 48, length 48 drops the last; length 0 empties the list, where the
  // count check stops the loop.
  while (mPoints.Count() > 0 && mPoints.At(mPoints.Count() - 1)->Value().mTime - firstTime >= length) {
    mPoints.RemoveAt(mPoints.Count() - 1);
  }
}
