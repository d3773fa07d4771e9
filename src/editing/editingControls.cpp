#include "editingControls.h"

#include <QLocale>
#include <QTimer>

namespace {
constexpr double kNumberLimit = 1e9;
constexpr int kIntLimit = 999999;
} // namespace

TNumberEdit::TNumberEdit(int aDecimals, QWidget *aParent) : QDoubleSpinBox(aParent) {
  setDecimals(aDecimals);
  setRange(-kNumberLimit, kNumberLimit);
  setGroupSeparatorShown(false);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setKeyboardTracking(true);
}

void TNumberEdit::SetExact(double aValue) {
  fExact = aValue;
  setValue(aValue);
  fShown = value();
}

double TNumberEdit::Exact() const { return value() == fShown ? fExact : value(); }

QString TNumberEdit::textFromValue(double aValue) const {
  QString s = locale().toString(aValue, 'f', decimals());
  s.remove(locale().groupSeparator());
  const QString point = locale().decimalPoint();
  if (s.contains(point)) {
    while (s.endsWith(QLatin1Char('0')))
      s.chop(1);
    if (s.endsWith(point))
      s.chop(point.size());
  }
  if (s == QStringLiteral("-0"))
    s = QStringLiteral("0");
  return s;
}

TIntEdit::TIntEdit(QWidget *aParent) : QSpinBox(aParent) {
  setRange(-kIntLimit, kIntLimit);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

TLookupCombo::TLookupCombo(QWidget *aParent) : QComboBox(aParent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
}

void TLookupCombo::hidePopup() {
  QComboBox::hidePopup();
  // The list hides before a picked entry is applied: report the close once
  // the field shows the pick, not the text typed before it.
  QTimer::singleShot(0, this, [this] { emit closedUp(); });
}
