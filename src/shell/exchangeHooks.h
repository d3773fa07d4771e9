#pragma once
// The exchange commands as the ribbon and the tree call them. The exchange
// library registers them at start-up; without registration the commands
// stay unavailable.
#include <QList>
#include <functional>

class QWidget;
class TfrmTabs;

struct TExchangeCommands {
  // On the active tab's item.
  std::function<void(TfrmTabs *aTabs)> ExportToHTML;
  std::function<void(TfrmTabs *aTabs)> ExportToText;
  std::function<void(TfrmTabs *aTabs)> ExportToXML;
  std::function<void(QWidget *aParent, TfrmTabs *aTabs)> ImportXML;
  // On tree nodes; categories stand for everything below them.
  std::function<void(QWidget *aParent, const QList<qint64> &aNodes)> ExportNodesToXML;
};

void RegisterExchangeCommands(TExchangeCommands aCommands);
const TExchangeCommands &ExchangeCommands();

// "Export as PDF Cookbook..." on tree categories (everything below them);
// registered by the cookbook library at start-up.
using TCookbookExport = std::function<void(QWidget *aParent, const QList<qint64> &aCategories)>;
void RegisterCookbookExport(TCookbookExport aExport);
const TCookbookExport &CookbookExport();
