#pragma once
// What the editing windows read from the recipe database besides the item
// itself: the ingredient catalogue (with the insert of a new name) and the
// category list of the category selector.
#include "storage/recipeStore.h"

#include <QString>
#include <QVector>

namespace vlk {
class TdmTolvRec;
}

using TCatalogueIngredient = vlk::TCatalogueEntry;
using TCategoryEntry = vlk::TFilingCategory;

class TEditingCatalogue {
public:
  virtual ~TEditingCatalogue() = default;
  // The catalogue ordered by name.
  virtual QVector<TCatalogueIngredient> Ingredients() = 0;
  // Adds a catalogue ingredient with empty description and notes; its id,
  // 0 when it could not be added (the failure has been reported).
  virtual qint64 InsertIngredient(const QString &aName) = 0;
  // Every category outside the trash, ordered by title.
  virtual QVector<TCategoryEntry> Categories() = 0;
};

// The catalogue of the open recipe database.
class TTolvRecCatalogue final : public TEditingCatalogue {
public:
  explicit TTolvRecCatalogue(vlk::TdmTolvRec *aDb) : fDb(aDb) {}
  QVector<TCatalogueIngredient> Ingredients() override;
  qint64 InsertIngredient(const QString &aName) override;
  QVector<TCategoryEntry> Categories() override;

private:
  vlk::TdmTolvRec *fDb;
};
