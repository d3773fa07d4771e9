/*
 * Lets the user scale a recipe to a new yield and, optionally, a new portion amount.
 * RunAdjustRecipe copies the recipe's yield and portion into the dialog's fields, runs it modally,
 * and on OK applies the result through the recipe's adjust calls. The dialog shows those fields
 * each time it is shown. It updates fYield as the yield field changes, updates the portion fields
 * through the Modify Portion dialog, and checks the yield on OK. The free functions turn a portion
 * amount into the text of the read-only portion field.
 */
#include "editing/unitDlgAdjustRecipe.h"

#include "model/kitchenMeasures.h"

#include "model/classRecipe.h"
#include "model/classRecipeUtils.h"
#include "editing/editingControls.h"
#include "model/uiService.h"
#include "editing/unitDlgModifyPortion.h"
#include "model/unitUtilities.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString Num(double aValue) { return vlk::FloatToStr(aValue); }
} // namespace

QString AdjustVolumeText(double aGallons) {
  // A NaN or a non-positive amount gives an empty text.
  if (!(aGallons > 0.0))
    return QString();
  // The kitchen split of the line editor, written the dialog's way.
  const vlk::TGallonFields f = vlk::SplitGallons(aGallons);
  QString s;
  const std::pair<int, const char *> parts[] = {
      {f.Gal, " Gal"}, {f.Qt, " Qts"}, {f.Pt, " Pts"}, {f.Cup, " Cup"}, {f.Tbsp, " Tbsp"}};
  // Only non-zero counts are written, each after a space, so the text starts with one. For
  // example, 1 gallon and 2 cups with no teaspoon rest give " 1 Gal 2 Cup".
  for (const auto &[n, unit] : parts)
    if (n > 0)
      s += QLatin1Char(' ') + QString::number(n) + QString::fromLatin1(unit);
  const QString tsp = vlk::TeaspoonText(aGallons);
  // The teaspoon rest is left out when it reads "0".
  if (tsp != QLatin1String("0"))
    s += QLatin1Char(' ') + tsp + QStringLiteral(" Tsp");
  return s;
}

QString AdjustWeightText(double aPounds) {
  if (aPounds == 0.0)
    return QString();
  const double p = vlk::SnapPounds(aPounds);
  double lb = std::floor(p);
  const double ozAll = (p - lb) * 16.0;
  double oz = std::floor(ozAll);
  // For a snapped value of 2.25: lb is 2, ozAll is 4, oz is 4 and r is 0. The text is then the
  // pound number with " lb" and the ounce number with " oz".
  double r = ozAll - oz;
  // A rest that rounds to a whole ounce is that ounce.
  if (r > 0.0 && vlk::FractionHundredthsOf(r) >= 100) {
    oz += 1.0;
    r = 0.0;
    // The carry can make 16 ounces, which becomes one more pound.
    if (oz >= 16.0) {
      lb += 1.0;
      oz -= 16.0;
    }
  }
  const QString frac = r > 0.0 ? vlk::FractionOf(r) : QString();
  QString s;
  if (lb > 0.0)
    s = (s + QLatin1Char(' ') + Num(lb) + QStringLiteral(" lb")).trimmed();
  if (oz > 0.0)
    s = (s + QLatin1Char(' ') + Num(oz)).trimmed();
  if (!frac.isEmpty())
    s = (s + QLatin1Char(' ') + frac).trimmed();
  // The unit word only after a number or a fraction.
  if (oz > 0.0 || !frac.isEmpty())
    s += QStringLiteral(" oz");
  return s;
}

QString AdjustPortionText(const QString &aType, double aAmount) {
  const QString t = aType.trimmed();
  if (t.isEmpty())
    return QString();
  if (aType == QStringLiteral("MSR"))
    return AdjustVolumeText(aAmount);
  if (t == QStringLiteral("WT"))
    return AdjustWeightText(aAmount);
  // Any other type is written as the number followed by the type text as given.
  return Num(aAmount) + QLatin1Char(' ') + aType;
}

TdlgAdjustRecipe::TdlgAdjustRecipe(QWidget *aParent)
    : QDialog(aParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("dlgAdjustRecipe"));
  setWindowTitle(QStringLiteral("Adjust Recipe"));

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  lblTitle = new QLabel(GroupBox1);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setMinimumWidth(260);
  lblTitle->setMaximumWidth(320);
  editYield = new TNumberEdit(4, GroupBox1);
  editYield->setObjectName(QStringLiteral("editYield"));
  editPortion = new QLineEdit(GroupBox1);
  editPortion->setObjectName(QStringLiteral("editPortion"));
  // The portion changes only through the Modify Portion dialog, so its field is read-only.
  editPortion->setEnabled(false);
  btnModPortion = new QPushButton(QStringLiteral(" Modify Portion"), GroupBox1);
  btnModPortion->setObjectName(QStringLiteral("btnModPortion"));
  btnModPortion->setAutoDefault(false);

  auto *gl = new QGridLayout(GroupBox1);
  gl->addWidget(lblTitle, 0, 0, 1, 3);
  gl->addWidget(new QLabel(QStringLiteral(" Yield: "), GroupBox1), 1, 0);
  gl->addWidget(editYield, 1, 1);
  gl->addWidget(new QLabel(QStringLiteral(" Portion: "), GroupBox1), 2, 0);
  gl->addWidget(editPortion, 2, 1);
  gl->addWidget(btnModPortion, 2, 2);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnOK->setAutoDefault(false);
  // No button takes Enter as the default; in the yield field, Enter moves the focus instead.
  btnCancel->setAutoDefault(false);
  auto *bl = new QVBoxLayout;
  bl->addWidget(btnOK);
  bl->addWidget(btnCancel);
  bl->addStretch();

  auto *main = new QHBoxLayout(this);
  main->addWidget(GroupBox1, 1);
  main->addLayout(bl);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(editYield, &QDoubleSpinBox::valueChanged, this, [this](double aValue) {
    // ShowValues sets the field while fShown is not yet updated, so reading Exact() here could
    // store a rounded value in fYield.
    if (fShowing)
      return;
    // A negative entry is reset to 0, and that setValue fires this handler again with 0.
    if (aValue < 0.0) {
      editYield->setValue(0.0);
      return;
    }
    fYield = editYield->Exact();
  });
  connect(btnModPortion, &QPushButton::clicked, this, &TdlgAdjustRecipe::btnModPortionClick);
  connect(btnOK, &QPushButton::clicked, this, &TdlgAdjustRecipe::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  editYield->installEventFilter(this);
  GroupBox1->installEventFilter(this);
}

