/*
 * Builds the HTML pages of recipes and menus by replacing placeholders in stored template lines,
 * and reads and writes page files. A template comes in through LoadTemplateInto, which reads the
 * file with ReadHtmlFile, decodes it with DecodeHtmlBytes and splits it with TextToLines. The
 * generate methods join the stored lines and put in escaped text values, formatted numbers and the
 * ingredient rows from IngredientRowsHtml. Saving goes through WriteHtmlFile, which forces a UTF-8
 * charset declaration, ends every line with CR LF and writes through QSaveFile. Read and write
 * failures reach the user through the UI service.
 */
#include "model/recipeHtml.h"
#include "model/unitStrUtils.h"

#include "model/classRecipe.h"
#include "model/classRecipeUtils.h"
#include "model/uiService.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace vlk {

namespace {

const QString BR2 = QStringLiteral("<BR><BR>");
// A spacer cell; the non-breaking space gives it content, so it is not an empty td.
const QString EMPTY_CELL = QStringLiteral("<td>&nbsp;</td>");

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DecodeCp1252(const QByteArray &aBytes) {
  QString s;
  s.reserve(aBytes.size());
  for (const char c : aBytes) {
    const auto b = static_cast<unsigned char>(c);
    s.append(b >= 0x80 && b <= 0x9F ? QChar(CP1252_HIGH[b - 0x80]) : QChar(b));
  }
  return s;
}

// A buffer shorter than the prefix returns false before any index is read, so aBytes[i] never runs
// past the end.
bool StartsWith(const QByteArray &aBytes, std::initializer_list<unsigned char> aPrefix) {
  if (aBytes.size() < qsizetype(aPrefix.size()))
    return false;
  qsizetype i = 0;
  for (const unsigned char b : aPrefix)
    if (static_cast<unsigned char>(aBytes[i++]) != b)
      return false;
  return true;
}

QString Decode(QStringConverter::Encoding aEncoding, const QByteArray &aBytes) {
  // The default flags drop the byte-order mark.
  QStringDecoder decoder(aEncoding);
  return decoder.decode(aBytes);
}

// Only the time of day is used: a prep time of one hour forty-five gives "01:45", and an invalid
// or null date-time gives "00:00".
QString PrepTimeText(const QDateTime &aTime) {
  if (!aTime.isValid())
    return QStringLiteral("00:00");
  return aTime.time().toString(QStringLiteral("hh:mm"));
}

// The text of a loaded template, or nothing when it could not be read.
// A file that does not exist is not an error: the template held stays.
bool LoadTemplateInto(const QString &aArgument, QString &aFileName, QStringList &aTemplate) {
  // A non-blank argument replaces the remembered name through the reference, so the caller keeps
  // the new name even when loading then fails.
  if (!aArgument.trimmed().isEmpty())
    aFileName = aArgument.trimmed();
  // A blank name, or a path that is not a regular file, returns false with no message and leaves
  // aTemplate as it was.
  if (aFileName.isEmpty() || !QFileInfo(aFileName).isFile())
    return false;
  QString text, error;
  // A file that exists but cannot be read is reported to the user, and aTemplate again keeps its
  // old lines.
  if (!ReadHtmlFile(aFileName, text, error)) {
    Ui().ShowErrorMessage(HtmlFileReadError(aFileName, error));
    return false;
  }
  // The lines are replaced even by an empty file, and in that case the result is false.
  aTemplate = TextToLines(text);
  return !text.isEmpty();
}

} // namespace

// ---------------------------------------------------------------------------
QString HtmlEscape(const QString &aText) { return WithoutUnwritableChars(aText).toHtmlEscaped(); }

// An empty line still gets its break pair, so blank lines keep their spacing on the page; an empty
// list gives an empty string.
QString HtmlLines(const QStringList &aLines) {
  QString s;
  for (const QString &line : aLines)
    s += HtmlEscape(line) + BR2;
  return s;
}

namespace {

// The entity that stands for c in HTML text; null when c stands for itself.
const char *Entity(QChar c) {
  switch (c.unicode()) {
  case '<': return "&lt;";
  case '>': return "&gt;";
  case '&': return "&amp;";
  case '"': return "&quot;";
  default: return nullptr;
  }
}

// aText as HTML text appended to aOut, optionally with every blank as "&nbsp;".
void AppendEscaped(QString &aOut, QStringView aText, bool aHardBlanks = false) {
  // Unlike HtmlEscape, characters are not passed through WithoutUnwritableChars. Each character is
  // copied unless it is a blank with aHardBlanks set or one of the four entity characters.
  for (const QChar c : aText) {
    if (aHardBlanks && c == QLatin1Char(' '))
      aOut += QLatin1StringView("&nbsp;");
    else if (const char *entity = Entity(c))
      aOut += QLatin1StringView(entity);
    else
      aOut += c;
  }
}

} // namespace

