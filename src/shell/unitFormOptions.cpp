/*
 * Builds the Options dialog, with a page list on the left of a splitter and one page widget per
 * list entry on the right; every page copies values to and from one shared TAppOptions held in
 * fOptions. The constructor reads the stored options once and loads each page from them. When the
 * current list entry changes, the page being left unloads its controls into fOptions and then the
 * new page loads from it. OK flushes the current page and writes fOptions through the settings
 * object, and the dialog closes only if that write succeeds. Window geometry, maximized state and
 * splitter width are read when the dialog is built and stored when it is destroyed.
 */
#include "shell/unitFormOptions.h"

#include "model/uiService.h"
#include "shell/unitRibbon.h"
#include "shell/unitWinUtilities.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Initial dialog size and list width; with 700 wide and 222 for the list, the page side starts at
// 478.
constexpr int kDesignedWidth = 700;
constexpr int kDesignedHeight = 540;
constexpr int kPageListWidth = 222;

// Every number field allows whole numbers from 1 to aMaximum; with keyboard tracking off, typed
// digits only count once committed.
QSpinBox *MakeSpin(const char *aName, int aValue, int aMaximum, QWidget *aParent) {
  auto *s = new QSpinBox(aParent);
  s->setObjectName(QString::fromLatin1(aName));
  s->setRange(1, aMaximum); // whole numbers of at least 1 only
  s->setValue(aValue);
  s->setAccelerated(true);
  s->setKeyboardTracking(false);
  return s;
}

// Trims the folder and appends '/' unless it is empty or already ends in '/' or '\'; for example "
// D:\Data " gives "D:\Data/", and "" stays "".
QString WithSeparator(QString aFolder) {
  aFolder = aFolder.trimmed();
  if (!aFolder.isEmpty() && !aFolder.endsWith(QLatin1Char('/')) && !aFolder.endsWith(QLatin1Char('\\')))
    aFolder += QLatin1Char('/');
  return aFolder;
}

} // namespace

// ---------------------------------------------------------------------------
TfrmOptionsEnvironment::TfrmOptionsEnvironment(QWidget *aParent) : TfrmOptionsBase(aParent) {
  setObjectName(QStringLiteral("frmOptionsEnvironment"));

  auto *gbMeasure = new QGroupBox(QStringLiteral(" Measurement (Display Values Only) "), this);
  rbUS = new QRadioButton(QStringLiteral("U.S. (lbs, ozs, Gal, Qts...)"), gbMeasure);
  rbUS->setObjectName(QStringLiteral("rbUS"));
  rbMetric = new QRadioButton(QStringLiteral("Metric (Kg, g, L, mL)"), gbMeasure);
  rbMetric->setObjectName(QStringLiteral("rbMetric"));
  auto *ml = new QHBoxLayout(gbMeasure);
  ml->addWidget(rbUS, 1);
  ml->addWidget(rbMetric, 1);

  auto *gbDefaults = new QGroupBox(QStringLiteral(" Defaults "), this);
  editUnitName = new QLineEdit(gbDefaults);
  editUnitName->setObjectName(QStringLiteral("editUnitName"));
  editUnitName->setToolTip(QStringLiteral("Default Unit Name"));
  auto *lblUnit = new QLabel(QStringLiteral(" Unit Name:"), gbDefaults);
  lblUnit->setBuddy(editUnitName);
  auto *dl = new QHBoxLayout(gbDefaults);
  dl->addWidget(lblUnit);
  dl->addWidget(editUnitName, 1);

  auto *gbOverrides = new QGroupBox(QStringLiteral(" Recipe Overrides "), this);
  // The caption shows the default yield, and the spin box starts at that same value.
  chkYieldOverride = new QCheckBox(
      QStringLiteral(" Yield Override (default = ") + QString::number(DefaultYield) + QStringLiteral(")"), gbOverrides);
  chkYieldOverride->setObjectName(QStringLiteral("chkYieldOverride"));
  editYieldOverride = MakeSpin("editYieldOverride", DefaultYield, 99999, gbOverrides);
  btnResetYield = new QPushButton(gbOverrides);
  btnResetYield->setObjectName(QStringLiteral("btnResetYield"));
  btnResetYield->setIcon(TImageList::Icon(24));
  btnResetYield->setToolTip(QStringLiteral("Reset the Yield Override back to its default"));
  btnResetYield->setAccessibleName(QStringLiteral("Reset the Yield Override"));
  btnResetYield->setAutoDefault(false);
  auto *ol = new QHBoxLayout(gbOverrides);
  ol->addWidget(chkYieldOverride);
  ol->addWidget(editYieldOverride);
  ol->addWidget(btnResetYield);
  ol->addStretch(1);

  auto *gbUpdates = new QGroupBox(QStringLiteral(" Updates "), this);
  chkAutoUpdate = new QCheckBox(QStringLiteral(" Enable Auto Update Check"), gbUpdates);
  chkAutoUpdate->setObjectName(QStringLiteral("chkAutoUpdate"));
  // The check interval starts at 7 days and can be set from 1 to 999.
  editAutoUpdateDays = MakeSpin("editAutoUpdateDays", 7, 999, gbUpdates);
  auto *ul = new QHBoxLayout(gbUpdates);
  ul->addWidget(chkAutoUpdate);
  ul->addWidget(new QLabel(QStringLiteral(" Every"), gbUpdates));
  ul->addWidget(editAutoUpdateDays);
  ul->addWidget(new QLabel(QStringLiteral(" Day(s)"), gbUpdates));
  ul->addStretch(1);

  auto *l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  for (QGroupBox *g : {gbMeasure, gbDefaults, gbOverrides, gbUpdates})
    l->addWidget(g);
  l->addStretch(1);

  connect(chkYieldOverride, &QCheckBox::toggled, this, &TfrmOptionsEnvironment::UpdateEnabling);
  connect(chkAutoUpdate, &QCheckBox::toggled, this, &TfrmOptionsEnvironment::UpdateEnabling);
  // Works while the field is disabled too: the value is ready when the box is ticked.
  connect(btnResetYield, &QPushButton::clicked, this, [this] { editYieldOverride->setValue(DefaultYield); });
  UpdateEnabling();
}

