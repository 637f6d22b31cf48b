/*
 * Shortens texts by measuring candidates with a font until one is narrower than the maximum. The
 * end and middle cuts first estimate a length from a character width, then correct it one
 * character at a time by measuring, so the estimate mainly saves measurements. The cut of leading
 * components drops one component a pass and falls back to the end cut when no separator is left.
 * The overloads with a role look up the font and pass on to those that take one.
 */
#include "app/graphics/text/TextFitting.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <cmath>

namespace {

TPtr<TFont> FittingRoleFont(int fontRole) {
  TGraphPort* port = TGraphPort::Instance();
  return port ? port->Font(fontRole) : nullptr;
}

// Grows the candidate by the text's next characters while it fits, then drops its last ones
// while it does not: any start settles to the longest fitting prefix of `text`.
TString FittingSettlePrefix(const TString& text, int length, int maxWidth, TFont& font) {
  length = std::clamp(length, 0, text.Length());
  // With 10 units a character and a maximum of 50, a start of 3 grows to 5, which no longer fits,
  // and the second loop steps back to 4. A start that is too long skips this loop and only
  // shrinks. If not even one character fits, the result is empty.
  while (length < text.Length() && font.TextWidth(text.SubString(0, length)) < maxWidth) {
    ++length;
  }
  while (length > 0 && font.TextWidth(text.SubString(0, length)) >= maxWidth) {
    --length;
  }
  return text.SubString(0, length);
}

TString FittingPathCandidate(const TString& head, const TString& rest, int tailLength) {
  // The estimate of the path cut can be negative; it then stands for the head alone, just as 0
  // does.
  if (tailLength <= 0) {
    return head;
  }
  const int restLength = rest.Length();
  return head + rest.SubString(std::max(0, restLength - tailLength));
}

}  // namespace

TString AbbreviateTextToWidth(const TString& text, int maxWidth, TFont& font) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (text.IsEmpty()) {
    return text;
  }
  // Each line is cut on its own, so lines that fit stay whole and the number of lines is kept.
  if (text.CountLines() >= 2) {
    TStringDeque lines = text.SplitLines();
    for (TString& line : lines) {
      line = AbbreviateTextToWidth(line, maxWidth, font);
    }
    return TString::Join(lines, TString(u"\n"));
  }
  const int width = font.TextWidth(text);
  if (width < maxWidth) {
    return text;
  }
  const int length = text.Length();
  // The empty text has returned above, so the length is not 0 here.
  const int average = width / length;
  // A text narrower than one unit a character starts from its whole length.
  const int estimate = average > 0 ? maxWidth / average : length;
  // The whole text is known to be too wide, so the start is at most one character less. Ten
  // characters of 10 units with a maximum of 45 give an estimate of 4; four fit, and the dot rule
  // below leaves three and a dot.
  TString candidate = FittingSettlePrefix(text, std::min(estimate, length - 1), maxWidth, font);
  const int fitted = candidate.Length();
  if (fitted >= 5) {
    candidate = candidate.SubString(0, fitted - 2) + u".";
  } else if (fitted >= 3) {
    candidate = candidate.SubString(0, fitted - 1) + u".";
  }
  return candidate;
}

TString AbbreviateTextToWidth(const TString& text, int maxWidth, int fontRole) {
  const TPtr<TFont> font = FittingRoleFont(fontRole);
  return font ? AbbreviateTextToWidth(text, maxWidth, *font) : text;
}

TString FitTextToWidth(const TString& text, int startIndex, int maxWidth, TFont& font) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A negative start index counts as 0, and one past the end gives an empty part.
  const TString part = text.SubString(std::clamp(startIndex, 0, text.Length()));
  if (part.IsEmpty()) {
    return part;
  }
  const int width = font.TextWidth(part);
  if (width < maxWidth) {
    return part;
  }
  const float average = float(width) / float(text.Length());
  const int estimate = average > 0.0f ? int(std::trunc(float(maxWidth) / average)) : part.Length() - 1;
  return FittingSettlePrefix(part, std::min(std::max(estimate, 0), part.Length() - 1), maxWidth, font);
}

TString FitTextToWidth(const TString& text, int startIndex, int maxWidth, int fontRole) {
  const TPtr<TFont> font = FittingRoleFont(fontRole);
  // Without a font the text is still cut at the start index; only the fitting is left out.
  return font ? FitTextToWidth(text, startIndex, maxWidth, *font)
              : text.SubString(std::clamp(startIndex, 0, text.Length()));
}

TString AbbreviatePathToWidth(const TString& text, int maxWidth, TFont& font) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (text.Length() < 3) {
    return TString();
  }
  if (font.TextWidth(text) < maxWidth) {
    return text;
  }
  const TString head = text.SubString(0, 3) + u"...";
  const TString rest = text.SubString(3);
  const int restLength = rest.Length();
  const int letterWidth = font.TextWidth(TString(u"s"));
  // Without a measurable letter the tail starts whole and shrinks.
  int tail = letterWidth > 0 ? maxWidth / letterWidth - head.Length() : restLength;
  TString candidate = FittingPathCandidate(head, rest, tail);
  // A negative tail also grows here as long as the head alone fits. The bound on the tail ends the
  // loop, since the candidate stops changing once it holds the whole rest.
  while (font.TextWidth(candidate) < maxWidth && tail <= restLength) {
    ++tail;
    candidate = FittingPathCandidate(head, rest, tail);
  }
  while (font.TextWidth(candidate) >= maxWidth && tail > 0) {
    --tail;
    candidate = FittingPathCandidate(head, rest, tail);
  }
  // If the head is too wide for a maximum of 30 and an "s" is 8 wide, the tail is 3 − 6 = −3 and
  // the first three characters of the head remain.
  if (tail < 0) {
    // The head alone is too wide: as much of it as the estimate leaves.
    candidate = head.SubString(0, std::max(0, head.Length() + tail));
  }
  return candidate;
}

TString AbbreviatePathToWidth(const TString& text, int maxWidth, int fontRole) {
  const TPtr<TFont> font = FittingRoleFont(fontRole);
  return font ? AbbreviatePathToWidth(text, maxWidth, *font) : text;
}

TString AbbreviateLeadingComponentsToWidth(const TString& text, char16_t separator, int maxWidth,
                                           TFont& font) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (text.IsEmpty()) {
    return text;
  }
  TString candidate = text;
  TString rest = text;
  TString lead(u"...");
  lead.AppendChar(separator);
  while (font.TextWidth(candidate) >= maxWidth) {
    // The search runs in the rest, not in the candidate, whose lead holds a separator of its own.
    // The rest gets shorter with each pass, so the loop ends. A leading separator costs a pass of
    // its own: "/a/b" first becomes ".../a/b".
    const int index = rest.FindChar(separator);
    if (index < 0) {
      // A text without a separator also gets the lead here before its end is cut.
      return AbbreviateTextToWidth(lead + rest, maxWidth, font);
    }
    rest = rest.SubString(index + 1);
    candidate = lead + rest;
  }
  return candidate;
}

TString AbbreviateLeadingComponentsToWidth(const TString& text, char16_t separator, int maxWidth,
                                           int fontRole) {
  const TPtr<TFont> font = FittingRoleFont(fontRole);
  return font ? AbbreviateLeadingComponentsToWidth(text, separator, maxWidth, *font) : text;
}
