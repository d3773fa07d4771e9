#pragma once
#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TNodeTreeView;
class TRecipeTreeModel;
namespace vlk {
class TdmTolvRec;
}

// The category picker: makes new categories at the base level or below the
// focused one. The trash and everything inside it are not offered.
class TfrmCategoryList : public QDialog {
  Q_OBJECT
public:
  TfrmCategoryList(vlk::TdmTolvRec *aRecipes, QWidget *aParent = nullptr);

  // -1 after creation; on return the id of the category chosen last.
  qint64 ActiveCatID() const { return fActiveCatID; }
  // Also focuses that category (the top node for an id below 0) and expands it.
  void SetActiveCatID(qint64 aID);

  // " Make New Category": at the base level at once; below the focused
  // category as a new row that " Done" posts and closing discards.
  void MakeNewCategory();
  // " Done": posts a pending row, takes the focused category, closes with OK.
  void Done();
  // Id of the focused category; kPendingID for the unposted row, 0 for none.
  qint64 FocusedID() const;
  bool FocusID(qint64 aID);
  bool HasPendingRow() const { return fPending.has_value(); }

  static constexpr qint64 kPendingID = -2;

  TNodeTreeView *tlCategories = nullptr;
  TRecipeTreeModel *Model = nullptr;
  QLabel *lblInfo = nullptr;
  QLineEdit *editCategory = nullptr;
  QCheckBox *cbBaseLevel = nullptr;
  QPushButton *btnMakeNew = nullptr;
  QPushButton *btnDone = nullptr;
  QPushButton *btnCancel = nullptr;

protected:
  void showEvent(QShowEvent *aEvent) override;
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
  struct TPending {
    qint64 Parent = 0;
    QString Title;
  };
  void LoadCategories();
  // Writes the pending row; aParent naming the pending row is turned into its new id.
  bool PostPending(qint64 *aParent = nullptr);
  qint64 InsertCategory(qint64 aParent, const QString &aTitle);

  vlk::TdmTolvRec *fRecipes = nullptr;
  qint64 fActiveCatID = -1;
  std::optional<TPending> fPending;
};
