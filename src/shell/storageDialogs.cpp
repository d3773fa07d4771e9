/*
 * Routes data-module reports to the UI service's boxes, errors as error messages and every other
 * kind as info, unless a default sink is already set.
 */
#include "shell/storageDialogs.h"

#include "model/uiService.h"
#include "storage/datamoduleUniSQLiteBase.h"

namespace vlk {

void ShowStorageMessagesAsDialogs() {
  if (TdmUniSQLiteBase::DefaultMessageSink())
    return;
  TdmUniSQLiteBase::SetDefaultMessageSink([](TMessageKind aKind, const QString &aText) {
    if (aKind == TMessageKind::Error)
      Ui().ShowErrorMessage(aText);
    else
      Ui().ShowInfoMessage(aText);
  });
}

} // namespace vlk
