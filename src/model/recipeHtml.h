#pragma once
// Helpers of the HTML pages: escaping of text values, the generated markup,
// and reading/writing page files as UTF-8.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vlk {

class TIngrList;

// Placeholders of the pages.
inline const QString VK_TITLE = QStringLiteral("%VK_TITLE%");
inline const QString VK_YIELD = QStringLiteral("%VK_YIELD%");
inline const QString VK_CATEGORY = QStringLiteral("%VK_CATEGORY%");
inline const QString VK_PORTION = QStringLiteral("%VK_PORTION%");
inline const QString VK_TOLV_ID = QStringLiteral("%VK_TOLV_ID%");
inline const QString VK_PREPTIME = QStringLiteral("%VK_PREPTIME%");
inline const QString VK_INGREDIENTS = QStringLiteral("%VK_INGREDIENTS%");
inline const QString VK_METHOD = QStringLiteral("%VK_METHOD%");
inline const QString VK_NOTES = QStringLiteral("%VK_NOTES%");
inline const QString VK_CALCIUM = QStringLiteral("%VK_CALCIUM%");
inline const QString VK_CALORIES = QStringLiteral("%VK_CALORIES%");
inline const QString VK_CARBS = QStringLiteral("%VK_CARBS%");
inline const QString VK_CHOLESTEROL = QStringLiteral("%VK_CHOLESTEROL%");
inline const QString VK_FAT = QStringLiteral("%VK_FAT%");
inline const QString VK_PROTEIN = QStringLiteral("%VK_PROTEIN%");
inline const QString VK_SODIUM = QStringLiteral("%VK_SODIUM%");
inline const QString VK_ROW_START = QStringLiteral("%VK_MENURECIPELIST_ROW_START%");
inline const QString VK_ROW_STOP = QStringLiteral("%VK_MENURECIPELIST_ROW_STOP%");
inline const QString VK_MENURECIPELIST = QStringLiteral("%VK_MENURECIPELIST%");
inline const QString VK_RECIPE_YIELD = QStringLiteral("%VK_RECIPE_YIELD%");
inline const QString VK_RECIPE_NAME = QStringLiteral("%VK_RECIPE_NAME%");

// A text value as HTML text: "<", ">", "&" and '"' become entities.
QString HtmlEscape(const QString &aText);
// Each line escaped and followed by "<BR><BR>".
QString HtmlLines(const QStringList &aLines);
// The rows of an ingredient table (eight cells each, rows left open).
QString IngredientRowsHtml(const TIngrList &aLines, bool aUseMetric);

// Lines of a text as a string list reads them: CR LF, CR or LF end a line,
// and a final line break adds no empty line.
QStringList TextToLines(const QString &aText);

// Decodes a page or template file: a byte-order mark decides (UTF-8, UTF-16,
// UTF-32); otherwise valid UTF-8; otherwise Windows-1252, the 8-bit code
// page the old files were written in.
QString DecodeHtmlBytes(const QByteArray &aBytes);
// Reads a file with DecodeHtmlBytes; false with aError set when it cannot be read.
bool ReadHtmlFile(const QString &aFileName, QString &aText, QString &aError);

// The page with a charset declaration that says UTF-8: an existing meta
// charset is rewritten, a missing one is added at the top of the head.
QString EnsureUtf8Charset(const QString &aHtml);
// Writes the page as UTF-8 lines ended by CR LF (see EnsureUtf8Charset).
// Replaces the file only when everything was written; false with aError set.
bool WriteHtmlFile(const QString &aFileName, const QString &aHtml, QString &aError);
// The message shown when a page file cannot be written or read.
QString HtmlFileWriteError(const QString &aFileName, const QString &aError);
QString HtmlFileReadError(const QString &aFileName, const QString &aError);

} // namespace vlk
