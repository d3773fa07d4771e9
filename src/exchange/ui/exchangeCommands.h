#pragma once
// The exchange commands of the ribbon and the tree: their file and category
// dialogs (through the UI service), the "export.last_dir" folder, and
// opening an exported file. The work itself is the exchange core's.
#include "shell/unitDataModules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;
class TfrmTabs;
namespace vlk {
class TTolvaneRecipeMenu;
}

// Exchange files named on the main program's command line (a double-click
// on an exported file): asks first, then imports them as "Import XML" does.
// Other arguments are passed over; nothing happens on read-only data.
void OfferImportOfFiles(QWidget *aParent, TfrmTabs *aTabs, const TDataModules &aModules, const QStringList &aArgs);

// Registers the commands with the shell. The modules must outlive the run.
void RegisterExchangeWindows(const TDataModules &aModules);

class TExchangeCommandRunner {
public:
  explicit TExchangeCommandRunner(const TDataModules &aModules) : fModules(aModules) {}

  void ExportToXML(TfrmTabs *aTabs);
  void ExportToText(TfrmTabs *aTabs);
  void ExportToHTML(TfrmTabs *aTabs);
  void ImportXML(QWidget *aParent, TfrmTabs *aTabs);
  // The import of files already chosen (e.g. opened from the desktop): asks
  // for the category, then imports each file whole.
  void ImportFiles(QWidget *aParent, TfrmTabs *aTabs, const QStringList &aFiles);
  void ExportNodesToXML(QWidget *aParent, const QList<qint64> &aNodes);

  // Opens an exported file with the desktop's application for it; tests
  // replace it.
  using TFileOpener = std::function<void(const QString &aFileName)>;
  static void SetFileOpener(TFileOpener aOpener);

private:
  QString LastDir();
  void StoreLastDir(const QString &aFileName);
  // The save dialog; the extension is added when the name has none.
  QString AskSaveName(QWidget *aParent, const QString &aCaption, const QString &aProposed,
                      const QString &aExtension, const QString &aFilter);
  void Opened(const QString &aFileName);
  void Refresh(TfrmTabs *aTabs);
  bool ExportMealTab(QWidget *aParent, vlk::TTolvaneRecipeMenu *aMeal);

  TDataModules fModules;
};
