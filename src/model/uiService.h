#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class QDialog;
class QPrinter;

namespace vlk {

enum class TModalResult { Ok, Yes, No, Cancel, Abort };

// Every modal interaction goes through this service so tests can script the
// answers. Lower layers only see this interface; the shell installs the
// widget implementation at start-up.
class TUiService {
public:
  virtual ~TUiService() = default;

  // aDefault is the answer Enter gives at once: Yes or No.
  virtual TModalResult AskYesNo(const QString &aText, bool aCentred = true,
                                TModalResult aDefault = TModalResult::No) = 0;
  virtual TModalResult AskYesNoCancel(const QString &aText, bool aCentred = true) = 0;
  virtual void ShowErrorMessage(const QString &aText, bool aCentred = true) = 0;
  virtual void ShowInfoMessage(const QString &aText, bool aCentred = true) = 0;

  // File choosers; an empty result means the user cancelled.
  virtual QString GetOpenFileName(QWidget *aParent, const QString &aCaption, const QString &aDir,
                                  const QString &aFilter) = 0;
  // Several files in one dialog; services that cannot offer it ask for one.
  virtual QStringList GetOpenFileNames(QWidget *aParent, const QString &aCaption, const QString &aDir,
                                       const QString &aFilter) {
    const QString f = GetOpenFileName(aParent, aCaption, aDir, aFilter);
    return f.isEmpty() ? QStringList() : QStringList{f};
  }
  virtual QString GetSaveFileName(QWidget *aParent, const QString &aCaption, const QString &aDir,
                                  const QString &aFilter) = 0;
  virtual QString GetExistingDirectory(QWidget *aParent, const QString &aCaption,
                                       const QString &aDir) = 0;
  // A print dialog over aPrinter; true when the user chose to print.
  virtual bool ExecPrintDialog(QPrinter *aPrinter, QWidget *aParent) = 0;
  // Any other modal dialog of ours (QDialog::exec result: 1 accepted, 0 rejected).
  virtual int ExecDialog(QDialog *aDialog) = 0;
};

// The service in use. Without an installed one, a console fallback answers
// with the default buttons and writes messages to stderr.
TUiService &Ui();
// Installs a service (not owned); nullptr restores the fallback.
void SetUiService(TUiService *aService);

// The texts the dialogs show for an empty message.
QString ErrorText(const QString &aText);
QString InfoText(const QString &aText);

} // namespace vlk
