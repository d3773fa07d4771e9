/*
 * Loads the recipe tree once into a flat vector plus two indexes, id to row and parent to sorted
 * children, and answers every lookup from them: Node and Children read the indexes, PathOf walks
 * parent links upward, and Resolve walks child lists downward from the roots. Load must run before
 * any lookup. The child lists hold pointers into fNodes, so the vector must not change between
 * loads.
 */
#include "cli/cliTree.h"

#include "model/classRecipeConst.h"

#include <QSet>
#include <algorithm>

namespace vlk::cli {

bool TCliTree::Load(TdmTolvRec &aDb) {
  // Emptying all three first keeps a reload from mixing in entries of the previous tree.
  fNodes.clear();
  fRow.clear();
  fChildren.clear();
  // Lean: from the tree index, no descriptions (nothing here shows them);
  // the children are sorted below, so the order of the rows does not matter.
  if (!aDb.FetchTreeNodes(fNodes, TTreeLoad::Lean))
    return false;
  // With duplicate ids the later row replaces the earlier one in fRow. The pointers stay valid
  // because fNodes is not resized after this loop.
  for (int i = 0; i < fNodes.size(); ++i) {
    fRow.insert(fNodes[i].recipe_id, i);
    fChildren[fNodes[i].recipe_parent_id] << &fNodes[i];
  }
  for (auto &list : fChildren)
    std::sort(list.begin(), list.end(), [](const TRecipeTreeNode *a, const TRecipeTreeNode *b) {
      const int c = QString::compare(a->recipe_title, b->recipe_title, Qt::CaseInsensitive);
      return c != 0 ? c < 0 : a->recipe_id < b->recipe_id;
    });
  return true;
}

const TRecipeTreeNode *TCliTree::Node(qint64 aID) const {
  const int row = fRow.value(aID, -1);
  return row < 0 ? nullptr : &fNodes[row];
}

QList<const TRecipeTreeNode *> TCliTree::Children(qint64 aParent) const { return fChildren.value(aParent); }

QString TCliTree::PathOf(qint64 aID) const {
  QStringList parts;
  QSet<qint64> seen; // a damaged tree with a cycle still ends
  for (const TRecipeTreeNode *n = Node(aID); n && !seen.contains(n->recipe_id); n = Node(n->recipe_parent_id)) {
    seen.insert(n->recipe_id);
    parts.prepend(n->recipe_title);
  }
  return parts.join(QLatin1Char('/'));
}

bool TCliTree::Resolve(const QString &aArg, qint64 &aID, QString &aError) const {
  bool number = false;
  // Trimmed text made only of digits, such as " 42 ", is taken as an id; anything else goes to the
  // path search below.
  const qint64 id = aArg.trimmed().toLongLong(&number);
  if (number) {
    if (!Node(id)) {
      aError = QStringLiteral("No item with the id %1.").arg(id);
      return false;
    }
    aID = id;
    return true;
  }
  // Empty parts are skipped, so "/Tolvane//Soups/" gives the two parts Tolvane and Soups.
  const QStringList parts = aArg.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) {
    aError = QStringLiteral("An empty path names no item.");
    return false;
  }
  qint64 parent = 0;
  int at = 0;
  while (at < parts.size()) {
    const TRecipeTreeNode *found = nullptr;
    int used = 0;
    const QList<const TRecipeTreeNode *> kids = Children(parent);
    // Longest run first. For the parts Sauces, Salt and Pepper under a child titled "Salt/Pepper",
    // at index 1 the run "Salt/Pepper" is tried before "Salt" alone, so it uses both parts and the
    // loop ends.
    for (int n = int(parts.size()) - at; n >= 1 && !found; --n) {
      const QString title = parts.mid(at, n).join(QLatin1Char('/'));
      for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        const auto it = std::find_if(kids.cbegin(), kids.cend(), [&](const TRecipeTreeNode *k) {
          return QString::compare(k->recipe_title, title, cs) == 0;
        });
        if (it != kids.cend()) {
          found = *it;
          used = n;
          break;
        }
      }
    }
    if (!found) {
      aError = QStringLiteral("No item \"%1\" in \"%2\".")
                   .arg(parts.at(at), parent == 0 ? QStringLiteral("/") : PathOf(parent));
      return false;
    }
    parent = found->recipe_id;
    at += used;
  }
  aID = parent;
  return true;
}

QString KindName(int aType) {
  switch (aType) {
  case rtCategory:
    return QStringLiteral("category");
  case rtRecipe:
    return QStringLiteral("recipe");
  case rtDocument:
    return QStringLiteral("document");
  case rtMeal:
    return QStringLiteral("meal");
  case rtEventMeal:
    return QStringLiteral("event meal");
  default:
    return QStringLiteral("kind %1").arg(aType);
  }
}

} // namespace vlk::cli
