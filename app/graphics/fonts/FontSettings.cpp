/*
 * Binds the members of the two font description nodes to XML elements and gives them their
 * starting values. Each constructor passes its members through a small local function that derives
 * the element name from the member's name; the registration function then makes both classes known
 * by type name.
 */
#include "app/graphics/fonts/FontSettings.h"

#include "document/DocumentClassRegistry.h"
#include "document/NamingRules.h"

TFontSettings::TFontSettings()
    : mFamilyName(TString(u"Bitstream Vera Sans")),
      mWidth(10.0f),
      mHeight(10.0f),
      mExtraHorizontalSpacing(0.0f),
      mExtraVerticalSpacing(0.0f),
      mExtraBaselineOffset(0.0f),
      mAntiAlias(false),
      mAutoHint(false),
      mBold(false),
      mItalic(false) {
  const auto value = [this](TSerializable& member, const char16_t* memberName) {
    AddObservableMember(member, MemberNameToElementName(memberName), kXmlReadWrite);
  };
  // The element name is derived from this string, not from the C++ identifier, so altering a
  // string changes which element of a stored document the member is bound to.
  value(mFamilyName, u"mFamilyName");
  value(mPostScriptName, u"mPostScriptName");
  value(mWidth, u"mWidth");
  value(mHeight, u"mHeight");
  value(mExtraHorizontalSpacing, u"mExtraHorizontalSpacing");
  value(mExtraVerticalSpacing, u"mExtraVerticalSpacing");
  value(mExtraBaselineOffset, u"mExtraBaselineOffset");
  value(mAntiAlias, u"mAntiAlias");
  value(mAutoHint, u"mAutoHint");
  value(mBold, u"mBold");
  value(mItalic, u"mItalic");
  InitTypeName();
}

// These values hold until a document or a caller sets others: 10 by 10 pixels, one-bit, no
// baseline shift.
TFontFileSettings::TFontFileSettings()
    : mFileName(TString(u"Fonts/DejaVuSans.ttf")),
      mSize(TPointT<int>(10, 10)),
      mAntiAlias(false),
      mAutoHint(false),
      mBaselineOffset(0) {
  const auto value = [this](TSerializable& member, const char16_t* memberName) {
    AddObservableMember(member, MemberNameToElementName(memberName), kXmlReadWrite);
  };
  value(mFileName, u"mFileName");
  value(mSize, u"mSize");
  value(mAntiAlias, u"mAntiAlias");
  value(mAutoHint, u"mAutoHint");
  value(mBaselineOffset, u"mBaselineOffset");
  InitTypeName();
}

void RegisterFontDocumentClasses() {
  RegisterDocumentClass<TFontSettings>(TString(u"TFontSettings"));
  RegisterDocumentClass<TFontFileSettings>(TString(u"TFontFileSettings"));
}
