/*
 * Edits one ingredient line of a recipe in a modal dialog: an ingredient picked from, or typed
 * against, the catalogue list; an issue text; a weight in pounds and ounces; and an amount held
 * either in the kitchen volume fields or as an Other quantity whose unit is the Desc text. A
 * caller loads a line between BeginEdit and EndEdit, which set IsLoading so that no field signal
 * marks an amount as touched. Until the user changes a field, the getters return the amounts as
 * loaded. ExclusionLogic keeps the volume and Other groups from both holding an amount, and the
 * event filter with NextField moves the focus on Enter. Save checks the fields and accepts only
 * when every amount can be read.
 */
#include "editing/unitFormRecipeIngrEditor.h"

#include "model/classRecipeUtils.h"
#include "editing/editingCatalogue.h"
#include "editing/editingControls.h"
#include "model/kitchenMeasures.h"
#include "model/uiService.h"
#include "model/unitStrUtils.h"
#include "model/unitUtilities.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *Label(const QString &aText, QWidget *aParent) { return new QLabel(aText, aParent); }

} // namespace

TfrmRecipeIngrEditor::TfrmRecipeIngrEditor(TEditingCatalogue *aCatalogue, QWidget *aParent)
    : QDialog(aParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), fCatalogue(aCatalogue) {
  setObjectName(QStringLiteral("frmRecipeIngrEditor"));
  setWindowTitle(QStringLiteral("Recipe Ingredient Editor"));

  editIngredient = new TLookupCombo(this);
  editIngredient->setObjectName(QStringLiteral("editIngredient"));
  editIssue = new QLineEdit(this);
  editIssue->setObjectName(QStringLiteral("editIssue"));
  editIssue->setMaxLength(254);

  auto makeInt = [this](const char *aName) {
    auto *e = new TIntEdit(this);
    e->setObjectName(QString::fromLatin1(aName));
    return e;
  };
  // Ounces and teaspoons are editable lists of preset texts; their typed text is read later by
  // ReadPoundFields and ReadGallonFields, which is where an unreadable text fails.
  auto makeList = [this](const char *aName, const QStringList &aItems) {
    auto *c = new TAmountCombo(aItems, this);
    c->setObjectName(QString::fromLatin1(aName));
    c->lineEdit()->setMaxLength(10);
    return c;
  };
  editLb = makeInt("editLb");
  editOz = makeList("editOz", vlk::OunceTexts());
  editGal = makeInt("editGal");
  editQt = makeInt("editQt");
  editPt = makeInt("editPt");
  editCup = makeInt("editCup");
  editTbsp = makeInt("editTbsp");
  editTsp = makeList("editTsp", vlk::TeaspoonTexts());
  editOther = new TNumberEdit(4, this);
  editOther->setObjectName(QStringLiteral("editOther"));
  editDesc = new QLineEdit(this);
  editDesc->setObjectName(QStringLiteral("editDesc"));
  editDesc->setMaxLength(254);

  btnSave = new QPushButton(QStringLiteral(" Save"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnCancel = new QPushButton(QStringLiteral(" Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Neither button acts as the default on Enter; Enter belongs to the field cycle in eventFilter.
  btnSave->setAutoDefault(false);
  btnCancel->setAutoDefault(false);

  // Layout
  auto *top = new QGridLayout;
  top->addWidget(Label(QStringLiteral(" Ingredient: "), this), 0, 0);
  top->addWidget(editIngredient, 0, 1);
  top->addWidget(Label(QStringLiteral(" Issue: "), this), 1, 0);
  top->addWidget(editIssue, 1, 1);
  // Says at once that a name left out of the catalogue blocks saving the recipe.
  lblNameWarning = new QLabel(this);
  lblNameWarning->setObjectName(QStringLiteral("lblNameWarning"));
  lblNameWarning->setWordWrap(true);
  {
    QPalette p = lblNameWarning->palette();
    p.setColor(QPalette::WindowText, QColor(0xB0, 0x20, 0x20));
    lblNameWarning->setPalette(p);
  }
  lblNameWarning->hide();
  top->addWidget(lblNameWarning, 2, 1);
  top->setColumnStretch(1, 1);

  auto *gbWeight = new QGroupBox(QStringLiteral(" Weight "), this);
  gbWeight->setObjectName(QStringLiteral("gbWeight"));
  auto *wl = new QHBoxLayout(gbWeight);
  wl->addWidget(editLb);
  wl->addWidget(Label(QStringLiteral(" lb(s)"), gbWeight));
  wl->addWidget(editOz);
  wl->addWidget(Label(QStringLiteral(" oz(s)"), gbWeight));
  wl->addStretch();

  auto *gbMeasure = new QGroupBox(QStringLiteral(" Measure "), this);
  gbMeasure->setObjectName(QStringLiteral("gbMeasure"));
  auto *ml = new QGridLayout(gbMeasure);
  // Two rows of three pairs: field i goes to row i / 3 and column (i % 3) * 2, with its label one
  // column to the right; for example Tbsp (i = 4) sits at row 1, column 2, and its label at column
  // 3.
  const std::pair<QWidget *, const char *> msr[] = {{editGal, " gal(s)"}, {editQt, " qt(s)"},     {editPt, " pt(s)"},
                                                    {editCup, " cup(s)"}, {editTbsp, " Tbsp(s)"}, {editTsp, " tsp(s)"}};
  for (int i = 0; i < 6; ++i) {
    ml->addWidget(msr[i].first, i / 3, (i % 3) * 2);
    ml->addWidget(Label(QString::fromLatin1(msr[i].second), gbMeasure), i / 3, (i % 3) * 2 + 1);
  }

  auto *gbOther = new QGroupBox(QStringLiteral(" Other "), this);
  gbOther->setObjectName(QStringLiteral("gbOther"));
  auto *ol = new QHBoxLayout(gbOther);
  ol->addWidget(editOther);
  ol->addWidget(Label(QStringLiteral(" Qty"), gbOther));
  ol->addWidget(editDesc, 1);
  ol->addWidget(Label(QStringLiteral(" Desc "), gbOther));

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);

  auto *main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(gbWeight);
  main->addWidget(gbMeasure);
  main->addWidget(gbOther);
  main->addLayout(buttons);

  // Behaviour
  connect(editIngredient, &QComboBox::editTextChanged, this, &TfrmRecipeIngrEditor::IngredientTextChanged);
  // Acts only while a typed change is waiting, so opening and closing the list without typing asks
  // nothing.
  connect(editIngredient, &TLookupCombo::closedUp, this, [this] {
    if (fAskPending)
      editIngredientCloseUp();
  });
  connect(editIssue, &QLineEdit::textChanged, this, [this] { ExclusionLogic(); });
  // Desc counts as a measure change because, once touched, its text becomes MsrType.
  connect(editDesc, &QLineEdit::textChanged, this, [this] {
    AmountChanged(false);
    ExclusionLogic();
  });
  // Weight never takes part in the exclusion, so pounds only clamp and mark the weight touched.
  connect(editLb, &QSpinBox::valueChanged, this, [this] {
    ClampNegative(editLb);
    AmountChanged(true);
  });
  connect(editOz, &QComboBox::editTextChanged, this, [this] { AmountChanged(true); });
  for (TIntEdit *e : {editGal, editQt, editPt, editCup, editTbsp})
    connect(e, &QSpinBox::valueChanged, this, [this, e](int aValue) {
      // A negative value typed by the user is set back to 0 and this call stops; that setValue
      // fires the slot again with 0, which then marks the measure touched and runs the exclusion.
      // During a load, negatives are left as they are.
      if (aValue < 0 && !IsLoading) {
        e->setValue(0);
        return;
      }
      AmountChanged(false);
      ExclusionLogic();
    });
  connect(editTsp, &QComboBox::editTextChanged, this, [this] {
    AmountChanged(false);
    ExclusionLogic();
  });
  connect(editOther, &QDoubleSpinBox::valueChanged, this, [this](double aValue) {
    if (aValue < 0.0 && !IsLoading) {
      editOther->setValue(0.0);
      return;
    }
    AmountChanged(false);
    ExclusionLogic();
  });
  connect(btnSave, &QPushButton::clicked, this, &TfrmRecipeIngrEditor::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Key presses in a combo arrive at its inner line edit, so the filter goes there too;
  // eventFilter maps that line edit back to its combo.
  fKeyFields = {editIngredient, editIssue, editLb,  editOz,  editGal,   editQt,
                editPt,         editCup,   editTbsp, editTsp, editOther, editDesc};
  for (QWidget *w : fKeyFields) {
    w->installEventFilter(this);
    if (auto *c = qobject_cast<QComboBox *>(w))
      c->lineEdit()->installEventFilter(this);
  }

  // Fills the list first, then clears every field under IsLoading, so the starting zeros mark
  // nothing touched and ExclusionLogic does not run.
  RefreshCatalogue();
  IsLoading = true;
  SetText(editIngredient, QString());
  ClearWtEdits();
  ClearMsrEdits();
  ClearOtherEdits();
  IsLoading = false;
}

TfrmRecipeIngrEditor::~TfrmRecipeIngrEditor() = default;

void TfrmRecipeIngrEditor::RefreshCatalogue() {
  // clear() below drops the typed text; it is kept here and written back.
  const QString text = editIngredient->currentText();
  const bool wasLoading = IsLoading;
  IsLoading = true;
  {
    // With signals blocked, IngredientTextChanged does not run for the clear and refill, so
    // fIngrID and fAskPending keep their values.
    const QSignalBlocker block(editIngredient);
    editIngredient->clear();
    if (fCatalogue)
      for (const TCatalogueIngredient &i : fCatalogue->Ingredients())
        editIngredient->addItem(i.Name, i.ID);
    // Index -1 followed by setEditText brings the text back without selecting an item.
    editIngredient->setCurrentIndex(-1);
    editIngredient->setEditText(text);
  }
  IsLoading = wasLoading;
}

qint64 TfrmRecipeIngrEditor::IdOfName(const QString &aName) const {
  const QString name = aName.trimmed();
  if (name.isEmpty())
    return 0;
  // An exact, case-sensitive match comes first, and a case-insensitive one only as a fallback:
  // "salt" finds "Salt" only when no item is exactly "salt". No match gives id 0.
  int i = editIngredient->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i < 0)
    i = editIngredient->findText(name, Qt::MatchFixedString);
  return i >= 0 ? editIngredient->itemData(i).toLongLong() : 0;
}

void TfrmRecipeIngrEditor::SetText(QComboBox *aBox, const QString &aText) {
  // Selects the item with exactly this text, or none; when no item matches (an ounce text outside
  // the presets, for example), the text is still written into the edit field.
  const int i = aBox->findText(aText, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i >= 0)
    aBox->setCurrentIndex(i);
  else
    aBox->setCurrentIndex(-1);
  if (aBox->currentText() != aText)
    aBox->setEditText(aText);
}

void TfrmRecipeIngrEditor::BeginEdit() {
  fEditing = true;
  IsLoading = true;
}

void TfrmRecipeIngrEditor::EndEdit() {
  fEditing = false;
  IsLoading = false;
  // A second pass settles the group enabled last time that is now unused.
  ExclusionLogic();
  // For example, when the previous line used volume, Other is disabled. Loading an Other line
  // fills it anyway; the first pass sees no volume and enables Other again, and only the second
  // pass sees Other in use and disables the volume fields.
  ExclusionLogic();
  // These flags are reset so that the getters return the loaded amounts. The pending question is
  // cleared because setting a loaded name must not prompt.
  fMsrTouched = false;
  fWtTouched = false;
  fAskPending = false;
  // The warning is shown for a name given by SetIngrName that has no catalogue id.
  ShowNameWarning(fIngrID == 0 && !editIngredient->currentText().trimmed().isEmpty());
  // A line starts at its ingredient, whichever field the last one ended in
  // (one dialog serves a run of new lines).
  editIngredient->setFocus(Qt::OtherFocusReason);
}

void TfrmRecipeIngrEditor::ShowNameWarning(bool aShow) {
  if (aShow)
    lblNameWarning->setText(editIngredient->currentText().trimmed() +
                            QStringLiteral(" is not in the database: the recipe cannot be saved with this line."));
  lblNameWarning->setVisible(aShow);
}

void TfrmRecipeIngrEditor::ClearWtEdits() {
  editLb->setValue(0);
  SetText(editOz, QStringLiteral("0"));
}

void TfrmRecipeIngrEditor::ClearMsrEdits() {
  for (TIntEdit *e : {editGal, editQt, editPt, editCup, editTbsp})
    e->setValue(0);
  // The teaspoon field holds the text "0", which ExclusionLogic treats as unused, the same as an
  // empty text.
  SetText(editTsp, QStringLiteral("0"));
}

void TfrmRecipeIngrEditor::ClearOtherEdits() {
  editOther->SetExact(0.0);
  editDesc->clear();
}

void TfrmRecipeIngrEditor::SetIngrID(qint64 aValue) {
  fIngrID = aValue;
  const int i = editIngredient->findData(qint64(aValue));
  const bool wasLoading = IsLoading;
  // With IsLoading set, the text change below does not set fAskPending.
  IsLoading = true;
  if (aValue > 0 && i >= 0) {
    editIngredient->setCurrentIndex(i);
    editIngredient->setEditText(editIngredient->itemText(i));
  } else {
    editIngredient->setCurrentIndex(-1);
    editIngredient->setEditText(QString());
  }
  IsLoading = wasLoading;
  // The text change ran IngredientTextChanged, which overwrote fIngrID from a name lookup. This
  // puts the given id back, so an id missing from the list stays as given while the field is
  // empty.
  fIngrID = aValue;
}

QString TfrmRecipeIngrEditor::IngrName() const { return editIngredient->currentText(); }

void TfrmRecipeIngrEditor::SetIngrName(const QString &aValue) {
  // Only fills an empty field (after SetIngrID found no item), and never clears one.
  if (!editIngredient->currentText().isEmpty() || aValue.isEmpty())
    return;
  const qint64 id = fIngrID;
  const bool wasLoading = IsLoading;
  IsLoading = true;
  editIngredient->setEditText(aValue);
  IsLoading = wasLoading;
  // The text change recomputed fIngrID from the name. A name in the list keeps that item's id;
  // otherwise the earlier id comes back. For example, SetIngrID(42) with 42 absent from the list,
  // then the name Saffron, also absent, leaves the id at 42.
  if (fIngrID == 0)
    fIngrID = id;
}

QString TfrmRecipeIngrEditor::IngrIssue() const { return editIssue->text(); }

void TfrmRecipeIngrEditor::SetIngrIssue(const QString &aValue) {
  // Writing only a different text avoids a textChanged, and with it a run of ExclusionLogic.
  if (editIssue->text() != aValue)
    editIssue->setText(aValue);
}

void TfrmRecipeIngrEditor::SetIngrMsr(double aValue) {
  const bool wasLoading = IsLoading;
  IsLoading = true;
  ClearMsrEdits();
  ClearOtherEdits();
  // An empty type or a zero amount leaves both groups cleared. Any type other than MSR, compared
  // in upper case, goes to Other: type "each" with 3 shows 3 in Other and "each" in Desc, while
  // "msr" counts as volume.
  if (!fMsrType.isEmpty() && aValue > 0.0) {
    if (fMsrType.toUpper() != QStringLiteral("MSR")) {
      editOther->SetExact(aValue);
      editDesc->setText(fMsrType);
    } else {
      // The whole-unit fields come from SplitGallons, and the teaspoon text is computed from the
      // same total.
      const vlk::TGallonFields f = vlk::SplitGallons(aValue);
      editGal->setValue(f.Gal);
      editQt->setValue(f.Qt);
      editPt->setValue(f.Pt);
      editCup->setValue(f.Cup);
      editTbsp->setValue(f.Tbsp);
      SetText(editTsp, vlk::TeaspoonText(aValue));
    }
  }
  IsLoading = wasLoading;
  // The getters return these exact values while the fields stay untouched, instead of recomposing
  // them from the fields.
  fLoadedMsr = aValue;
  fLoadedMsrType = fMsrType;
  fMsrTouched = false;
  // Outside a load this settles the groups at once; inside BeginEdit/EndEdit it returns
  // immediately, and EndEdit settles them.
  ExclusionLogic();
}

void TfrmRecipeIngrEditor::SetIngrWt(double aValue) {
  const bool wasLoading = IsLoading;
  IsLoading = true;
  ClearWtEdits();
  // A zero or negative weight leaves pounds at 0 and ounces at "0".
  if (aValue > 0.0) {
    editLb->setValue(vlk::WholePounds(aValue));
    SetText(editOz, vlk::OunceText(aValue));
  }
  IsLoading = wasLoading;
  fLoadedWt = aValue;
  fWtTouched = false;
}

double TfrmRecipeIngrEditor::IngrMsr() const {
  if (!fMsrTouched)
    return fLoadedMsr;
  // A disabled volume group means Other holds the amount.
  if (!editGal->isEnabled())
    return editOther->Exact();
  return vlk::ReadGallonFields(editGal->value(), editQt->value(), editPt->value(), editCup->value(), editTbsp->value(),
                          editTsp->currentText());
}

QString TfrmRecipeIngrEditor::MsrType() const {
  if (!fMsrTouched) {
    // A fresh line without an amount is a volume line.
    if (fLoadedMsrType.isEmpty() && fLoadedMsr == 0.0)
      return QStringLiteral("MSR");
    return fLoadedMsrType;
  }
  // After a change, an enabled volume group means a volume line; otherwise the Desc text is the
  // unit, such as "each".
  return editGal->isEnabled() ? QStringLiteral("MSR") : editDesc->text();
}

double TfrmRecipeIngrEditor::IngrWt() const {
  if (!fWtTouched)
    return fLoadedWt;
  return vlk::ReadPoundFields(editLb->value(), editOz->currentText());
}

void TfrmRecipeIngrEditor::ClampNegative(TIntEdit *aEdit) {
  if (aEdit->value() < 0 && !IsLoading)
    aEdit->setValue(0);
}

void TfrmRecipeIngrEditor::AmountChanged(bool aWeight) {
  // Skipped during loads and while ExclusionLogic clears fields, so only the user's own edits mark
  // an amount touched.
  if (IsLoading || fInLogic)
    return;
  (aWeight ? fWtTouched : fMsrTouched) = true;
}

void TfrmRecipeIngrEditor::ExclusionLogic() {
  // fInLogic stops re-entry: the clears below fire field signals that call back into this method.
  if (IsLoading || fInLogic)
    return;
  fInLogic = true;
  const QList<QWidget *> volume = {editGal, editQt, editPt, editCup, editTbsp, editTsp};
  bool otherUsed = false;
  // Other counts as used only while it is enabled, and only with a nonzero rounded quantity or a
  // Desc that is neither empty nor "0".
  if (editOther->isEnabled()) {
    otherUsed = vlk::RoundHalfEven(editOther->value()) > 0.0;
    if (!otherUsed && !editDesc->text().isEmpty())
      otherUsed = editDesc->text() != QStringLiteral("0");
    // For example, Other 2 with Desc "can" clears and disables every volume field.
    if (otherUsed) {
      for (QWidget *w : volume)
        w->setEnabled(false);
      ClearMsrEdits();
    }
  }
  // For example, Cup 1 clears and disables Other and Desc; setting Cup back to 0 enables them
  // again.
  if (editGal->isEnabled()) {
    const QString tsp = editTsp->currentText().trimmed();
    const bool measureUsed = editGal->value() > 0 || editQt->value() > 0 || editPt->value() > 0 ||
                             editCup->value() > 0 || editTbsp->value() > 0 ||
                             (!tsp.isEmpty() && tsp != QStringLiteral("0"));
    if (measureUsed)
      ClearOtherEdits();
    editOther->setEnabled(!measureUsed);
    editDesc->setEnabled(!measureUsed);
  }
  // Once the volume group is disabled and Other is no longer in use (quantity 0 and Desc empty or
  // "0"), the volume fields come back.
  if (!editGal->isEnabled() && !otherUsed)
    for (QWidget *w : volume)
      w->setEnabled(true);
  fInLogic = false;
}

void TfrmRecipeIngrEditor::IngredientTextChanged(const QString &aText) {
  // ChangedValue keeps the typed text for editIngredientCloseUp. The id follows every change, so a
  // typed name matching an item takes that item's id.
  ChangedValue = aText;
  fIngrID = int(IdOfName(aText));
  if (!IsLoading)
    fAskPending = true;
  // The warning is hidden while typing; the close-up or EndEdit decides whether to show it again.
  ShowNameWarning(false);
}

void TfrmRecipeIngrEditor::editIngredientCloseUp() {
  // Cleared first, so the close-up, Enter and Save paths ask only once about the same text.
  fAskPending = false;
  const QString name = editIngredient->currentText().trimmed();
  // There is nothing to ask when nothing was typed, the field is empty, or the name matched a
  // catalogue item.
  if (ChangedValue.trimmed().isEmpty() || name.isEmpty() || fIngrID != 0)
    return;
  // On No, the name stays with id 0, and the warning says the recipe cannot be saved with this
  // line.
  if (vlk::Ui().AskYesNo(name + QStringLiteral(" is not in the database.  Would you like to add it?"), true,
                         vlk::TModalResult::Yes) != vlk::TModalResult::Yes) {
    ShowNameWarning(true);
    return;
  }
  // Without a catalogue, or when the insert gives 0, the list is reloaded but the line keeps id 0.
  const qint64 id = fCatalogue ? fCatalogue->InsertIngredient(name) : 0;
  RefreshCatalogue();
  // The new item is selected under IsLoading, so selecting it raises no new question.
  if (id > 0) {
    const bool wasLoading = IsLoading;
    IsLoading = true;
    SetIngrID(id);
    IsLoading = wasLoading;
  }
  fAskPending = false;
}

void TfrmRecipeIngrEditor::btnSaveClick() {
  // A typed name is settled before the checks, so its question comes before the dialog can close.
  if (fAskPending)
    editIngredientCloseUp();
  // findChildren also reaches the line edits inside the combos. The first field with an unpaired
  // surrogate takes the focus.
  for (QLineEdit *e : findChildren<QLineEdit *>())
    if (vlk::HasUnpairedSurrogate(e->text())) {
      vlk::Ui().ShowErrorMessage(vlk::UnpairedSurrogateMessage(QStringLiteral("field")));
      e->setFocus();
      return;
    }
  if (!CheckNumberFields(this))
    return;
  const QString desc = editDesc->text().trimmed();
  // Desc is the unit of the Other quantity: for example, Other 2 with Desc empty or "0" is
  // refused.
  if (editOther->Exact() > 0.0 && (desc.isEmpty() || desc == QStringLiteral("0"))) {
    vlk::Ui().ShowErrorMessage(
        QStringLiteral("The Other quantity needs its unit: please enter it in Desc, or clear the quantity."));
    editDesc->setFocus();
    return;
  }
  // Called only to see whether reading throws. An untouched amount returns its loaded value
  // without reading any field, so it cannot fail here.
  try {
    (void)IngrWt();
  } catch (const vlk::EConvertError &e) {
    vlk::Ui().ShowErrorMessage(QStringLiteral("The ounces cannot be read: ") + e.Message());
    editOz->setFocus();
    return;
  }
  try {
    (void)IngrMsr();
  } catch (const vlk::EConvertError &e) {
    vlk::Ui().ShowErrorMessage(QStringLiteral("The teaspoons cannot be read: ") + e.Message());
    editTsp->setFocus();
    return;
  }
  accept();
}

QWidget *TfrmRecipeIngrEditor::NextField(QWidget *aFrom, bool aBackward) const {
  // The cycle skips a disabled group: forward from Oz it goes to Gal while volume is enabled,
  // otherwise to Other; from Tsp it goes to Other, or wraps to Ingredient. Backward from
  // Ingredient it goes to Desc or, when Desc is disabled, to Tsp.
  const bool galOn = editGal->isEnabled();
  const bool otherOn = editOther->isEnabled();
  if (!aBackward) {
    if (aFrom == editIngredient) return editIssue;
    if (aFrom == editIssue) return editLb;
    if (aFrom == editLb) return editOz;
    if (aFrom == editOz) return galOn ? static_cast<QWidget *>(editGal) : editOther;
    if (aFrom == editGal) return editQt;
    if (aFrom == editQt) return editPt;
    if (aFrom == editPt) return editCup;
    if (aFrom == editCup) return editTbsp;
    if (aFrom == editTbsp) return editTsp;
    if (aFrom == editTsp) return otherOn ? static_cast<QWidget *>(editOther) : editIngredient;
    if (aFrom == editOther) return editDesc;
    if (aFrom == editDesc) return editIngredient;
    return nullptr;
  }
  if (aFrom == editIngredient) return editDesc->isEnabled() ? static_cast<QWidget *>(editDesc) : editTsp;
  if (aFrom == editIssue) return editIngredient;
  if (aFrom == editLb) return editIssue;
  if (aFrom == editOz) return editLb;
  if (aFrom == editGal) return editOz;
  if (aFrom == editQt) return editGal;
  if (aFrom == editPt) return editQt;
  if (aFrom == editCup) return editPt;
  if (aFrom == editTbsp) return editCup;
  if (aFrom == editTsp) return editTbsp;
  if (aFrom == editOther) return editTsp->isEnabled() ? static_cast<QWidget *>(editTsp) : editOz;
  if (aFrom == editDesc) return editOther;
  return nullptr;
}

bool TfrmRecipeIngrEditor::eventFilter(QObject *aWatched, QEvent *aEvent) {
  if (aEvent->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(aEvent);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Enter typed in a combo arrives from its inner line edit; the parent widget maps it back to
      // the combo in fKeyFields.
      QWidget *field = qobject_cast<QWidget *>(aWatched);
      if (field && !fKeyFields.contains(field))
        field = field->parentWidget();
      if (field && fKeyFields.contains(field)) {
        // A typed name is resolved before the focus leaves the ingredient field.
        if (field == editIngredient && fAskPending)
          editIngredientCloseUp();
        if (QWidget *next = NextField(field, k->modifiers() & Qt::ShiftModifier))
          next->setFocus(Qt::TabFocusReason);
        // Enter is consumed in every key field, even when NextField gives nothing, so the dialog
        // never handles it.
        return true;
      }
    }
  }
  return QDialog::eventFilter(aWatched, aEvent);
}
