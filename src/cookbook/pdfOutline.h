#pragma once
// A PDF outline (the bookmarks a reader lists beside the pages) added to a
// finished PDF file as an incremental update: the original bytes stay as
// they are and a new catalog naming the outline is appended after them.
// The web engine writes its PDF files without one.
#include <QByteArray>
#include <QList>
#include <QString>

namespace vlk {

struct TPdfOutlineEntry {
  QString Title;
  int Page = 0; // 0-based
};

// The pages of a PDF as object numbers, in page order; empty when the file
// is not one this reader follows (a cross-reference stream, damage).
QList<int> PdfPageObjects(const QByteArray &aPdf, QString *aError = nullptr);

// aPdf with the outline appended; false with aError (aPdf untouched) when the
// file cannot be followed or an entry names a page it does not have.
bool AppendPdfOutline(QByteArray &aPdf, const QList<TPdfOutlineEntry> &aEntries, QString &aError);

// The pages of aParts, in order, as one PDF: every object of each part
// renumbered after those of the parts before, one page tree over all pages,
// the parts' own catalogs and page tree nodes left out. Pages must carry
// their own attributes (the web engine writes them so). False with aError.
bool JoinPdfs(const QList<QByteArray> &aParts, QByteArray &aJoined, QString &aError);

// The outline's titles and 0-based pages as a reader finds them (the last
// outline of the file); empty when it has none.
QList<TPdfOutlineEntry> ReadPdfOutline(const QByteArray &aPdf);

} // namespace vlk
