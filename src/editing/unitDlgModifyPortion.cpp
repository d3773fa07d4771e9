/*
 * Edits a portion held as an amount and a type: type "WT" is shown as whole pounds plus an ounce
 * choice, "MSR" as gallon, quart, pint, cup and tablespoon counts plus a teaspoon choice, and any
 * other type as a quantity with the type text as its description. SetPortion and SetPortionType
 * redisplay through ShowAmount, which fills the fields under IsLoading and records the kind it
 * showed. Later edits mark their kind as touched through AmountEdited. OKBtnClick validates and
 * calls ReadAmount, which rewrites the amount only for a touched or newly chosen kind, so
 * untouched amounts come back exactly as given.
 */
#include "editing/unitDlgModifyPortion.h"

#include "editing/editingControls.h"
#include "model/kitchenMeasures.h"
#include "model/uiService.h"
#include "model/unitUtilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Selects the exact, case-sensitive match. Otherwise it selects the first entry when
// aFirstWhenMissing is set, or else selects nothing and puts the text in the edit field so the
// value still shows.
void SelectText(QComboBox *aBox, const QString &aText, bool aFirstWhenMissing) {
  const int i = aBox->findText(aText, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i >= 0) {
    aBox->setCurrentIndex(i);
  } else if (aFirstWhenMissing) {
    aBox->setCurrentIndex(0);
  } else {
    // The index is cleared first so no selected item's text replaces the edit text set next.
    aBox->setCurrentIndex(-1);
    aBox->setEditText(aText);
  }
}

} // namespace