// Each number field is editable only while its box is ticked; a disabled field keeps its value.
void TfrmOptionsEnvironment::UpdateEnabling() {
  editYieldOverride->setEnabled(chkYieldOverride->isChecked());
  editAutoUpdateDays->setEnabled(chkAutoUpdate->isChecked());
}

// UseMetric picks exactly one radio button. setValue clamps to the spin range, so an out-of-range
// stored number shows as the nearest bound.
void TfrmOptionsEnvironment::LoadOptions(const vlk::TAppOptions &aOptions) {
  editUnitName->setText(aOptions.DefaultUnitName);
  chkYieldOverride->setChecked(aOptions.YieldOverrideEnabled);
  editYieldOverride->setValue(aOptions.YieldOverride);
  (aOptions.UseMetric ? rbMetric : rbUS)->setChecked(true);
  chkAutoUpdate->setChecked(aOptions.AutoUpdateCheck);
  editAutoUpdateDays->setValue(aOptions.AutoUpdateDays);
  UpdateEnabling();
}

// The number fields are copied even when disabled, so YieldOverride and AutoUpdateDays keep their
// values while their boxes are unticked.
void TfrmOptionsEnvironment::UnloadOptions(vlk::TAppOptions &aOptions) const {
  // A number still being typed counts as typed.
  editYieldOverride->interpretText();
  editAutoUpdateDays->interpretText();
  aOptions.DefaultUnitName = editUnitName->text();
  aOptions.YieldOverrideEnabled = chkYieldOverride->isChecked();
  aOptions.YieldOverride = editYieldOverride->value();
  aOptions.UseMetric = rbMetric->isChecked();
  aOptions.AutoUpdateCheck = chkAutoUpdate->isChecked();
  aOptions.AutoUpdateDays = editAutoUpdateDays->value();
}

