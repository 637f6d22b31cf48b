/*
 * Builds the product's version, build and name texts from the build constants and puts them in
 * place of the placeholders in a message. The longer texts are made from the shorter ones, so the
 * version is formatted in one place. Expansion edits a copy in place, one placeholder after
 * another.
 */
#include "base/text/Placeholders.h"

#include "base/text/ConstantStrings.h"
#include "base/text/NumberFormatting.h"
#include "base/text/String.h"

// A build may name its pre-release tag ("beta2") with -DLUMBO_PRERELEASE_TAG="...".
#ifndef LUMBO_PRERELEASE_TAG
#define LUMBO_PRERELEASE_TAG ""
#endif

const char* ProductPreReleaseTag() { return LUMBO_PRERELEASE_TAG; }
// The date is fixed when this source file is compiled, so a build that reuses its object file
// keeps the older date.
const char* ProductBuildDate() { return __DATE__; }
const char* ProductBugReportEMailAddress() { return "bugs@korvane.example"; }
const char* ProductSupportEMailAddress() { return "support@korvane.example"; }
const char* ProductHomeUrl() { return "https://www.korvane.example/lumbo"; }

TString ProductVersionText() {
  TString text(u"V");
  text += IntToString(kProductVersionMajor, DefaultIntFormat());
  text += u".";
  text += IntToString(kProductVersionMinor, DefaultIntFormat());
  text += u".";
  text += IntToString(kProductVersionPatch, DefaultIntFormat());
  return text;
}

TString ProductBuildText() {
  TString text = ProductVersionText();
  const TString tag(ProductPreReleaseTag(), TString::kEncodingUtf8);
  // The space belongs to the tag, so without one the version is followed directly by " (Built: ".
  if (!tag.IsEmpty()) {
    text += u" ";
    text += tag;
  }
  text += u" (Built: ";
  text += TString(ProductBuildDate());
  text += u")";
  return text;
}

TString ProductNameAndVersionText() { return TString(kProductName) + u" " + ProductVersionText(); }

TString ExpandProductPlaceholders(const TString& text) {
  if (text.Find(ConstantValue(EConstantValue::kDollarM)) < 0) {
    return text;
  }
  // Shares the caller's buffer until the first replacement makes it unique, so `text` itself never
  // changes.
  TString result = text;
  const TString bracketOpen(u"<");
  const TString bracketClose(u">");
  // No placeholder here begins with another. A new "$MVersionStringLong" would have to be replaced
  // before "$MVersionString", which would otherwise consume its start and leave "Long" behind.
  result.ReplaceAll(TString(u"$MProductString"), TString(kProductName));
  result.ReplaceAll(TString(u"$MVersionString"), ProductVersionText());
  result.ReplaceAll(TString(u"$MAlphaOrBetaVersionString"),
                    TString(ProductPreReleaseTag(), TString::kEncodingUtf8));
  result.ReplaceAll(TString(u"$MBuildNumberString"), ProductBuildText());
  result.ReplaceAll(TString(u"$MProductNameAndVersionString"), ProductNameAndVersionText());
  result.ReplaceAll(TString(u"$MBugReportEMailAddress"),
                    bracketOpen + TString(ProductBugReportEMailAddress()) + bracketClose);
  result.ReplaceAll(TString(u"$MSupportEMailAddress"),
                    bracketOpen + TString(ProductSupportEMailAddress()) + bracketClose);
  result.ReplaceAll(TString(u"$MProductHomeURL"), TString(ProductHomeUrl()));
  return result;
}