TdlgModifyPortion::TdlgModifyPortion(QWidget *aParent)
    : QDialog(aParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("dlgModifyPortion"));
  setWindowTitle(QStringLiteral("Modify Portion Size"));

  gbType = new QGroupBox(QStringLiteral(" Portion Type "), this);
  gbType->setObjectName(QStringLiteral("gbType"));
  rbWeight = new QRadioButton(QStringLiteral("Weight"), gbType);
  rbWeight->setObjectName(QStringLiteral("rbWeight"));
  rbMeasure = new QRadioButton(QStringLiteral("Measure"), gbType);
  rbMeasure->setObjectName(QStringLiteral("rbMeasure"));
  rbOther = new QRadioButton(QStringLiteral("Other"), gbType);
  rbOther->setObjectName(QStringLiteral("rbOther"));
  // The handler checks and unchecks the buttons itself.
  for (QRadioButton *rb : {rbWeight, rbMeasure, rbOther})
    rb->setAutoExclusive(false);
  chkLiquid = new QCheckBox(QStringLiteral(" Liquid"), gbType);
  chkLiquid->setObjectName(QStringLiteral("chkLiquid"));
  auto *tl = new QGridLayout(gbType);
  tl->addWidget(rbWeight, 0, 0);
  tl->addWidget(rbMeasure, 0, 1);
  tl->addWidget(rbOther, 0, 2);
  // The liquid box takes the second row and spans all three button columns.
  tl->addWidget(chkLiquid, 1, 0, 1, 3);

  gbAmount = new QGroupBox(QStringLiteral(" Portion Amount "), this);
  gbAmount->setObjectName(QStringLiteral("gbAmount"));

  auto makeInt = [](QWidget *aParent, const char *aName) {
    auto *e = new TIntEdit(aParent);
    e->setObjectName(QString::fromLatin1(aName));
    return e;
  };
  auto makeList = [](QWidget *aParent, const char *aName, const QStringList &aItems) {
    auto *c = new TAmountCombo(aItems, aParent);
    c->setObjectName(QString::fromLatin1(aName));
    return c;
  };

  pnlWT = new QWidget(gbAmount);
  pnlWT->setObjectName(QStringLiteral("pnlWT"));
  editPounds = makeInt(pnlWT, "editPounds");
  cbOz = makeList(pnlWT, "cbOz", vlk::OunceTexts());
  auto *wl = new QHBoxLayout(pnlWT);
  wl->setContentsMargins(4, 2, 4, 2);
  wl->addWidget(editPounds);
  wl->addWidget(new QLabel(QStringLiteral(" lb(s)"), pnlWT));
  wl->addWidget(cbOz);
  wl->addWidget(new QLabel(QStringLiteral(" oz(s)"), pnlWT));
  wl->addStretch();

  pnlMsr = new QWidget(gbAmount);
  pnlMsr->setObjectName(QStringLiteral("pnlMsr"));
  editGal = makeInt(pnlMsr, "editGal");
  editQt = makeInt(pnlMsr, "editQt");
  editPt = makeInt(pnlMsr, "editPt");
  editCup = makeInt(pnlMsr, "editCup");
  editTbsp = makeInt(pnlMsr, "editTbsp");
  cbTsp = makeList(pnlMsr, "cbTsp", vlk::TeaspoonTexts());
  auto *ml = new QGridLayout(pnlMsr);
  ml->setContentsMargins(4, 2, 4, 2);
  const std::pair<QWidget *, const char *> msr[] = {{editGal, " gal(s)"}, {editQt, " qt(s)"},     {editPt, " pt(s)"},
                                                    {editCup, " cup(s)"}, {editTbsp, " Tbsp(s)"}, {cbTsp, " tsp(s)"}};
  // Two rows of three: each field goes in an even column with its label just right of it. For
  // example i = 4 (Tbsp) lands in row 1, column 2, with its label in column 3.
  for (int i = 0; i < 6; ++i) {
    ml->addWidget(msr[i].first, i / 3, (i % 3) * 2);
    ml->addWidget(new QLabel(QString::fromLatin1(msr[i].second), pnlMsr), i / 3, (i % 3) * 2 + 1);
  }

  pnlOther = new QWidget(gbAmount);
  pnlOther->setObjectName(QStringLiteral("pnlOther"));
  editOtherQty = new TNumberEdit(2, pnlOther);
  editOtherQty->setObjectName(QStringLiteral("editOtherQty"));
  editOtherDesc = new QLineEdit(pnlOther);
  editOtherDesc->setObjectName(QStringLiteral("editOtherDesc"));
  editOtherDesc->setPlaceholderText(QStringLiteral("Portion Breakdown"));
  editOtherDesc->setToolTip(QStringLiteral("Portion Breakdown"));
  auto *ol = new QGridLayout(pnlOther);
  ol->setContentsMargins(4, 2, 4, 2);
  ol->addWidget(editOtherQty, 0, 0);
  ol->addWidget(new QLabel(QStringLiteral(" Qty"), pnlOther), 0, 1);
  ol->addWidget(editOtherDesc, 1, 0);
  ol->addWidget(new QLabel(QStringLiteral(" Desc "), pnlOther), 1, 1);

  auto *al = new QVBoxLayout(gbAmount);
  for (QWidget *panel : {pnlWT, pnlMsr, pnlOther})
    al->addWidget(panel);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  // Layouts size the dialog from its fields, so any font fits; it keeps the
  // size of the shown panel and cannot be resized by hand.
  auto *groups = new QVBoxLayout;
  groups->addWidget(gbType);
  groups->addWidget(gbAmount);
  auto *buttons = new QVBoxLayout;
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  auto *main = new QHBoxLayout(this);
  main->addLayout(groups, 1);
  main->addLayout(buttons);
  // With a fixed-size constraint the dialog always takes its layout's size hint, and hidden panels
  // take no space, so showing another panel resizes it.
  main->setSizeConstraint(QLayout::SetFixedSize);
  // Neither button becomes the default when focused.
  btnOK->setAutoDefault(false);
  btnCancel->setAutoDefault(false);

  connect(rbWeight, &QRadioButton::clicked, this, [this] { rbWeightClick(0); });
  connect(rbMeasure, &QRadioButton::clicked, this, [this] { rbWeightClick(1); });
  connect(rbOther, &QRadioButton::clicked, this, [this] { rbWeightClick(2); });
  // A negative value is reset to 0 without counting as an edit. The reset emits valueChanged(0)
  // again, and that second call does count as an edit of the field's kind.
  for (TIntEdit *e : {editPounds, editGal, editQt, editPt, editCup, editTbsp})
    connect(e, &QSpinBox::valueChanged, this, [this, e](int aValue) {
      if (IsLoading)
        return;
      if (aValue < 0) {
        e->setValue(0);
        return;
      }
      // Pounds belong to the weight kind 0; every other integer field belongs to the measure kind
      // 1.
      AmountEdited(e == editPounds ? 0 : 1);
    });
  connect(cbOz, &QComboBox::editTextChanged, this, [this] { AmountEdited(0); });
  connect(cbTsp, &QComboBox::editTextChanged, this, [this] { AmountEdited(1); });
  connect(editOtherQty, &QDoubleSpinBox::valueChanged, this, [this] { AmountEdited(2); });
  connect(editOtherDesc, &QLineEdit::textChanged, this, [this] { AmountEdited(2); });
  connect(btnOK, &QPushButton::clicked, this, &TdlgModifyPortion::OKBtnClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Starts on the measure panel with zeroed fields. IsLoading keeps this setup from marking
  // anything touched, and fShownKind matches the checked measure button.
  IsLoading = true;
  rbWeightClick(1);
  ClearEdits();
  IsLoading = false;
  fShownKind = 1;
}

