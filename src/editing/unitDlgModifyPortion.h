#pragma once
// The portion dialog: a portion as a weight, a kitchen volume or a count of
// another unit, converted between its fields and (amount, type).
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TIntEdit;
class TNumberEdit;

class TdlgModifyPortion : public QDialog {
  Q_OBJECT
public:
  explicit TdlgModifyPortion(QWidget *aParent = nullptr);

  double Portion() const { return fPortion; }
  void SetPortion(double aValue);
  const QString &PortionType() const { return fPortionType; }
  void SetPortionType(const QString &aValue);
  bool IsLiquid() const;
  void SetIsLiquid(bool aValue);
  bool AllowChangeType() const { return fAllowChangeType; }
  void SetAllowChangeType(bool aValue);

  void ClearEdits();
  // Fields from Portion and PortionType.
  void ShowAmount();
  // Portion and PortionType from the checked kind's fields; amounts the user
  // left alone come back as given. EConvertError on an unreadable ounce or
  // teaspoon text.
  void ReadAmount();
  // Checks the kind with tag 0 (weight), 1 (measure) or 2 (other), shows its
  // panel and sizes the dialog.
  void rbWeightClick(int aTag);
  // The OK button: reads the amount and closes with OK, or reports the
  // problem and stays open.
  void OKBtnClick();

  QGroupBox *gbType, *gbAmount;
  QRadioButton *rbWeight, *rbMeasure, *rbOther;
  QCheckBox *chkLiquid;
  QWidget *pnlWT, *pnlMsr, *pnlOther;
  TIntEdit *editPounds;
  QComboBox *cbOz;
  TIntEdit *editGal, *editQt, *editPt, *editCup, *editTbsp;
  QComboBox *cbTsp;
  TNumberEdit *editOtherQty;
  QLineEdit *editOtherDesc;
  QPushButton *btnOK, *btnCancel;

private:
  int CheckedKind() const;
  void AmountEdited(int aKind);
  bool ReadsFields() const;

  double fPortion = 0.0;
  QString fPortionType;
  bool fAllowChangeType = true;
  bool IsLoading = false;
  // The kind ShowAmount selected and, per kind, whether a field of its panel
  // changed since.
  int fShownKind = 1;
  bool fTouched[3] = {false, false, false};
};
