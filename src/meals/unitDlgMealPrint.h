#pragma once
// The choice of a meal's documents to print.
#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The documents chosen, in tree order: 0 information page, 1 combined
// ingredient list, 2 the "Included Recipes" group (nothing to print), 3 prep
// sheet, any other value a recipe id of the meal.
using TReportsToPrint = QList<qint64>;

class TdlgMealPrint : public QDialog {
  Q_OBJECT
public:
  enum TColumn { tlPrintColumnID = 0, tlPrintColPrint = 1, tlPrintColDocument = 2 };
  // Where the chosen documents go.
  enum class TDestination { Printer, Pdf };

  explicit TdlgMealPrint(QWidget *aParent = nullptr);

  // A recipe below "Included Recipes", unchecked.
  void AddReport(const QString &aID, const QString &aTitle);
  // Says that aCount members of the meal are not offered: their recipes were deleted.
  void SetLeftOut(int aCount);
  // Clears aList, fills it and returns its length.
  int SelectedReports(TReportsToPrint &aList) const;
  TDestination Destination() const { return fDestination; }

  // The node whose ID column reads aID; nullptr when there is none.
  QTreeWidgetItem *NodeByID(const QString &aID) const;
  // Sets a node's check as a click does, with the rules for its family.
  void SetChecked(QTreeWidgetItem *aNode, bool aChecked);

  QLabel *lblInfo = nullptr;
  QLabel *lblLeftOut = nullptr; // shown only when members were left out
  QTreeWidget *tlPrint = nullptr;
  // " Print" accepts; "Print to PDF..." accepts for one PDF file.
  QPushButton *btnPrint = nullptr, *btnPdf = nullptr, *btnCancel = nullptr;

protected:
  void showEvent(QShowEvent *aEvent) override;
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
  QTreeWidgetItem *AddNode(QTreeWidgetItem *aParent, const QString &aID, const QString &aTitle, bool aChecked);
  void CheckChanged(QTreeWidgetItem *aNode, int aColumn);

  TDestination fDestination = TDestination::Printer;
  bool fUpdating = false;
};