// aKind indexes fTouched: 0 is weight, 1 is measure, 2 is other. Changes made while loading are
// not edits.
void TdlgModifyPortion::AmountEdited(int aKind) {
  if (!IsLoading)
    fTouched[aKind] = true;
}

// True when the checked kind's panel was edited, or when the user switched to another kind since
// ShowAmount. If neither holds, ReadAmount keeps the given amount untouched, which avoids rounding
// it through the fields.
bool TdlgModifyPortion::ReadsFields() const {
  const int kind = CheckedKind();
  return fTouched[kind] || kind != fShownKind;
}

bool TdlgModifyPortion::IsLiquid() const { return chkLiquid->isChecked(); }

void TdlgModifyPortion::SetIsLiquid(bool aValue) { chkLiquid->setChecked(aValue); }

// Only the type buttons are disabled; the amount fields stay editable.
void TdlgModifyPortion::SetAllowChangeType(bool aValue) {
  fAllowChangeType = aValue;
  for (QRadioButton *rb : {rbWeight, rbMeasure, rbOther})
    rb->setEnabled(aValue);
  gbType->setToolTip(aValue ? QString() : QStringLiteral("To change the type please use the recipe editor."));
}

void TdlgModifyPortion::SetPortion(double aValue) {
  // An unchanged value skips the redisplay, so fields the user already edited are not overwritten.
  if (aValue == fPortion)
    return;
  fPortion = aValue;
  ShowAmount();
}

void TdlgModifyPortion::SetPortionType(const QString &aValue) {
  if (aValue == fPortionType)
    return;
  fPortionType = aValue;
  const bool wasLoading = IsLoading;
  IsLoading = true;
  // The button is chosen by an exact, case-sensitive match. Any other text, an empty one included,
  // selects Other.
  if (aValue == QStringLiteral("MSR"))
    rbWeightClick(1);
  else if (aValue == QStringLiteral("WT"))
    rbWeightClick(0);
  else
    rbWeightClick(2);
  IsLoading = wasLoading;
  ShowAmount();
}

// Falls back to measure (1) when no button is checked.
int TdlgModifyPortion::CheckedKind() const {
  if (rbWeight->isChecked())
    return 0;
  if (rbOther->isChecked())
    return 2;
  return 1;
}

// The buttons are not auto-exclusive, so a click on an already checked one unchecks it; setting
// all three here re-checks it. setChecked does not emit clicked, so this does not re-enter itself.
void TdlgModifyPortion::rbWeightClick(int aTag) {
  rbWeight->setChecked(aTag == 0);
  rbMeasure->setChecked(aTag == 1);
  rbOther->setChecked(aTag == 2);
  pnlWT->setVisible(aTag == 0);
  pnlMsr->setVisible(aTag == 1);
  pnlOther->setVisible(aTag == 2);
  // Activating the layout at once applies the fixed size for the newly visible panel.
  layout()->activate();
}

