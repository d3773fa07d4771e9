#pragma once
#include <QElapsedTimer>
#include <QTreeView>

class TRecipeTreeModel;

// A tree view over a TRecipeTreeModel whose typing searches the titles of
// all nodes (not only the visible ones), ignoring case, and expands the
// branch of the match.
class TNodeTreeView : public QTreeView {
  Q_OBJECT
public:
  explicit TNodeTreeView(QWidget *aParent = nullptr);
  TRecipeTreeModel *NodeModel() const;
  void keyboardSearch(const QString &aSearch) override;
  // Makes the node current and the only selected one, expanding its ancestors.
  bool FocusNode(int aNode);
  // Forgets the typed prefix.
  void ResetSearch() { fSearch.clear(); }

private:
  QString fSearch;
  QElapsedTimer fSearchTimer;
};