QString IngredientRowsHtml(const TIngrList &aLines, bool aUseMetric) {
  // One number format and one buffer for the whole table; the texts of an
  // amount go through a scratch buffer only to be escaped.
  const TFormatSettings format = TFormatSettings::User();
  QString s;
  // 200 characters per row is only an estimate for the reservation; longer rows still grow the
  // buffer.
  s.reserve(qsizetype(aLines.Count()) * 200);
  QString amount;
  for (const TIngredient *ingr : aLines) {
    // The cells follow in this order: name, spacer, weight, spacer, measure, spacer, issue.
    s += QLatin1StringView("<tr valign=\"top\"><td>");
    AppendEscaped(s, QStringView(ingr->Ingr_Name()).trimmed());
    s += QLatin1StringView("</TD>");
    s += EMPTY_CELL;
    // resize(0) rather than clear() keeps the scratch buffer's capacity, so every amount reuses
    // the same storage.
    amount.resize(0);
    // The weight is passed as not liquid, so it is written as a weight even for a liquid
    // ingredient.
    AppendWeight(amount, aUseMetric, false, ingr->Ingr_WT, format);
    s += QLatin1StringView("<td>");
    // Hard blanks keep a weight such as "2 lb 4 13/16 oz" on one line in its cell; the volume text
    // below may wrap.
    AppendEscaped(s, amount, true);
    s += QLatin1StringView("</td>");
    s += EMPTY_CELL;
    // A volume measure is held in gallons and spelled out in kitchen or metric units. Any other
    // type with a positive count shows the number followed by the type name, and a zero or
    // negative count gets an empty cell.
    if (ingr->Ingr_MsrType == MSR_TYPE_VOLUME) {
      amount.resize(0);
      AppendVolume(amount, aUseMetric, ingr->Ingr_IsLiquid, ingr->Ingr_Msr, format);
      s += QLatin1StringView("<td>");
      AppendEscaped(s, amount);
      s += QLatin1StringView("</td>");
    } else if (ingr->Ingr_Msr > 0) {
      s += QLatin1StringView("<td>");
      AppendFloat(s, ingr->Ingr_Msr, format);
      s += QLatin1Char(' ');
      AppendEscaped(s, ingr->Ingr_MsrType);
      s += QLatin1StringView("</td>");
    } else {
      s += EMPTY_CELL;
    }
    s += EMPTY_CELL;
    s += QLatin1StringView("<td>");
    AppendEscaped(s, QStringView(ingr->Ingr_Issue).trimmed());
    s += QLatin1StringView("</td>");
  }
  return s;
}

// One pass cuts at each CR or LF and skips the LF of a CR LF pair. "a\r\nb\n" gives a, b; "a\n\nb"
// gives a, "", b; empty text gives no lines.
QStringList TextToLines(const QString &aText) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = aText.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = aText[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
      continue;
    lines << aText.mid(start, i - start);
    if (c == QLatin1Char('\r') && i + 1 < n && aText[i + 1] == QLatin1Char('\n'))
      ++i;
    start = i + 1;
  }
  if (start < n)
    lines << aText.mid(start);
  return lines;
}

QString DecodeHtmlBytes(const QByteArray &aBytes) {
  // UTF-32 LE must be tested before UTF-16 LE: its mark begins the same way.
  if (StartsWith(aBytes, {0xEF, 0xBB, 0xBF}))
    return Decode(QStringConverter::Utf8, aBytes);
  if (StartsWith(aBytes, {0xFF, 0xFE, 0x00, 0x00}))
    return Decode(QStringConverter::Utf32LE, aBytes);
  if (StartsWith(aBytes, {0x00, 0x00, 0xFE, 0xFF}))
    return Decode(QStringConverter::Utf32BE, aBytes);
  if (StartsWith(aBytes, {0xFF, 0xFE}))
    return Decode(QStringConverter::Utf16LE, aBytes);
  if (StartsWith(aBytes, {0xFE, 0xFF}))
    return Decode(QStringConverter::Utf16BE, aBytes);
  // Without a mark, the whole input is tried as UTF-8 and kept only if the decoder saw no invalid
  // sequence. A single byte 0xE9 followed by a blank sends the whole file to the Windows-1252
  // table.
  QStringDecoder utf8(QStringConverter::Utf8);
  const QString text = utf8.decode(aBytes);
  if (!utf8.hasError())
    return text;
  return DecodeCp1252(aBytes);
}

