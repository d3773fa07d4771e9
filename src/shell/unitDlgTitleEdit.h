#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The small rename dialog of the tree: catalogue number and title.
class TdlgTitleEdit : public QDialog {
  Q_OBJECT
public:
  explicit TdlgTitleEdit(QWidget *aParent = nullptr);

  QString TolvID() const;
  void SetTolvID(const QString &aValue);
  QString Title() const;
  void SetTitle(const QString &aValue);
  bool ShowTolvID() const { return fShowTolvID; }
  // Shows or hides the catalogue field; the dialog is 142 high with it, 112
  // without (more when the font needs it).
  void SetShowTolvID(bool aValue);

  QLabel *lblTolvID = nullptr;
  QLineEdit *editTolvID = nullptr;
  QLabel *lblTitle = nullptr;
  QLineEdit *editTitle = nullptr;
  QPushButton *btnOK = nullptr;
  QPushButton *btnCancel = nullptr;

private:
  bool fShowTolvID = true;
};