// IsLoading is raised so that zeroing the fields does not count as edits. The previous value is
// restored so nested calls from ShowAmount keep their own loading state.
void TdlgModifyPortion::ClearEdits() {
  const bool wasLoading = IsLoading;
  IsLoading = true;
  editPounds->setValue(0);
  cbOz->setCurrentIndex(0);
  for (TIntEdit *e : {editGal, editQt, editPt, editCup, editTbsp})
    e->setValue(0);
  cbTsp->setCurrentIndex(0);
  editOtherQty->SetExact(0.0);
  editOtherDesc->clear();
  IsLoading = wasLoading;
}

void TdlgModifyPortion::ShowAmount() {
  const bool wasLoading = IsLoading;
  IsLoading = true;
  ClearEdits();
  // A zero or negative portion leaves every field cleared.
  if (fPortion > 0.0) {
    // The type is compared here without regard to case.
    const QString upper = fPortionType.toUpper();
    if (upper == QStringLiteral("WT")) {
      editPounds->setValue(vlk::WholePounds(fPortion));
      // An ounce text not in the list is shown as edit text, not replaced by the first entry.
      SelectText(cbOz, vlk::OunceText(fPortion), false);
    } else if (upper != QStringLiteral("MSR")) {
      editOtherQty->SetExact(fPortion);
      editOtherDesc->setText(fPortionType);
    } else {
      const vlk::TGallonFields f = vlk::SplitGallons(fPortion);
      editGal->setValue(f.Gal);
      editQt->setValue(f.Qt);
      editPt->setValue(f.Pt);
      editCup->setValue(f.Cup);
      editTbsp->setValue(f.Tbsp);
      // A teaspoon text missing from the list falls back to the first entry.
      SelectText(cbTsp, vlk::TeaspoonText(fPortion), true);
    }
  }
  IsLoading = wasLoading;
  // The kind is taken from the checked button, which SetPortionType chose, and every touched flag
  // is reset, so ReadsFields starts out false.
  fShownKind = CheckedKind();
  for (bool &t : fTouched)
    t = false;
}

void TdlgModifyPortion::ReadAmount() {
  // Nothing was edited and the kind is unchanged, so Portion and PortionType stay as given.
  if (!ReadsFields())
    return;
  const int kind = CheckedKind();
  double amount = 0.0;
  QString type;
  switch (kind) {
  case 0:
    amount = vlk::ReadPoundFields(editPounds->value(), cbOz->currentText());
    type = QStringLiteral("WT");
    break;
  case 1:
    amount = vlk::ReadGallonFields(editGal->value(), editQt->value(), editPt->value(), editCup->value(),
                                   editTbsp->value(), cbTsp->currentText());
    type = QStringLiteral("MSR");
    break;
  default:
    amount = editOtherQty->Exact();
    // The description text becomes the type exactly as entered, without trimming.
    type = editOtherDesc->text();
    break;
  }
  fPortion = amount;
  fPortionType = type;
  // Records the read as the new baseline, so a second call without edits changes nothing.
  fShownKind = kind;
  for (bool &t : fTouched)
    t = false;
}

void TdlgModifyPortion::OKBtnClick() {
  // Stops, with the dialog still open, when CheckNumberFields rejects a field.
  if (!CheckNumberFields(this))
    return;
  // A positive Other quantity needs a unit text, because that text becomes the portion type.
  if (ReadsFields() && CheckedKind() == 2 && editOtherQty->Exact() > 0.0 && editOtherDesc->text().trimmed().isEmpty()) {
    vlk::Ui().ShowErrorMessage(
        QStringLiteral("The Other quantity needs its unit: please enter it in Desc, or clear the quantity."));
    editOtherDesc->setFocus();
    return;
  }
  try {
    ReadAmount();
  } catch (const vlk::EConvertError &e) {
    vlk::Ui().ShowErrorMessage(QStringLiteral("The portion amount cannot be read: ") + e.Message());
    (CheckedKind() == 0 ? static_cast<QWidget *>(cbOz) : cbTsp)->setFocus();
    return;
  }
  accept();
}