bool ReadHtmlFile(const QString &aFileName, QString &aText, QString &aError) {
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly)) {
    aError = f.errorString();
    return false;
  }
  const QByteArray bytes = f.readAll();
  // A read error after a successful open is checked on its own, so a partly read file is reported
  // instead of decoded.
  if (f.error() != QFileDevice::NoError) {
    aError = f.errorString();
    return false;
  }
  aText = DecodeHtmlBytes(bytes);
  return true;
}

QString EnsureUtf8Charset(const QString &aHtml) {
  // Captures the charset value of the first meta tag that has one, quoted or not, in either the
  // charset form or the content form. For content="text/html; charset=windows-1252" it captures
  // windows-1252.
  static const QRegularExpression metaCharset(
      QStringLiteral(R"(<meta\b[^>]*?\bcharset\s*=\s*["']?\s*([^"'\s/>;]+))"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = metaCharset.match(aHtml);
  if (m.hasMatch()) {
    const QString cs = m.captured(1);
    // "utf-8" and "utf8", in any case, leave the page unchanged. Any other value is replaced in
    // place, and the rest of the tag stays as it was.
    if (cs.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ||
        cs.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0)
      return aHtml;
    QString s = aHtml;
    s.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("utf-8"));
    return s;
  }
  // Insert where a declaration belongs: first thing in the head; else after
  // the html tag; else after the doctype (which must stay first); else at the top.
  static const QRegularExpression anchors[] = {
      QRegularExpression(QStringLiteral(R"(<head\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption),
      QRegularExpression(QStringLiteral(R"(<html\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption),
      QRegularExpression(QStringLiteral(R"(<!doctype\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption)};
  // The order of the anchors sets the priority, and only the first match of the first anchor found
  // counts. When none matches, at stays 0 and the declaration goes at the very start.
  qsizetype at = 0;
  for (const QRegularExpression &re : anchors) {
    const QRegularExpressionMatch a = re.match(aHtml);
    if (a.hasMatch()) {
      at = a.capturedEnd();
      break;
    }
  }
  QString s = aHtml;
  s.insert(at, QStringLiteral("<meta charset=\"utf-8\">"));
  return s;
}

bool WriteHtmlFile(const QString &aFileName, const QString &aHtml, QString &aError) {
  QString text;
  // Splitting and rejoining turns every CR, LF or CR LF into CR LF, and the text always ends with
  // one, even when the page had no final break.
  for (const QString &line : TextToLines(EnsureUtf8Charset(aHtml)))
    text += line + QStringLiteral("\r\n");
  QSaveFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly)) {
    aError = f.errorString();
    return false;
  }
  const QByteArray bytes = text.toUtf8();
  // Without commit() QSaveFile discards its temporary file when f goes out of scope, so on every
  // failure the target file keeps its old contents.
  if (f.write(bytes) != bytes.size() || !f.commit()) {
    aError = f.errorString();
    return false;
  }
  return true;
}

QString HtmlFileWriteError(const QString &aFileName, const QString &aError) {
  return QStringLiteral("Cannot write the file \"%1\":\n%2").arg(aFileName, aError);
}

QString HtmlFileReadError(const QString &aFileName, const QString &aError) {
  return QStringLiteral("Cannot read the file \"%1\":\n%2").arg(aFileName, aError);
}

// ---------------------------------------------------------------------------
QString TRecipe::generateWebPage() const {
  // Recipe type 1 yields the template lines and type 2 the method lines, each joined with LF; any
  // other type yields an empty string.
  switch (RecipeType()) {
  case 1:
    return Template().join(QLatin1Char('\n'));
  case 2:
    return Method().join(QLatin1Char('\n'));  // a document is its own page
  default:
    return {};
  }
}

QString TTolvaneRecipe::generateWebPage() const {
  QString page = TRecipe::generateWebPage();
  // An empty page skips all substitution and is returned as it is.
  if (page.isEmpty())
    return page;
  const TFormatSettings format = TFormatSettings::User();
  // In this order, on the growing text: a value may bring a later placeholder.
  page.replace(VK_TITLE, HtmlEscape(Title()));
  // Numeric and time values are put in without HtmlEscape; only the text values are escaped.
  page.replace(VK_YIELD, FloatToStr(Yield(), format));
  page.replace(VK_CATEGORY, HtmlEscape(CategoryName()));
  page.replace(VK_PORTION, HtmlEscape(PortionText()));
  page.replace(VK_TOLV_ID, HtmlEscape(Tolv_ID()));
  page.replace(VK_PREPTIME, PrepTimeText(PrepTime()));
  page.replace(VK_INGREDIENTS, IngredientRowsHtml(Ingredients(), UseMetric));
  page.replace(VK_METHOD, HtmlLines(Method()));
  page.replace(VK_NOTES, HtmlLines(Notes()));
  page.replace(VK_CALCIUM, FloatToStr(Calcium(), format).trimmed() + QStringLiteral(" mg"));
  page.replace(VK_CALORIES, FloatToStr(Calories(), format) + QStringLiteral(" cal"));
  page.replace(VK_CARBS, FloatToStr(Carbs(), format) + QStringLiteral(" g"));
  page.replace(VK_CHOLESTEROL, FloatToStr(Cholesterol(), format) + QStringLiteral(" mg"));
  page.replace(VK_FAT, FloatToStr(Fat(), format) + QStringLiteral(" g"));
  page.replace(VK_PROTEIN, FloatToStr(Protein(), format) + QStringLiteral(" g"));
  page.replace(VK_SODIUM, FloatToStr(Sodium(), format) + QStringLiteral(" mg"));
  return page;
}

// Works on copies of the name and the lines and writes both back whatever the outcome, so a new
// name in aFileName is kept even when the file was missing or unreadable.
bool TTolvaneRecipe::LoadTemplate(const QString &aFileName) {
  QString name = TemplateFileName();
  QStringList lines = Template();
  const bool ok = LoadTemplateInto(aFileName, name, lines);
  SetTemplateFileName(name);
  SetTemplate(lines);
  return ok;
}

bool TTolvaneRecipe::SaveAsHTML(const QString &aFileName) const {
  const QString name = aFileName.trimmed();
  // A blank name fails silently, with no message shown.
  if (name.isEmpty())
    return false;
  QString error;
  if (!WriteHtmlFile(name, generateWebPage(), error)) {
    Ui().ShowErrorMessage(HtmlFileWriteError(name, error));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
QString TTolvaneRecipeMenu::generateInfoPage() const {
  // The lines are joined with nothing and CR/LF removed, so a marker or placeholder that a
  // template line broke in two becomes whole again before the searches below.
  QString page = InfoTemplate().join(QString());  // no line breaks in this page
  page.remove(QLatin1Char('\r'));
  page.remove(QLatin1Char('\n'));

  QString rowTemplate;
  // The row template is the text strictly between the first start marker and the first stop
  // marker. With start at 10 and stop at 60, the 29-character start marker gives mid(39, 21). If a
  // marker is missing, or the markers touch or are reversed, no rows are built.
  const qsizetype a = page.indexOf(VK_ROW_START);
  const qsizetype b = page.indexOf(VK_ROW_STOP);
  if (a >= 0 && b >= 0 && a + VK_ROW_START.size() < b)
    rowTemplate = page.mid(a + VK_ROW_START.size(), b - a - VK_ROW_START.size());

  page.replace(VK_TITLE, HtmlEscape(Title));
  // The menu yield is written with QString::number, not with the user number format used for the
  // recipe yields.
  page.replace(VK_YIELD, QString::number(Yield));
  page.replace(VK_CATEGORY, HtmlEscape(CategoryName));

  QString list;
  const TFormatSettings format = TFormatSettings::User();
  if (!rowTemplate.isEmpty())
    for (const TTolvaneRecipe *r : Recipes()) {
      QString row = rowTemplate;
      // Each recipe fills its own copy of the row. A NotScaled recipe gets its escaped title
      // followed by the mark in parentheses, and the mark is put in unescaped.
      row.replace(VK_RECIPE_YIELD, FloatToStr(r->Yield(), format));
      row.replace(VK_RECIPE_NAME, r->NotScaled ? HtmlEscape(r->Title()) + QStringLiteral(" (") +
                                                     TTolvaneRecipe::NotScaledMark() + QLatin1Char(')')
                                               : HtmlEscape(r->Title()));
      list += row;
    }
  page.replace(VK_MENURECIPELIST, list);
  page.replace(VK_NOTES, HtmlLines(Notes));
  return page;
}

QString TTolvaneRecipeMenu::generateIngrPage() const {
  // Only the title is filled here, and the lines keep LF breaks, unlike the info page.
  QString page = IngrTemplate().join(QLatin1Char('\n'));
  page.replace(VK_TITLE, HtmlEscape(Title));
  return page;
}

bool TTolvaneRecipeMenu::LoadInfoTemplate(const QString &aFileName) {
  QStringList lines = InfoTemplate();
  // InfoTemplateFileName goes in by reference, so a non-blank argument is stored on the menu
  // before loading is tried; LoadIngrTemplate does the same with its own name.
  const bool ok = LoadTemplateInto(aFileName, InfoTemplateFileName, lines);
  SetInfoTemplate(lines);
  return ok;
}

bool TTolvaneRecipeMenu::LoadIngrTemplate(const QString &aFileName) {
  QStringList lines = IngrTemplate();
  const bool ok = LoadTemplateInto(aFileName, IngrTemplateFileName, lines);
  SetIngrTemplate(lines);
  return ok;
}

} // namespace vlk
