#pragma once
// Printing in tests: into a PDF file rather than to a device.
#include <QByteArray>
#include <QPrinter>
#include <QString>
#include <functional>

namespace tolvtest {

// A printer setup (as the print commands take one) that writes aFile.
inline std::function<void(QPrinter &)> PrintToPdf(const QString &aFile) {
  return [aFile](QPrinter &aPrinter) {
    aPrinter.setOutputFormat(QPrinter::PdfFormat);
    aPrinter.setOutputFileName(aFile);
  };
}

// The pages of a PDF file as Qt writes them.
inline int PdfPageCount(const QByteArray &aPdf) {
  return int(aPdf.count("/Type /Page") - aPdf.count("/Type /Pages"));
}

} // namespace tolvtest
