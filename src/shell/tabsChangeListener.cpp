/*
 * Connects the recipe database's change signals to the tabs form. Deletions close tabs. Renames,
 * moves, trashing and restoring pass each node's change to the form one node at a time.
 */
#include "shell/tabsChangeListener.h"

#include "shell/unitFormTabs.h"
#include "storage/datamoduleTolvRecipesSQLite.h"

using namespace vlk;

QList<QMetaObject::Connection> ConnectTabsToChanges(TdmTolvRec &aDb, TfrmTabs &aTabs) {
  TfrmTabs *tabs = &aTabs;
  // One handler serves moves, trashing and restoring, since each of them reports the same list of
  // id, kind and new parent.
  const auto moved = [tabs](const QList<TNodeMove> &aNodes) {
    for (const TNodeMove &m : aNodes)
      tabs->ItemMoved(m.ID, m.Kind, m.NewParent);
  };
  return {
      QObject::connect(&aDb, &TdmTolvRec::nodesDeleted, tabs,
                       [tabs](const QList<qint64> &aIDs) { tabs->CloseTabsOfDeleted(aIDs); }),
      QObject::connect(&aDb, &TdmTolvRec::nodesRenamed, tabs,
                       [tabs](const QList<TNodeRename> &aNodes) {
                         for (const TNodeRename &r : aNodes)
                           tabs->ItemRenamed(r.ID, r.Kind, r.TolvID, r.Title, r.TolvIDSet);
                       }),
      QObject::connect(&aDb, &TdmTolvRec::nodesMoved, tabs, moved),
      QObject::connect(&aDb, &TdmTolvRec::nodesTrashed, tabs, moved),
      QObject::connect(&aDb, &TdmTolvRec::nodesRestored, tabs, moved),
  };
}
