#pragma once
// Export of many tree nodes at once: one exchange file per recipe, document
// or meal, written into one folder. Categories stand for everything below
// them. Nothing here shows a dialog; progress and cancel go through a
// callback.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace vlk {

class TdmTolvRec;
struct TRecipeTreeNode;

struct TExportItem {
  qint64 ID = 0;
  int Kind = 0; // 1 recipe, 2 document, 3 meal
  QString TolvID;
  QString Title;
};

// The items of the selected nodes in tree order (children by title, as the
// tree shows them), each once; categories are followed down.
QList<TExportItem> CollectExportItems(const QVector<TRecipeTreeNode> &aTree, const QList<qint64> &aSelected);

// A name for aBase + aExtension in aFolder that neither exists there nor was
// handed out before (aTaken, compared ignoring case): "Name.xml",
// "Name (2).xml", ...
QString UniqueFileName(const QString &aFolder, const QString &aBase, const QString &aExtension,
                       QSet<QString> &aTaken);

struct TExportSummary {
  int Written = 0;
  bool Cancelled = false;
  QStringList Files;    // written, full paths
  QStringList Failures; // "title: why"
};

// Called before each item with the count done so far; false cancels.
using TExportProgress = std::function<bool(int aDone, int aTotal, const QString &aTitle)>;

// Writes every item into aFolder; existing files are never replaced.
TExportSummary ExportItemsToFolder(TdmTolvRec &aDb, const QList<TExportItem> &aItems, const QString &aFolder,
                                   const TExportProgress &aProgress = {});

QString ExportSummaryText(const TExportSummary &aSummary, const QString &aFolder);

} // namespace vlk
