#pragma once
// The ingredient line editor: one line of a recipe (ingredient, issue,
// weight in pounds and ounces, and an amount as a kitchen volume or as a
// count of another unit).
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TEditingCatalogue;
class TIntEdit;
class TNumberEdit;
class TLookupCombo;

class TfrmRecipeIngrEditor : public QDialog {
  Q_OBJECT
public:
  explicit TfrmRecipeIngrEditor(TEditingCatalogue *aCatalogue, QWidget *aParent = nullptr);
  ~TfrmRecipeIngrEditor() override;

  // Loading: BeginEdit; IngrID, IngrName (lines whose name is not in the
  // catalogue), IngrIssue, fMsrType, IngrMsr, IngrWt; EndEdit.
  void BeginEdit();
  void EndEdit();
  bool IsEditing() const { return fEditing; }

  void ClearWtEdits();
  void ClearMsrEdits();
  void ClearOtherEdits();

  qint64 IngrID() const { return fIngrID; }
  void SetIngrID(qint64 aValue);
  QString IngrName() const;
  // Shows a name that the id does not give (a line not in the catalogue).
  void SetIngrName(const QString &aValue);
  QString IngrIssue() const;
  void SetIngrIssue(const QString &aValue);
  // Amounts as given while the user leaves their fields alone; otherwise
  // read from the fields (EConvertError on an unreadable teaspoon or ounce
  // text; Save checks this before the dialog closes).
  double IngrMsr() const;
  void SetIngrMsr(double aValue);
  double IngrWt() const;
  void SetIngrWt(double aValue);
  QString MsrType() const;

  // Measure type of the line being loaded; set before IngrMsr.
  QString fMsrType;
  // Text of the ingredient field after its last change.
  QString ChangedValue;

  // Enables and clears the volume and other-unit groups against each other.
  void ExclusionLogic();
  // The drop-down closed (or the field was left): offers to add a typed
  // name that is not in the catalogue.
  void editIngredientCloseUp();
  // Reloads the catalogue list, keeping the shown text.
  void RefreshCatalogue();
  // The Enter / Shift+Enter order.
  QWidget *NextField(QWidget *aFrom, bool aBackward) const;
  // The Save button: checks the fields and closes with OK, or reports the
  // problem and stays open.
  void btnSaveClick();

  TLookupCombo *editIngredient;
  QLineEdit *editIssue;
  TIntEdit *editLb;
  QComboBox *editOz;
  TIntEdit *editGal, *editQt, *editPt, *editCup, *editTbsp;
  QComboBox *editTsp;
  TNumberEdit *editOther;
  QLineEdit *editDesc;
  QPushButton *btnSave, *btnCancel;
  QLabel *lblNameWarning;

protected:
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
  void IngredientTextChanged(const QString &aText);
  void ShowNameWarning(bool aShow);
  void AmountChanged(bool aWeight);
  void ClampNegative(TIntEdit *aEdit);
  void SetText(QComboBox *aBox, const QString &aText);
  qint64 IdOfName(const QString &aName) const;

  TEditingCatalogue *fCatalogue;
  bool IsLoading = false;
  bool fEditing = false;
  bool fInLogic = false;
  bool fAskPending = false;
  qint64 fIngrID = 0;
  // The amounts as loaded, handed back while their fields stay untouched.
  double fLoadedMsr = 0.0;
  QString fLoadedMsrType;
  double fLoadedWt = 0.0;
  bool fMsrTouched = false;
  bool fWtTouched = false;
  QList<QWidget *> fKeyFields;
};
