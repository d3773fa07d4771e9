#pragma once
// Conversions between quantities and the kitchen-measure fields of the line
// and portion dialogs (whole gallons .. tablespoons plus a teaspoon text;
// whole pounds plus an ounce text).

#include "model/unitUtilities.h"

#include <QString>
#include <QStringList>

namespace vlk {

struct TGallonFields {
  int Gal = 0;
  int Qt = 0;
  int Pt = 0;
  int Cup = 0;
  int Tbsp = 0;
  bool operator==(const TGallonFields &) const = default;
};

TGallonFields SplitGallons(double aGallons);
// Teaspoons left after SplitGallons: "2 3/8", "0" when none.
QString TeaspoonText(double aGallons);
// Raises EConvertError when the whole part of the teaspoon text is no integer.
double GallonsFromFields(int aGal, int aQt, int aPt, int aCup, int aTbsp, const QString &aTspText);

int WholePounds(double aPounds);
// Ounces of the part below a whole pound: "4 13/16", "0" when none.
QString OunceText(double aPounds);
// Raises EConvertError when the ounce text cannot be read.
double PoundsFromFields(int aLb, const QString &aOzText);

// The drop-down texts of the fields: 288 ounce steps "0" .. "15 15/16", and
// the first 54 of them for teaspoons ("0" .. "2 15/16").
const QStringList &OunceTexts();
const QStringList &TeaspoonTexts();

// Gallons of the volume fields; unlike GallonsFromFields it refuses a
// teaspoon fraction outside the list (EConvertError), which would otherwise
// count as no teaspoons at all.
double ReadGallonFields(int aGal, int aQt, int aPt, int aCup, int aTbsp, const QString &aTspText);
// Pounds of the weight fields; likewise refuses an ounce fraction outside
// the list.
double ReadPoundFields(int aLb, const QString &aOzText);

} // namespace vlk