// ---------------------------------------------------------------------------
TfrmOptionsData::TfrmOptionsData(QWidget *aParent) : TfrmOptionsBase(aParent) {
  setObjectName(QStringLiteral("frmOptionsData"));
  auto *gbDirs = new QGroupBox(QStringLiteral(" Directories "), this);
  editBackup = new QLineEdit(gbDirs);
  editBackup->setObjectName(QStringLiteral("editBackup"));
  btnBackup = new QToolButton(gbDirs);
  btnBackup->setText(QStringLiteral("..."));
  btnBackup->setObjectName(QStringLiteral("btnBackup"));
  btnBackup->setAccessibleName(QStringLiteral("Choose the backup folder"));
  auto *lblBackup = new QLabel(QStringLiteral(" Backup: "), gbDirs);
  lblBackup->setBuddy(editBackup);
  auto *dl = new QHBoxLayout(gbDirs);
  dl->addWidget(lblBackup);
  dl->addWidget(editBackup, 1);
  dl->addWidget(btnBackup);

  auto *gbOptions = new QGroupBox(QStringLiteral(" Options "), this);
  chkAutoVacuum = new QCheckBox(QStringLiteral(" Clean the database on exit"), gbOptions);
  chkAutoVacuum->setObjectName(QStringLiteral("chkAutoVacuum"));
  auto *ol = new QHBoxLayout(gbOptions);
  ol->addWidget(chkAutoVacuum);

  auto *l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(gbDirs);
  l->addWidget(gbOptions);
  l->addStretch(1);

  // The picker starts at the current text. An empty result (cancel) leaves the field unchanged; a
  // chosen folder gets native separators and a trailing separator.
  connect(btnBackup, &QToolButton::clicked, this, [this] {
    const QString folder = vlk::Ui().GetExistingDirectory(this, QStringLiteral("Backup Data File Location"),
                                                         editBackup->text().trimmed());
    if (!folder.isEmpty())
      editBackup->setText(WithSeparator(QDir::toNativeSeparators(folder)));
  });
}

void TfrmOptionsData::LoadOptions(const vlk::TAppOptions &aOptions) {
  editBackup->setText(aOptions.BackupLocation);
  chkAutoVacuum->setChecked(aOptions.AutoVacuum);
}

// The backup location is trimmed on the way out only; LoadOptions shows it exactly as stored.
void TfrmOptionsData::UnloadOptions(vlk::TAppOptions &aOptions) const {
  aOptions.AutoVacuum = chkAutoVacuum->isChecked();
  aOptions.BackupLocation = editBackup->text().trimmed();
}

// ---------------------------------------------------------------------------
TfrmOptions::TfrmOptions(vlk::TdmSystem &aSettings, QWidget *aParent) : QDialog(aParent), fSettings(aSettings) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Options"));
  resize(kDesignedWidth, kDesignedHeight);

  splitterBase = new QSplitter(Qt::Horizontal, this);
  splitterBase->setObjectName(QStringLiteral("splitterBase"));
  splitterBase->setChildrenCollapsible(false);
  tlOptions = new QTreeWidget(splitterBase);
  tlOptions->setObjectName(QStringLiteral("tlOptions"));
  // Column colCaption shows the entry; the hidden colPage and colVisible columns carry the page
  // number and whether the entry is shown.
  tlOptions->setColumnCount(3);
  tlOptions->setHeaderHidden(true);
  tlOptions->setRootIsDecorated(false);
  tlOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tlOptions->setColumnHidden(colPage, true);
  tlOptions->setColumnHidden(colVisible, true);
  // This array sets the list order, and each item stores its page number so PageOf can map an item
  // back to its page.
  const std::pair<const char *, int> entries[] = {{"Environment Options", PageEnvironment}, {"Data", PageData}};
  for (const auto &[caption, page] : entries) {
    auto *item = new QTreeWidgetItem(tlOptions);
    item->setText(colCaption, QString::fromLatin1(caption));
    item->setData(colPage, Qt::DisplayRole, page);
    item->setData(colVisible, Qt::DisplayRole, true);
  }
  pnlData = new QWidget(splitterBase);
  pnlData->setObjectName(QStringLiteral("pnlData"));
  auto *dataLayout = new QVBoxLayout(pnlData);
  dataLayout->setContentsMargins(6, 0, 0, 0);
  splitterBase->addWidget(tlOptions);
  splitterBase->addWidget(pnlData);
  splitterBase->setStretchFactor(1, 1);
  splitterBase->setSizes({kPageListWidth, kDesignedWidth - kPageListWidth});

  // Stays hidden unless ReadOptions reports settings that were reset to defaults.
  lblReset = new QLabel(this);
  lblReset->setObjectName(QStringLiteral("lblReset"));
  lblReset->setWordWrap(true);
  lblReset->setTextFormat(Qt::PlainText);
  lblReset->setVisible(false);

  btnOK = new QPushButton(QStringLiteral(" OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral(" Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);

  auto *l = new QVBoxLayout(this);
  l->addWidget(splitterBase, 1);
  l->addWidget(lblReset);
  l->addLayout(buttons);

  // The layout is restored before the pages exist, and fOptions is filled before any page loads
  // from it.
  RestoreLayout();
  ReadOptions();
  // For each page number, list items whose visible flag is false are hidden. PageEnvironment gets
  // the environment page and any other number gets the data page. Pages are appended to fPages in
  // page order and start hidden.
  for (int page = 0; page < PageCount; ++page) {
    for (int i = 0; i < tlOptions->topLevelItemCount(); ++i) {
      QTreeWidgetItem *item = tlOptions->topLevelItem(i);
      if (PageOf(item) == page)
        item->setHidden(!item->data(colVisible, Qt::DisplayRole).toBool());
    }
    TfrmOptionsBase *p = page == PageEnvironment ? static_cast<TfrmOptionsBase *>(new TfrmOptionsEnvironment(pnlData))
                                                 : new TfrmOptionsData(pnlData);
    p->LoadOptions(fOptions);
    p->hide();
    dataLayout->addWidget(p);
    fPages.append(p);
  }
  // The connection is made before the first item is selected, so selecting it runs the slot and
  // shows that page.
  connect(tlOptions, &QTreeWidget::currentItemChanged, this, &TfrmOptions::tlOptionsFocusedNodeChanged);
  tlOptions->setCurrentItem(tlOptions->topLevelItem(0));
}

