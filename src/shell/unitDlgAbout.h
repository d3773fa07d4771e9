#pragma once
// "About": product, version, where to get help, and the change list when it
// is installed beside the program.
#include <QDialog>

class QPushButton;

class TdlgAbout : public QDialog {
  Q_OBJECT
public:
  // aProgramFolder: where "changes.txt" is looked for.
  TdlgAbout(const QString &aVersion, const QString &aProgramFolder, QWidget *aParent = nullptr);

  QString ChangesFile() const { return fChanges; }

  QPushButton *btnOK = nullptr;
  QPushButton *btnChanges = nullptr; // shown only when the change list exists

private:
  QString fChanges;
};
