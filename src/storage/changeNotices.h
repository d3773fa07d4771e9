#pragma once
// What a write of the recipe database changed, gathered while its
// transaction runs and announced by TdmTolvRec only after the outermost
// commit (dropped on a rollback), so listeners never see a change that was
// not kept.
#include <QList>
#include <QMetaType>
#include <QString>

namespace vlk {

// A node that changed place: moved, put in the trash or restored.
struct TNodeMove {
  qint64 ID = 0;
  int Kind = 0; // TRecipeNodeType
  qint64 NewParent = 0;
};

struct TNodeRename {
  qint64 ID = 0;
  int Kind = 0; // TRecipeNodeType
  QString TolvID;
  QString Title;
  bool TolvIDSet = false; // TolvID was written too
};

struct TChangeBatch {
  QList<qint64> Created;
  QList<TNodeRename> Renamed;
  QList<TNodeMove> Moved;
  QList<TNodeMove> Trashed;
  QList<TNodeMove> Restored;
  QList<qint64> Deleted;
  QList<qint64> RecipesSaved;
  QList<qint64> MealsSaved;
  bool TasksChanged = false;
  bool CatalogueChanged = false;
  bool StaffChanged = false;

  // Whether any node was created, renamed, moved, trashed, restored or deleted.
  bool TreeChanged() const {
    return !Created.isEmpty() || !Renamed.isEmpty() || !Moved.isEmpty() || !Trashed.isEmpty() ||
           !Restored.isEmpty() || !Deleted.isEmpty();
  }
};

} // namespace vlk

Q_DECLARE_METATYPE(vlk::TNodeMove)
Q_DECLARE_METATYPE(vlk::TNodeRename)
