#pragma once
// The adjust-recipe dialog: asks for a new yield and optionally a new
// portion; the caller scales the recipe.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TNumberEdit;

namespace vlk {
class TTolvaneRecipe;
}

// The dialog's own portion texts (leading blank, " Tsp").
QString AdjustVolumeText(double aGallons);
QString AdjustWeightText(double aPounds);
QString AdjustPortionText(const QString &aType, double aAmount);

class TdlgAdjustRecipe : public QDialog {
  Q_OBJECT
public:
  explicit TdlgAdjustRecipe(QWidget *aParent = nullptr);

  const QString &Title() const { return fTitle; }
  void SetTitle(const QString &aValue) { fTitle = aValue; }
  double Yield() const { return fYield; }
  void SetYield(double aValue) { fYield = aValue; }
  double PortionAmt() const { return fPortionAmt; }
  void SetPortionAmt(double aValue) { fPortionAmt = aValue; }
  bool PortionIsLiquid() const { return fPortionIsLiquid; }
  void SetPortionIsLiquid(bool aValue) { fPortionIsLiquid = aValue; }
  const QString &PortionType() const { return fPortionType; }
  void SetPortionType(const QString &aValue) { fPortionType = aValue; }
  bool AllowPortionTypeChange() const { return fAllowPortionTypeChange; }
  void SetAllowPortionTypeChange(bool aValue) { fAllowPortionTypeChange = aValue; }

  // Puts the properties into the controls (done when the dialog is shown).
  void ShowValues();
  void btnModPortionClick();
  // Copies the yield and closes with OK; a yield of 0 is refused.
  void btnOKClick();

  QGroupBox *GroupBox1;
  QLabel *lblTitle;
  TNumberEdit *editYield;
  QLineEdit *editPortion;
  QPushButton *btnModPortion, *btnOK, *btnCancel;

protected:
  void showEvent(QShowEvent *aEvent) override;
  void keyPressEvent(QKeyEvent *aEvent) override;
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
  QString fTitle;
  double fYield = 0.0;
  double fPortionAmt = 0.0;
  bool fPortionIsLiquid = false;
  QString fPortionType;
  bool fAllowPortionTypeChange = true;
  bool fShowing = false;
};

// Runs the dialog for a tab's item and scales it on OK: the liquid flag,
// then AdjustRecipe(new yield, new portion) when the portion is not 0, else
// AdjustYield(new yield). True when the user pressed OK.
bool RunAdjustRecipe(QWidget *aParent, const QString &aTitle, vlk::TTolvaneRecipe &aItem);
