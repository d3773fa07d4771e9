#pragma once
// Collects what a data module reports while a bulk run or a step of work is
// under way, so the caller tells it once (or not at all) instead of one
// message per failing row.
#include "storage/datamoduleUniSQLiteBase.h"

#include <QStringList>
#include <QtGlobal>

namespace vlk {

class TMessageCollector {
public:
  // Installs itself as the module's sink for its lifetime; the previous sink
  // (or none) comes back after.
  explicit TMessageCollector(TdmUniSQLiteBase &aDb);
  ~TMessageCollector();
  Q_DISABLE_COPY_MOVE(TMessageCollector)

  QStringList Errors;
  QStringList Infos;

private:
  TdmUniSQLiteBase &fDb;
  TMessageSink fPrevious;
};

} // namespace vlk
