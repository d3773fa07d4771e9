/*
 * Number fields and drop-downs for the editing windows, built on Qt's spin boxes and combo boxes.
 * Every number field reads its text through ReadFieldNumber. validate lets a non-number stand as
 * Intermediate, valueFromText falls back to the current value, and focus-out leaves such text in
 * place. CheckNumberFields, run by a window on OK, is where a bad entry is finally refused.
 * TNumberEdit also keeps the exact value it was given beside the rounded one it shows.
 */
#include "editing/editingControls.h"

#include "model/uiService.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

namespace {
// Range limits applied in the constructors: ±1e9 for decimal fields and ±999999 for whole-number
// fields.
constexpr double kNumberLimit = 1e9;
constexpr int kIntLimit = 999999;

// Acceptable only for a number inside [aMin, aMax]. With max 999999, "1000000" reads as a number
// but is only Intermediate. A text longer than 32 characters of any kind is Invalid, the one case
// where typing is blocked.
QValidator::State FieldState(const QString &aText, const QLocale &aLocale, bool aWhole, double aMin, double aMax) {
  const std::optional<double> v = ReadFieldNumber(aText, aLocale, aWhole);
  if (v && *v >= aMin && *v <= aMax)
    return QValidator::Acceptable;
  // Anything else stays as typed: the window refuses it with a message
  // rather than the field silently dropping keys.
  return aText.size() <= 32 ? QValidator::Intermediate : QValidator::Invalid;
}

// The spin box would put its last value back over a text that is no number;
// the text stays so that OK can name it.
bool KeepTextOnFocusOut(QLineEdit *aEdit, bool aHoldsNumber, QFocusEvent *aEvent) {
  if (aHoldsNumber)
    return false;
  // The line edit still gets its own focus-out. The caller then skips the spin box's handler,
  // which is the one that would rewrite the text.
  QCoreApplication::sendEvent(aEdit, aEvent);
  return true;
}
} // namespace