void TdlgAdjustRecipe::ShowValues() {
  fShowing = true;
  const QFontMetrics fm(lblTitle->font());
  // A long title is cut to the label's maximum width; the tooltip carries it in full.
  lblTitle->setText(fm.elidedText(fTitle, Qt::ElideRight, lblTitle->maximumWidth()));
  lblTitle->setToolTip(fTitle);
  editYield->SetExact(fYield);
  editPortion->setText(AdjustPortionText(fPortionType, fPortionAmt));
  fShowing = false;
}

void TdlgAdjustRecipe::showEvent(QShowEvent *aEvent) {
  // The fields are read on each show, so setters called before ExecDialog take effect.
  ShowValues();
  QDialog::showEvent(aEvent);
}

void TdlgAdjustRecipe::btnModPortionClick() {
  TdlgModifyPortion dlg(this);
  dlg.SetPortion(fPortionAmt);
  dlg.SetIsLiquid(fPortionIsLiquid);
  dlg.SetPortionType(fPortionType);
  dlg.SetAllowChangeType(fAllowPortionTypeChange);
  // The portion fields change only when that dialog is accepted.
  if (vlk::Ui().ExecDialog(&dlg) != QDialog::Accepted)
    return;
  fPortionAmt = dlg.Portion();
  fPortionIsLiquid = dlg.IsLiquid();
  fPortionType = dlg.PortionType();
  editPortion->setText(AdjustPortionText(fPortionType, fPortionAmt));
}

void TdlgAdjustRecipe::btnOKClick() {
  // Non-number text is refused before value() is read, since value() would still hold the last
  // number.
  if (!CheckNumberFields(this))
    return;
  if (editYield->value() < 0.0)
    editYield->setValue(0.0);
  fYield = editYield->Exact();
  // Scaling to no portions would zero every quantity for good.
  if (!(fYield > 0.0)) {
    vlk::Ui().ShowErrorMessage(QStringLiteral("Please enter a yield greater than 0."));
    editYield->setFocus();
    return;
  }
  accept();
}

void TdlgAdjustRecipe::keyPressEvent(QKeyEvent *aEvent) {
  // Escape is not bound to Cancel.
  if (aEvent->key() == Qt::Key_Escape) {
    aEvent->accept();
    return;
  }
  QDialog::keyPressEvent(aEvent);
}

bool TdlgAdjustRecipe::eventFilter(QObject *aWatched, QEvent *aEvent) {
  if (aWatched == editYield && aEvent->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(aEvent);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  if (aWatched == GroupBox1 && aEvent->type() == QEvent::MouseButtonDblClick) {
    const QPoint p = static_cast<QMouseEvent *>(aEvent)->position().toPoint();
    const QRect r = editPortion->geometry();
    // The event position is in group box coordinates, as is the portion field's geometry, because
    // the field is the box's child.
    if (p.x() >= r.left() && p.x() <= r.left() + r.width() && p.y() >= r.top() && p.y() <= r.top() + r.height()) {
      btnModPortionClick();
      return true;
    }
  }
  return QDialog::eventFilter(aWatched, aEvent);
}

bool RunAdjustRecipe(QWidget *aParent, const QString &aTitle, vlk::TTolvaneRecipe &aItem) {
  // Quantities of a recipe without a yield are stated for no known number of
  // portions: there is nothing to scale from.
  if (!(aItem.Yield() > 0.0)) {
    vlk::Ui().ShowErrorMessage(QStringLiteral("Set the recipe's yield before scaling it."));
    return false;
  }
  TdlgAdjustRecipe dlg(aParent);
  dlg.SetTitle(aTitle);
  // The recipe's portion type stays fixed here.
  dlg.SetAllowPortionTypeChange(false);
  dlg.SetPortionAmt(aItem.PortionAmt());
  dlg.SetPortionIsLiquid(aItem.PortionIsLiquid());
  dlg.SetPortionType(aItem.PortionType());
  dlg.SetYield(aItem.Yield());
  if (vlk::Ui().ExecDialog(&dlg) != QDialog::Accepted)
    return false;
  aItem.SetPortionIsLiquid(dlg.PortionIsLiquid());
  try {
    // A portion amount of 0 scales the yield only; otherwise the yield and the portion are scaled
    // together.
    if (dlg.PortionAmt() != 0.0)
      aItem.AdjustRecipe(dlg.Yield(), dlg.PortionAmt());
    else
      aItem.AdjustYield(dlg.Yield());
  } catch (const vlk::ERecipeError &e) {
    // A scaling error is shown as a message and not passed on.
    vlk::Ui().ShowErrorMessage(e.Message());
  }
  return true;
}
