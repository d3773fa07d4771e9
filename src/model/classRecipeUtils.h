#pragma once
// The measure engine: fraction tables, kitchen and metric texts of volumes
// and weights, and the weight reader. Pure functions.

#include "model/classRecipeConst.h"
#include "model/unitUtilities.h"

#include <QString>

namespace vlk {

// Fraction text ("3/8") to whole hundredths (38); anything else 0.
int FractionHundredths(const QString &aText);
// Hundredths to fraction text by ranges; outside 3..99 empty.
QString FractionText(int aHundredths);
// The remainder rounded to hundredths as the fraction table does it (in
// doubles: 0.29 gives 28); -1 when the remainder is not a usable number.
int FractionHundredthsOf(double aRemainder);
// FractionText(FractionHundredthsOf(r)).
QString FractionOf(double aRemainder);

// The amount moved onto the whole-teaspoon (gallons) or whole-ounce (pounds)
// grid when it lies within GRID_SNAP_TOLERANCE (relative, at most
// GRID_SNAP_MAX_STEP of a step) of it; otherwise
// unchanged. Every kitchen split snaps first.
double SnapGallons(double aGallons);
double SnapPounds(double aPounds);

// Text of an amount of US gallons: "1 Gal 1 Qts 12 Tbsp 2 3/8 tsp", "3 L 785 mL".
QString FormatVolume(bool aMetric, bool aLiquid, bool aFormatted, double aGallons,
                     const TFormatSettings &aFormat);
QString FormatVolume(bool aMetric, bool aLiquid, bool aFormatted, double aGallons);
// Text of an amount of pounds: "2 lb 4 13/16 oz", "1 Kg 133 gr", "473 mL".
QString FormatWeight(bool aMetric, bool aLiquid, bool aFormatted, double aPounds,
                     const TFormatSettings &aFormat);
QString FormatWeight(bool aMetric, bool aLiquid, bool aFormatted, double aPounds);
// A weight text read as fluid ounces, shown as a metric volume.
QString LiquidWeightToMetricVolume(const QString &aWeightText, bool aLiquid,
                                   const TFormatSettings &aFormat);
QString LiquidWeightToMetricVolume(const QString &aWeightText, bool aLiquid);
// Text of an amount by its measure type ("MSR", "WT" or a unit name).
QString FormatQuantity(const QString &aMsrType, bool aMetric, bool aLiquid, double aAmount,
                       const TFormatSettings &aFormat);
QString FormatQuantity(const QString &aMsrType, bool aMetric, bool aLiquid, double aAmount);

// The compact texts above (not formatted) appended to aOut, for pages that
// write many amounts: the page takes its number format once and builds its
// texts in one buffer.
void AppendVolume(QString &aOut, bool aMetric, bool aLiquid, double aGallons, const TFormatSettings &aFormat);
void AppendWeight(QString &aOut, bool aMetric, bool aLiquid, double aPounds, const TFormatSettings &aFormat);
void AppendQuantity(QString &aOut, const QString &aMsrType, bool aMetric, bool aLiquid, double aAmount,
                    const TFormatSettings &aFormat);

// Reads "2 lbs 8 oz", "1-1/2 lb", "12 OZ" into pounds. Raises EConvertError
// on a number it cannot read; the result is always finite.
double ParseWeight(const QString &aText, const TFormatSettings &aFormat);
double ParseWeight(const QString &aText);

} // namespace vlk