// Layout is saved on destruction, so it is stored whether the dialog was accepted or cancelled.
TfrmOptions::~TfrmOptions() { SaveLayout(); }

// Returns -1 for a null item, for example the missing previous item on the first selection.
int TfrmOptions::PageOf(const QTreeWidgetItem *aItem) {
  return aItem ? aItem->data(colPage, Qt::DisplayRole).toInt() : -1;
}

// fResets receives each stored setting that the read replaced with its default, and the label
// shows one line per reset.
void TfrmOptions::ReadOptions() {
  fOptions.Clear();
  fResets.clear();
  fOptions = fSettings.ReadOptions(&fResets);
  lblReset->setText(ResetText());
  lblReset->setVisible(!fResets.isEmpty());
}

// Returns one line per reset joined by newlines, or an empty string when there are none.
QString TfrmOptions::ResetText() const {
  QStringList lines;
  for (const vlk::TOptionReset &r : fResets)
    lines << QStringLiteral("The stored setting %1 (\"%2\") is not a whole number of at least 1; it was reset to "
                            "its default, %3. Press OK to store the shown value.")
                 .arg(r.Name, r.Stored, r.Default);
  return lines.join(QLatin1Char('\n'));
}

bool TfrmOptions::WriteOptions() { return fSettings.WriteOptions(fOptions); }

// The page loads from fOptions before it is shown, so it reflects edits made on other pages.
void TfrmOptions::ShowPage(int aPage) {
  if (TfrmOptionsBase *p = Page(aPage)) {
    p->LoadOptions(fOptions);
    p->show();
  }
}

// The page writes its controls into fOptions before it is hidden, so edits survive page switches.
void TfrmOptions::HidePage(int aPage) {
  if (TfrmOptionsBase *p = Page(aPage)) {
    p->UnloadOptions(fOptions);
    p->hide();
  }
}

// Hiding comes first so the previous page's edits reach fOptions before the next page reads them.
void TfrmOptions::tlOptionsFocusedNodeChanged(QTreeWidgetItem *aCurrent, QTreeWidgetItem *aPrevious) {
  HidePage(PageOf(aPrevious));
  ShowPage(PageOf(aCurrent));
}

