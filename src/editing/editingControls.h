#pragma once
// Small field widgets shared by the editing windows.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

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

protected:
  QString textFromValue(double aValue) const override;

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
