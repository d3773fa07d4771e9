/*
 * A tree view over the recipe model that turns typing into a search of every node's title in
 * display order, expanding the ancestors of the match and making it current.
 */
#include "shell/recipeTreeView.h"

#include "shell/recipeTreeModel.h"

#include <QApplication>

TNodeTreeView::TNodeTreeView(QWidget *aParent) : QTreeView(aParent) {
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setSortingEnabled(false);
}

TRecipeTreeModel *TNodeTreeView::NodeModel() const { return qobject_cast<TRecipeTreeModel *>(model()); }

bool TNodeTreeView::FocusNode(int aNode) {
  TRecipeTreeModel *m = NodeModel();
  if (!m || aNode < 0 || aNode >= m->NodeCount())
    return false;
  for (int p = m->ParentNode(aNode); p >= 0; p = m->ParentNode(p))
    expand(m->IndexOfNode(p));
  const QModelIndex ix = m->IndexOfNode(aNode);
  selectionModel()->setCurrentIndex(ix, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(ix);
  return true;
}

void TNodeTreeView::keyboardSearch(const QString &aSearch) {
  TRecipeTreeModel *m = NodeModel();
  if (!m || aSearch.isEmpty() || m->NodeCount() == 0)
    return;
  // A keystroke that comes within the platform's keyboard input interval extends the typed prefix;
  // a later one starts a new prefix.
  const bool fresh = !fSearchTimer.isValid() || fSearchTimer.elapsed() > QApplication::keyboardInputInterval();
  fSearchTimer.start();
  if (fresh)
    fSearch.clear();
  fSearch += aSearch;
  // A new search looks past the current node; a growing prefix may stay on it.
  const int current = m->NodeOf(currentIndex());
  int n = current < 0 ? m->NextPreOrder(-1) : (fSearch.size() == aSearch.size() ? m->NextPreOrder(current) : current);
  // The search takes at most NodeCount steps and wraps to the first node at the end, so each node
  // is tested once and a prefix with no match leaves the selection as it was.
  for (int steps = 0; steps < m->NodeCount(); ++steps) {
    if (n < 0)
      n = m->NextPreOrder(-1);
    if (m->Node(n).recipe_title.startsWith(fSearch, Qt::CaseInsensitive)) {
      FocusNode(n);
      return;
    }
    n = m->NextPreOrder(n);
  }
}
