/*
 * Records questions instead of asking them, answering No or Cancel, so a bulk run never waits on a
 * dialog.
 */
#include "exchange/messageCapture.h"

namespace vlk {

TMessageCapture::TMessageCapture() : fPrevious(&Ui()) { SetUiService(this); }

TMessageCapture::~TMessageCapture() { SetUiService(fPrevious); }

TModalResult TMessageCapture::AskYesNo(const QString &aText, bool, TModalResult) {
  Errors << QStringLiteral("Unanswered question: %1").arg(aText);
  return TModalResult::No;
}

TModalResult TMessageCapture::AskYesNoCancel(const QString &aText, bool) {
  Errors << QStringLiteral("Unanswered question: %1").arg(aText);
  return TModalResult::Cancel;
}

} // namespace vlk
