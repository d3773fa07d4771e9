#pragma once
// "Which Flavor?": a new version is available; full or partial download.
#include <QDialog>

class QPushButton;

class TdlgWhichFlavor : public QDialog {
  Q_OBJECT
public:
  // The result of " Full" (" Partial" accepts, "Cancel" rejects).
  static constexpr int FullResult = 12;
  static QString InfoText();

  explicit TdlgWhichFlavor(QWidget *aParent = nullptr);

  QPushButton *btnFull = nullptr;
  QPushButton *btnPartial = nullptr;
  QPushButton *btnCancel = nullptr;
};
