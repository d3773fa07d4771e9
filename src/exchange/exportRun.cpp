/*
 * Turns a selection in the recipe tree into a flat list of exportable items, then writes each one
 * as an XML file in one folder. CollectExportItems expands categories depth first in the tree's
 * title order. ExportItemsToFolder fetches each recipe or meal, converts it to XML, picks a free
 * name with UniqueFileName and writes it without replacing anything. It gathers counts, paths and
 * reasons in a TExportSummary, which ExportSummaryText turns into a message. One taken-name set
 * per run keeps items with the same title apart.
 */
#include "exchange/exportRun.h"

#include "storage/datamoduleTolvRecipesSQLite.h"
#include "storage/messageCollector.h"
#include "exchange/exchangeFormat.h"
#include "exchange/xmlExchange.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace vlk {

QList<TExportItem> CollectExportItems(const QVector<TRecipeTreeNode> &aTree, const QList<qint64> &aSelected) {
  // Both maps point into aTree, which must stay unchanged during the call; children is keyed by
  // parent ID, so a node is reached only through its parent or by being selected itself.
  QHash<qint64, const TRecipeTreeNode *> byID;
  QHash<qint64, QList<const TRecipeTreeNode *>> children;
  for (const TRecipeTreeNode &n : aTree) {
    byID.insert(n.recipe_id, &n);
    children[n.recipe_parent_id] << &n;
  }
  for (auto &list : children)
    std::sort(list.begin(), list.end(), [](const TRecipeTreeNode *a, const TRecipeTreeNode *b) {
      const int c = QString::compare(a->recipe_title, b->recipe_title, Qt::CaseInsensitive);
      // Equal titles fall back to the ID, so the order is the same on every run.
      return c != 0 ? c < 0 : a->recipe_id < b->recipe_id;
    });

  QList<TExportItem> items;
  // seen spans all selections: a recipe selected both directly and through its category is listed
  // once, at the place where it is first reached.
  QSet<qint64> seen;
  // Depth first with an explicit stack: a damaged tree with a cycle ends
  // because every node is visited once.
  for (const qint64 id : aSelected) {
    QList<qint64> stack{id};
    while (!stack.isEmpty()) {
      const qint64 cur = stack.takeLast();
      if (seen.contains(cur))
        continue;
      seen.insert(cur);
      const TRecipeTreeNode *n = byID.value(cur);
      if (!n)
        continue;
      if (n->recipe_type == rtCategory) {
        const auto &kids = children.value(cur);
        // Children are pushed in reverse so that the first by title is popped first. With "apple"
        // and "Bread" under a category, "Bread" is pushed, then "apple", and "apple" comes out
        // first.
        for (auto it = kids.crbegin(); it != kids.crend(); ++it)
          stack << (*it)->recipe_id;
      } else if (n->recipe_type == rtRecipe || n->recipe_type == rtDocument || n->recipe_type == rtMeal) {
        items << TExportItem{n->recipe_id, n->recipe_type, n->recipe_tolv_id, n->recipe_title};
      }
    }
  }
  return items;
}

QString UniqueFileName(const QString &aFolder, const QString &aBase, const QString &aExtension,
                       QSet<QString> &aTaken) {
  const QDir dir(aFolder);
  for (int i = 1;; ++i) {
    const QString name =
        i == 1 ? aBase + aExtension : QStringLiteral("%1 (%2)%3").arg(aBase, QString::number(i), aExtension);
    // Case-folded keys make "Pie.xml" and "pie.xml" count as one name, as they would on a
    // case-insensitive file system.
    const QString key = name.toCaseFolded();
    if (!aTaken.contains(key) && !QFileInfo::exists(dir.filePath(name))) {
      aTaken.insert(key);
      return dir.filePath(name);
    }
  }
}

TExportSummary ExportItemsToFolder(TdmTolvRec &aDb, const QList<TExportItem> &aItems, const QString &aFolder,
                                   const TExportProgress &aProgress) {
  TExportSummary summary;
  QSet<QString> taken;
  TTolvaneRecipe recipe;
  TTolvaneRecipeMenu meal;
  for (int i = 0; i < aItems.size(); ++i) {
    const TExportItem &item = aItems.at(i);
    // Progress is reported before the item, so a false return stops the run with this item
    // unwritten.
    if (aProgress && !aProgress(i, int(aItems.size()), item.Title)) {
      summary.Cancelled = true;
      break;
    }
    // Gathers the errors the database reports while this item is read; they become the reason only
    // when the conversion or the write gave none.
    TMessageCollector capture(aDb);
    QString error;
    QByteArray bytes;
    bool ok = false;
    if (item.Kind == rtMeal) {
      ok = aDb.FetchMeal(meal, item.ID);
      if (ok)
        bytes = MealToXml(meal, &error);
    } else {
      ok = aDb.FetchRecipe(recipe, item.ID);
      if (ok)
        bytes = RecipeToXml(recipe, &error);
    }
    if (ok && !bytes.isEmpty()) {
      // Meals get no catalogue number in their names, and fall back to "meal" when the title
      // leaves nothing.
      const QString base = ProposedFileName(item.Kind == rtMeal ? QString() : item.TolvID, item.Title,
                                            item.Kind == rtMeal ? QStringLiteral("meal") : QStringLiteral("recipe"));
      const QString file = UniqueFileName(aFolder, base, QStringLiteral(".xml"), taken);
      if (WriteFileSafely(file, bytes, error, TWriteMode::NewFileInBatch)) {
        ++summary.Written;
        summary.Files << file;
        continue;
      }
    }
    // The reason is picked in order: the conversion or write error first, then the collected
    // database errors, then a generic text.
    if (error.isEmpty())
      error = capture.Errors.isEmpty() ? QStringLiteral("it could not be read from the database.")
                                       : capture.Errors.join(QStringLiteral(" "));
    summary.Failures << QStringLiteral("%1: %2").arg(item.Title, error);
  }
  // A final call with done equal to total lets the caller show completion; it is skipped after a
  // cancel.
  if (aProgress && !summary.Cancelled)
    aProgress(int(aItems.size()), int(aItems.size()), QString());
  return summary;
}

QString ExportSummaryText(const TExportSummary &aSummary, const QString &aFolder) {
  QString s = QStringLiteral("%1 file(s) written to %2.").arg(aSummary.Written).arg(QDir::toNativeSeparators(aFolder));
  if (aSummary.Cancelled)
    s += QStringLiteral("\nThe export was cancelled.");
  if (!aSummary.Failures.isEmpty())
    s += QStringLiteral("\n\nNot exported:\n") + aSummary.Failures.join(QLatin1Char('\n'));
  return s;
}

} // namespace vlk