std::optional<double> ReadFieldNumber(const QString &aText, const QLocale &aLocale, bool aWhole) {
  const QString t = aText.trimmed();
  // The separator is a string and may be longer than one character, so it is matched with mid()
  // over its full length.
  const QString point = aLocale.decimalPoint();
  QByteArray ascii;
  ascii.reserve(t.size());
  qsizetype i = 0;
  const QString minus = aLocale.negativeSign();
  if (t.startsWith(QLatin1Char('+'))) {
    i = 1;
  } else if (t.startsWith(QLatin1Char('-'))) {
    ascii += '-';
    i = 1;
  } else if (!minus.isEmpty() && t.startsWith(minus)) {
    ascii += '-';
    i = minus.size();
  }
  int digits = 0;
  bool seenPoint = false;
  // Trace in a locale with ',' as separator: "-3,5" builds ascii "-3.5" and reads as -3.5, while
  // "1.5" fails at '.'. With aWhole set, any separator fails.
  while (i < t.size()) {
    const QChar c = t[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      ascii += char(c.unicode());
      ++digits;
      ++i;
    } else if (!aWhole && !seenPoint && !point.isEmpty() && t.mid(i, point.size()) == point) {
      ascii += '.';
      seenPoint = true;
      i += point.size();
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0)
    return std::nullopt;
  bool ok = false;
  // The built text always uses '.', so it is read with the C locale.
  const double v = QLocale::c().toDouble(QString::fromLatin1(ascii), &ok);
  if (!ok)
    return std::nullopt;
  return v;
}

bool CheckNumberFields(QWidget *aRoot) {
  QList<QAbstractSpinBox *> fields;
  // Decimal fields are checked before whole-number ones, each kind in findChildren order. Only the
  // first failing field is reported.
  for (TNumberEdit *e : aRoot->findChildren<TNumberEdit *>())
    if (!e->HoldsNumber())
      fields << e;
  for (TIntEdit *e : aRoot->findChildren<TIntEdit *>())
    if (!e->HoldsNumber())
      fields << e;
  for (QAbstractSpinBox *f : std::as_const(fields)) {
    if (!f->isEnabled() || !f->isVisibleTo(aRoot))
      continue;
    const QString text = f->text().trimmed();
    const QString example = f->locale().toString(12.5, 'f', 1);
    vlk::Ui().ShowErrorMessage(
        text.isEmpty() ? QStringLiteral("Please enter a number, such as %1.").arg(example)
                       : QStringLiteral("\"%1\" is not a number. Please enter a number such as %2.").arg(text, example));
    if (f->window()->isVisible()) {
      f->window()->raise();
      f->window()->activateWindow();
    }
    f->setFocus(Qt::OtherFocusReason);
    f->selectAll();
    return false;
  }
  return true;
}

TNumberEdit::TNumberEdit(int aDecimals, QWidget *aParent) : QDoubleSpinBox(aParent) {
  setDecimals(aDecimals);
  setRange(-kNumberLimit, kNumberLimit);
  setGroupSeparatorShown(false);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Keyboard tracking makes valueChanged fire on each keystroke that yields a value.
  setKeyboardTracking(true);
}

void TNumberEdit::SetExact(double aValue) {
  fExact = aValue;
  setValue(aValue);
  // setValue rounds to the field's decimals and fShown keeps that rounded value. With 4 decimals,
  // SetExact(1/3) shows 0.3333 while Exact() still returns 1/3 until the value moves.
  fShown = value();
}

double TNumberEdit::Exact() const { return value() == fShown ? fExact : value(); }

bool TNumberEdit::HoldsNumber() const {
  return ReadFieldNumber(lineEdit()->text(), locale(), false).has_value();
}

double TNumberEdit::valueFromText(const QString &aText) const {
  const std::optional<double> v = ReadFieldNumber(aText, locale(), false);
  return v ? *v : value();
}

QValidator::State TNumberEdit::validate(QString &aText, int &) const {
  return FieldState(aText, locale(), false, minimum(), maximum());
}

void TNumberEdit::focusOutEvent(QFocusEvent *aEvent) {
  if (KeepTextOnFocusOut(lineEdit(), HoldsNumber(), aEvent)) {
    QWidget::focusOutEvent(aEvent);
    return;
  }
  QDoubleSpinBox::focusOutEvent(aEvent);
}

QString TNumberEdit::textFromValue(double aValue) const {
  QString s = locale().toString(aValue, 'f', decimals());
  s.remove(locale().groupSeparator());
  const QString point = locale().decimalPoint();
  // Zeros are stripped only after a separator, so "100" stays as it is. With 4 decimals, 2.5 gives
  // "2.5000" and then "2.5", and 3 gives "3".
  if (s.contains(point)) {
    while (s.endsWith(QLatin1Char('0')))
      s.chop(1);
    if (s.endsWith(point))
      s.chop(point.size());
  }
  // A small negative value that rounds to zero would otherwise show as "-0".
  if (s == QStringLiteral("-0"))
    s = QStringLiteral("0");
  return s;
}

TIntEdit::TIntEdit(QWidget *aParent) : QSpinBox(aParent) {
  setRange(-kIntLimit, kIntLimit);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

bool TIntEdit::HoldsNumber() const { return ReadFieldNumber(lineEdit()->text(), locale(), true).has_value(); }

int TIntEdit::valueFromText(const QString &aText) const {
  const std::optional<double> v = ReadFieldNumber(aText, locale(), true);
  return v ? int(*v) : value();
}

QValidator::State TIntEdit::validate(QString &aText, int &) const {
  return FieldState(aText, locale(), true, minimum(), maximum());
}

void TIntEdit::focusOutEvent(QFocusEvent *aEvent) {
  if (KeepTextOnFocusOut(lineEdit(), HoldsNumber(), aEvent)) {
    QWidget::focusOutEvent(aEvent);
    return;
  }
  QSpinBox::focusOutEvent(aEvent);
}

TAmountCombo::TAmountCombo(const QStringList &aItems, QWidget *aParent) : QComboBox(aParent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  addItems(aItems);
  // Suggestions in a list under the field; the text changes only when the
  // user picks one.
  auto *completer = new QCompleter(model(), this);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchStartsWith);
  setCompleter(completer);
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
