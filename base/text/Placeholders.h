#pragma once

// The product's name, version, build and contact data, and the expansion of the "$M"
// placeholders through which user-visible texts name them. Every message, dialog text, log
// line and exception text is written once with placeholders, so that one text serves every
// product built on the framework.
//
//   "$MProductString"                "Korvane Lumbo"
//   "$MVersionString"                "V1.4.4"
//   "$MAlphaOrBetaVersionString"     the pre-release tag (empty in release builds)
//   "$MBuildNumberString"            "V1.4.4 (Built: Nov 19 2025)", the tag after the version
//                                    when there is one
//   "$MProductNameAndVersionString"  "Korvane Lumbo V1.4.4"
//   "$MBugReportEMailAddress"        the bug-report address in "<" ">"
//   "$MSupportEMailAddress"          the support address in "<" ">"
//   "$MProductHomeURL"               the product's home page
//
// They are replaced in this order; a replacement can still be matched by a later placeholder
// but never by the one it replaced. Other words after "$M" stay as they are.

class TString;

// Build constants.
inline constexpr const char* kProductName = "Korvane Lumbo";
inline constexpr int kProductVersionMajor = 1;
inline constexpr int kProductVersionMinor = 4;
inline constexpr int kProductVersionPatch = 4;

// The pre-release tag ("" in release builds, an alpha or beta label otherwise), the build
// date as the compiler writes it ("Nov 19 2025") and the maker's contact data.
const char* ProductPreReleaseTag();
const char* ProductBuildDate();
const char* ProductBugReportEMailAddress();
const char* ProductSupportEMailAddress();
const char* ProductHomeUrl();

// "V1.4.4".
TString ProductVersionText();
// "V1.4.4 (Built: Nov 19 2025)", or "V1.4.4 beta2 (Built: ...)" with a pre-release tag.
TString ProductBuildText();
// "Korvane Lumbo V1.4.4".
TString ProductNameAndVersionText();

// The text with every placeholder replaced. A text without "$M" comes back as a shared copy:
// no allocation, so it is cheap enough for every message and log line.
TString ExpandProductPlaceholders(const TString& text);
