#include "editing/viewerTableModel.h"

TViewerFilterProxy::TViewerFilterProxy(TViewerTableModel *aModel, QObject *aParent)
    : QSortFilterProxyModel(aParent), fModel(aModel) {
  // A row keeps its place while it is typed in; it moves when the sort or a
  // filter is applied again.
  setDynamicSortFilter(false);
  setSourceModel(aModel);
}

void TViewerFilterProxy::SetFilter(int aColumn, const QString &aText) {
  if (aColumn < 0 || aColumn >= fModel->columnCount())
    return;
  while (fFilters.size() < fModel->columnCount())
    fFilters << QString();
  if (fFilters[aColumn] == aText)
    return;
  fFilters[aColumn] = aText;
  // One layout change: removing the rows that no longer match range by
  // range costs the views far more on a long table.
  invalidate();
}

bool TViewerFilterProxy::filterAcceptsRow(int aSourceRow, const QModelIndex &) const {
  return fFilters.isEmpty() || fModel->RowMatches(aSourceRow, fFilters);
}

bool TViewerFilterProxy::lessThan(const QModelIndex &aLeft, const QModelIndex &aRight) const {
  return fModel->RowLess(aLeft.row(), aRight.row(), aLeft.column());
}
