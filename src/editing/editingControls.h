#pragma once
// Small field widgets shared by the editing windows.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <optional>

class QLocale;

// The whole text as a number of the locale: an optional sign, digits and at
// most one decimal separator (none when aWhole). Group separators,
// exponents and anything else make it no number ("250,5" is not 2505 and
// "1e3" is not 13).
std::optional<double> ReadFieldNumber(const QString &aText, const QLocale &aLocale, bool aWhole);

// Number fields keep a text that is no number as typed (rather than
// dropping the keys that do not fit); the window refuses it on OK. False
// (after an error message, with the focus on the field) when an enabled,
// shown number field below aRoot holds no number.
bool CheckNumberFields(QWidget *aRoot);

// A decimal number field that hands back the value it was given exactly
// while the user leaves it alone; the shown text is rounded to the field's
// decimals and carries no trailing zeros.
class TNumberEdit : public QDoubleSpinBox {
  Q_OBJECT
public:
  explicit TNumberEdit(int aDecimals, QWidget *aParent = nullptr);

  // Shows aValue and remembers it as given.
  void SetExact(double aValue);
  // The value given by SetExact while the shown value is still the one it
  // produced; otherwise what the field holds.
  double Exact() const;

  // The shown text reads as a number.
  bool HoldsNumber() const;

protected:
  QString textFromValue(double aValue) const override;
  double valueFromText(const QString &aText) const override;
  QValidator::State validate(QString &aText, int &aPos) const override;
  // The text is left as typed (the base removes group separators from it).
  void fixup(QString &) const override {}
  void focusOutEvent(QFocusEvent *aEvent) override;

private:
  double fExact = 0.0;
  double fShown = 0.0;
};

// A whole-number field; negative values may be typed so that the windows can
// replace them by 0 themselves.
class TIntEdit : public QSpinBox {
  Q_OBJECT
public:
  explicit TIntEdit(QWidget *aParent = nullptr);
  bool HoldsNumber() const;

protected:
  int valueFromText(const QString &aText) const override;
  QValidator::State validate(QString &aText, int &aPos) const override;
  void fixup(QString &) const override {}
  void focusOutEvent(QFocusEvent *aEvent) override;
};

// A drop-down with typing of kitchen amounts ("2", "1 1/2"): the typed text
// is taken as it stands; the list only suggests (completing "1" to the
// first entry "1/16" would store a sixteenth for a whole ounce).
class TAmountCombo : public QComboBox {
  Q_OBJECT
public:
  explicit TAmountCombo(const QStringList &aItems, QWidget *aParent = nullptr);
};

// A drop-down with typing that reports when its list has closed (after a
// picked entry is shown).
class TLookupCombo : public QComboBox {
  Q_OBJECT
public:
  explicit TLookupCombo(QWidget *aParent = nullptr);
  void hidePopup() override;
signals:
  void closedUp();
};
