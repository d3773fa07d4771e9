// Fuzz target of the quantity readers: the weight reader and the teaspoon and
// ounce field readers must return a finite number or raise EConvertError on
// any text, and every text the formatters produce must read back through the
// field readers (which refuse a fraction the drop-down lists do not hold).
#include "model/classRecipeUtils.h"
#include "model/kitchenMeasures.h"
#include "model/unitStrUtils.h"
#include "model/unitUtilities.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace vlk;

namespace {

void Check(bool aOk) {
  if (!aOk)
    __builtin_trap();
}

template <class F>
void ReadsOrRefuses(F &&f) {
  try {
    Check(std::isfinite(f()));
  } catch (const EConvertError &) {
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  TFormatSettings comma;
  comma.DecimalSeparator = QLatin1Char(',');

  ReadsOrRefuses([&] { return ParseWeight(text, TFormatSettings::Stored()); });
  ReadsOrRefuses([&] { return ParseWeight(text, comma); });
  ReadsOrRefuses([&] { return GallonsFromFields(1, 2, 1, 1, 3, text); });
  ReadsOrRefuses([&] { return PoundsFromFields(int(size), text); });
  ReadsOrRefuses([&] { return ReadGallonFields(1, 2, 1, 1, 3, text); });
  ReadsOrRefuses([&] { return ReadPoundFields(int(size), text); });
  ReadsOrRefuses([&] { return StrToFloat(text, TFormatSettings::Stored()); });
  ReadsOrRefuses([&] { return double(StrToInt(text)); });
  try {
    (void)LiquidWeightToMetricVolume(text, size % 2 == 0, TFormatSettings::Stored());
  } catch (const EConvertError &) {
  }
  try {
    (void)IsoTextToDateTime(text);
  } catch (const EConvertError &) {
  }
  (void)FractionHundredths(text);
  (void)SplitText(text.left(3), text, int(size % 5));

  // The bytes read as a quantity: every formatter copes, and the field texts
  // read back through the field readers.
  if (size >= sizeof(double)) {
    double v;
    std::memcpy(&v, data, sizeof v);
    for (bool metric : {false, true})
      for (bool liquid : {false, true})
        for (bool formatted : {false, true}) {
          (void)FormatVolume(metric, liquid, formatted, v, TFormatSettings::Stored());
          (void)FormatWeight(metric, liquid, formatted, v, TFormatSettings::Stored());
        }
    (void)FormatQuantity(text, false, false, v, TFormatSettings::Stored());
    const TGallonFields g = SplitGallons(v);
    Check(std::isfinite(ReadGallonFields(g.Gal, g.Qt, g.Pt, g.Cup, g.Tbsp, TeaspoonText(v))));
    Check(std::isfinite(ReadPoundFields(WholePounds(v), OunceText(v))));
    (void)FloatToStr(v, TFormatSettings::Stored());
  }
  return 0;
}
