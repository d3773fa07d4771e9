/*
 * Redirects the data module's messages into Errors or Infos while alive; the destructor puts the
 * previous sink back.
 */
#include "storage/messageCollector.h"

namespace vlk {

TMessageCollector::TMessageCollector(TdmUniSQLiteBase &aDb) : fDb(aDb), fPrevious(aDb.MessageSink()) {
  fDb.SetMessageSink([this](TMessageKind aKind, const QString &aText) {
    (aKind == TMessageKind::Error ? Errors : Infos) << aText;
  });
}

TMessageCollector::~TMessageCollector() { fDb.SetMessageSink(std::move(fPrevious)); }

} // namespace vlk
