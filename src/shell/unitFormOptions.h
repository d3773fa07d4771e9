#pragma once
// The options dialog: a page list on the left, the chosen page on the
// right. Values travel settings store -> TAppOptions -> page and back, so
// edits survive switching pages; only OK writes them.
#include "storage/datamoduleSystem.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// One page of the dialog, a borderless widget placed inside it.
class TfrmOptionsBase : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  virtual void LoadOptions(const vlk::TAppOptions &aOptions) = 0;
  virtual void UnloadOptions(vlk::TAppOptions &aOptions) const = 0;
};

class TfrmOptionsEnvironment final : public TfrmOptionsBase {
  Q_OBJECT
public:
  static constexpr int DefaultYield = 100;
  explicit TfrmOptionsEnvironment(QWidget *aParent = nullptr);
  void LoadOptions(const vlk::TAppOptions &aOptions) override;
  void UnloadOptions(vlk::TAppOptions &aOptions) const override;

  QRadioButton *rbUS, *rbMetric;
  QLineEdit *editUnitName;
  QCheckBox *chkYieldOverride;
  QSpinBox *editYieldOverride;
  QPushButton *btnResetYield;
  QCheckBox *chkAutoUpdate;
  QSpinBox *editAutoUpdateDays;

private:
  void UpdateEnabling();
};

class TfrmOptionsData final : public TfrmOptionsBase {
  Q_OBJECT
public:
  explicit TfrmOptionsData(QWidget *aParent = nullptr);
  void LoadOptions(const vlk::TAppOptions &aOptions) override;
  void UnloadOptions(vlk::TAppOptions &aOptions) const override;

  QLineEdit *editBackup;
  QToolButton *btnBackup;
  QCheckBox *chkAutoVacuum;
};

class TfrmOptions final : public QDialog {
  Q_OBJECT
public:
  enum { PageEnvironment = 0, PageData = 1, PageCount = 2 };
  // Columns of the page list: caption, page number, visible flag (hidden).
  enum { colCaption = 0, colPage = 1, colVisible = 2 };

  TfrmOptions(vlk::TdmSystem &aSettings, QWidget *aParent = nullptr);
  ~TfrmOptions() override;

  const vlk::TAppOptions &Options() const { return fOptions; }
  TfrmOptionsBase *Page(int aPage) const { return fPages.value(aPage); }
  // The options read were not all readable: what was reset, in words.
  QString ResetText() const;

  QTreeWidget *tlOptions;
  QSplitter *splitterBase;
  QWidget *pnlData;
  QLabel *lblReset;
  QPushButton *btnOK, *btnCancel;

public slots:
  void accept() override;

protected:
  void showEvent(QShowEvent *aEvent) override;

private:
  void ReadOptions();
  bool WriteOptions();
  void ShowPage(int aPage);
  void HidePage(int aPage);
  void RestoreLayout();
  void SaveLayout();
  void tlOptionsFocusedNodeChanged(QTreeWidgetItem *aCurrent, QTreeWidgetItem *aPrevious);
  static int PageOf(const QTreeWidgetItem *aItem);

  vlk::TdmSystem &fSettings;
  vlk::TAppOptions fOptions;
  QVector<vlk::TOptionReset> fResets;
  QVector<TfrmOptionsBase *> fPages;
  bool fShownOnce = false;
  bool fRestoreMaxed = false;
  int fListWidth = 0;
};

// The ribbon's "Options...": the dialog, modal through the UI service; true
// when it closed with OK (the options were written).
bool RunOptionsDialog(vlk::TdmSystem &aSettings, QWidget *aParent);