// Runs its work only on the first show: the stored maximized state is applied and focus goes to
// the page list.
void TfrmOptions::showEvent(QShowEvent *aEvent) {
  QDialog::showEvent(aEvent);
  if (fShownOnce)
    return;
  fShownOnce = true;
  if (fRestoreMaxed)
    setWindowState(windowState() | Qt::WindowMaximized);
  tlOptions->setFocus();
}

// Hiding and then re-showing the current page flushes its edits into fOptions and reloads it, so
// the write includes the visible page.
void TfrmOptions::accept() {
  HidePage(PageOf(tlOptions->currentItem()));
  ShowPage(PageOf(tlOptions->currentItem()));
  if (!WriteOptions()) {
    // Nothing is lost: the dialog stays with the values as entered.
    vlk::Ui().ShowErrorMessage(QStringLiteral("The options could not be stored:\n") + fSettings.LastError());
    return;
  }
  QDialog::accept();
}

// Default placement is centred over the parent's window if it is visible, otherwise over the
// dialog's screen. Stored left, top, height and width override it, with a floor of 320 by 240
// before the rectangle goes to PlaceOnAScreen.
void TfrmOptions::RestoreLayout() {
  using namespace vlk::sysdata;
  // First use: centred over the window that opened it (or the screen).
  QRect g(QPoint(), size());
  const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
  if (over && over->isVisible())
    g.moveCenter(over->geometry().center());
  else if (const QScreen *s = screen())
    g.moveCenter(s->availableGeometry().center());
  const int left = fSettings.fetchSysDataInt(kfrmOptions, kLeft, g.left());
  const int top = fSettings.fetchSysDataInt(kfrmOptions, kTop, g.top());
  const int height = fSettings.fetchSysDataInt(kfrmOptions, kHeight, g.height());
  const int width = fSettings.fetchSysDataInt(kfrmOptions, kWidth, g.width());
  const QRect placed = PlaceOnAScreen(QRect(left, top, qMax(width, 320), qMax(height, 240)));
  move(placed.topLeft());
  resize(placed.size());
  // Any stored maximized value other than "0" counts as maximized.
  fRestoreMaxed = fSettings.fetchSysDataValue(kfrmOptions, kMaxed, QStringLiteral("0")) != QLatin1String("0");
  // The list keeps at least 40 pixels and the pages get the rest, at least 1; with width 700 and a
  // stored 222 the split is 222/478.
  fListWidth = qMax(40, fSettings.fetchSysDataInt(kfrmOptions, kSplitterBasePosition, kPageListWidth));
  splitterBase->setSizes({fListWidth, qMax(1, placed.width() - fListWidth)});
}

// Writes nothing while the settings are disconnected or read-only. When maximized only the flag is
// written, so the last stored normal geometry is kept for the next restore.
void TfrmOptions::SaveLayout() {
  using namespace vlk::sysdata;
  if (!fSettings.Connected() || fSettings.ReadOnly())
    return;
  if (isMaximized()) {
    fSettings.UpdateSysDataValue(kfrmOptions, kMaxed, QStringLiteral("1"));
  } else {
    fSettings.UpdateSysDataValue(kfrmOptions, kMaxed, QStringLiteral("0"));
    const QRect g = geometry();
    fSettings.UpdateSysDataValue(kfrmOptions, kLeft, QString::number(g.left()));
    fSettings.UpdateSysDataValue(kfrmOptions, kTop, QString::number(g.top()));
    fSettings.UpdateSysDataValue(kfrmOptions, kHeight, QString::number(g.height()));
    fSettings.UpdateSysDataValue(kfrmOptions, kWidth, QString::number(g.width()));
  }
  // Never laid out (not shown): the width read stays.
  const int list = fShownOnce ? splitterBase->sizes().value(0, fListWidth) : fListWidth;
  fSettings.UpdateSysDataValue(kfrmOptions, kSplitterBasePosition, QString::number(list));
}

// Runs the dialog through the UI service and returns true only when it was accepted, which happens
// only after the options were written.
bool RunOptionsDialog(vlk::TdmSystem &aSettings, QWidget *aParent) {
  TfrmOptions dlg(aSettings, aParent);
  return vlk::Ui().ExecDialog(&dlg) == QDialog::Accepted;
}
