/*
 * Reads and edits PDF files as raw bytes, for files that use classic cross-reference tables.
 * ReadIndex follows the startxref offset and the chain of /Prev sections into a map from object
 * number to offset. ObjectText cuts an object's text out by that offset, and PageObjects walks the
 * page tree from the catalog; every public function starts with these. AppendPdfOutline adds an
 * outline as an incremental update at the end of the file, JoinPdfs writes a new file with the
 * objects of several files renumbered apart, and ReadPdfOutline follows the top-level outline
 * chain back. Dictionaries are matched with regular expressions on Latin-1 text.
 */
#include "cookbook/pdfOutline.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace vlk {

namespace {

struct TRef {
  int Num = 0;
  int Gen = 0;
  // Object 0 heads the free list in every PDF, so a number of 0 stands for no reference.
  bool Valid() const { return Num > 0; }
};

// What the cross-reference tables and the newest trailer tell.
struct TPdfIndex {
  QHash<int, qint64> Offsets; // newest section wins
  // Offset of the newest cross-reference section, which an appended update must name as its /Prev.
  qint64 StartXref = -1;
  // /Size of the newest trailer: one above the highest object number, so new objects can be
  // numbered from it.
  int Size = 0;
  TRef Root;
  QByteArray Info; // "/Info n g R" as written, or empty
  QByteArray Id;   // "/ID [...]" as written, or empty
};

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

qint64 SkipSpace(const QByteArray &aPdf, qint64 aAt) {
  while (aAt < aPdf.size() && IsSpace(aPdf.at(aAt)))
    ++aAt;
  return aAt;
}

// A non-negative integer at aAt (after white space); -1 when none.
qint64 ReadNumber(const QByteArray &aPdf, qint64 &aAt) {
  aAt = SkipSpace(aPdf, aAt);
  // Only unsigned digits count, and the cap at 2^40 stops overflow on an endless run of digits. On
  // success aAt ends on the first byte after the digits.
  qint64 v = -1;
  while (aAt < aPdf.size() && aPdf.at(aAt) >= '0' && aPdf.at(aAt) <= '9') {
    v = (v < 0 ? 0 : v) * 10 + (aPdf.at(aAt) - '0');
    if (v > (qint64(1) << 40))
      return -1;
    ++aAt;
  }
  return v;
}

// The dictionary starting at the first "<<" from aAt, nested ones included.
QByteArray DictAt(const QByteArray &aPdf, qint64 aAt) {
  const qint64 start = aPdf.indexOf("<<", aAt);
  if (start < 0)
    return {};
  // Counts opening and closing pairs. For "<< /A << /B 1 >> >>" the depth goes 1, 2, 1, 0, and the
  // text ends at the second ">>". Unbalanced input gives an empty result.
  int depth = 0;
  for (qint64 i = start; i + 1 < aPdf.size(); ++i) {
    if (aPdf.at(i) == '<' && aPdf.at(i + 1) == '<') {
      ++depth;
      ++i;
    } else if (aPdf.at(i) == '>' && aPdf.at(i + 1) == '>') {
      ++i;
      if (--depth == 0)
        return aPdf.mid(start, i + 1 - start);
    }
  }
  return {};
}

TRef RefAfter(const QByteArray &aDict, const char *aKey) {
  const QRegularExpression re(QStringLiteral("/%1\\s+(\\d+)\\s+(\\d+)\\s+R").arg(QLatin1String(aKey)));
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(aDict));
  return m.hasMatch() ? TRef{m.captured(1).toInt(), m.captured(2).toInt()} : TRef{};
}

bool ReadIndex(const QByteArray &aPdf, TPdfIndex &aIndex, QString &aError) {
  const qint64 sx = aPdf.lastIndexOf("startxref");
  // 9 is the length of "startxref"; the number after it is the offset of the newest section.
  qint64 at = sx + 9;
  aIndex.StartXref = sx < 0 ? -1 : ReadNumber(aPdf, at);
  if (aIndex.StartXref < 0 || aIndex.StartXref >= aPdf.size()) {
    aError = QStringLiteral("the file has no cross-reference table");
    return false;
  }
  qint64 section = aIndex.StartXref;
  QSet<qint64> seen; // a /Prev loop ends
  bool newest = true;
  // Sections are read newest first, and an object already in the map is never replaced, so the
  // newest entry wins. Free ('f') entries are stored as -1, so an older in-use entry cannot come
  // back.
  while (section >= 0 && !seen.contains(section)) {
    seen.insert(section);
    at = SkipSpace(aPdf, section);
    // A section that does not start with the xref keyword, as a cross-reference stream object
    // would not, is refused.
    if (!aPdf.mid(at, 4).startsWith("xref")) {
      aError = QStringLiteral("the cross-reference is a stream, which is not supported");
      return false;
    }
    at += 4;
    for (;;) {
      at = SkipSpace(aPdf, at);
      if (aPdf.mid(at, 7) == "trailer")
        break;
      const qint64 first = ReadNumber(aPdf, at);
      const qint64 count = ReadNumber(aPdf, at);
      if (first < 0 || count < 0 || count > 10000000) {
        aError = QStringLiteral("the cross-reference table is damaged");
        return false;
      }
      for (qint64 i = 0; i < count; ++i) {
        const qint64 offset = ReadNumber(aPdf, at);
        const qint64 gen = ReadNumber(aPdf, at);
        at = SkipSpace(aPdf, at);
        if (offset < 0 || gen < 0 || at >= aPdf.size()) {
          aError = QStringLiteral("the cross-reference table is damaged");
          return false;
        }
        const char kind = aPdf.at(at++);
        if (kind == 'n' && !aIndex.Offsets.contains(int(first + i)))
          aIndex.Offsets.insert(int(first + i), offset);
        else if (kind == 'f' && !aIndex.Offsets.contains(int(first + i)))
          aIndex.Offsets.insert(int(first + i), -1);
      }
    }
    const QByteArray trailer = DictAt(aPdf, at);
    // Root, Size, Info and ID come from the newest trailer only; older trailers are read just for
    // their /Prev.
    if (newest) {
      aIndex.Root = RefAfter(trailer, "Root");
      const QRegularExpressionMatch size =
          QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(QString::fromLatin1(trailer));
      aIndex.Size = size.hasMatch() ? size.captured(1).toInt() : 0;
      const QRegularExpressionMatch info =
          QRegularExpression(QStringLiteral("/Info\\s+\\d+\\s+\\d+\\s+R")).match(QString::fromLatin1(trailer));
      if (info.hasMatch())
        aIndex.Info = info.captured(0).toLatin1();
      const QRegularExpressionMatch id =
          QRegularExpression(QStringLiteral("/ID\\s*\\[[^\\]]*\\]")).match(QString::fromLatin1(trailer));
      if (id.hasMatch())
        aIndex.Id = id.captured(0).toLatin1();
      newest = false;
    }
    const QRegularExpressionMatch prev =
        QRegularExpression(QStringLiteral("/Prev\\s+(\\d+)")).match(QString::fromLatin1(trailer));
    section = prev.hasMatch() ? prev.captured(1).toLongLong() : -1;
  }
  if (!aIndex.Root.Valid() || aIndex.Size <= 0) {
    aError = QStringLiteral("the trailer names no catalog");
    return false;
  }
  return true;
}

// The text of a (dictionary) object between "obj" and "endobj".
QByteArray ObjectText(const QByteArray &aPdf, const TPdfIndex &aIndex, int aNum) {
  const qint64 at = aIndex.Offsets.value(aNum, -1);
  if (at < 0 || at >= aPdf.size())
    return {};
  // The "n g obj" header must end within 32 bytes of the offset. The text runs up to the next
  // endobj, so a stream object's stream is included.
  const qint64 obj = aPdf.indexOf("obj", at);
  const qint64 end = obj < 0 ? -1 : aPdf.indexOf("endobj", obj);
  if (obj < 0 || end < 0 || obj - at > 32)
    return {};
  return aPdf.mid(obj + 3, end - obj - 3);
}

bool IsPagesNode(const QByteArray &aDict) {
  static const QRegularExpression re(QStringLiteral("/Type\\s*/Pages\\b"));
  return re.match(QString::fromLatin1(aDict)).hasMatch();
}

QList<int> PageObjects(const QByteArray &aPdf, const TPdfIndex &aIndex, QString &aError) {
  const TRef pages = RefAfter(ObjectText(aPdf, aIndex, aIndex.Root.Num), "Pages");
  if (!pages.Valid()) {
    aError = QStringLiteral("the catalog names no pages");
    return {};
  }
  static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
  static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+\\d+\\s+R"));
  QList<int> result;
  QSet<int> seen;
  // Depth-first with an explicit stack. Children are pushed in reverse so they pop in their /Kids
  // order: for [3 0 R 5 0 R], 3 comes out first. Any object that is not a /Pages node counts as a
  // page, and seen keeps a repeated or cyclic reference from adding it twice.
  QList<int> stack{pages.Num};
  while (!stack.isEmpty()) {
    const int num = stack.takeLast();
    if (seen.contains(num))
      continue;
    seen.insert(num);
    const QByteArray text = ObjectText(aPdf, aIndex, num);
    if (!IsPagesNode(text)) {
      result << num;
      continue;
    }
    const QRegularExpressionMatch m = kids.match(QString::fromLatin1(text));
    QList<int> children;
    for (auto it = ref.globalMatch(m.captured(1)); it.hasNext();)
      children << it.next().captured(1).toInt();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
      stack << *it;
  }
  return result;
}

QByteArray PdfTextString(const QString &aText) {
  QByteArray hex = "<FEFF";
  // Each UTF-16 unit becomes four hex digits after the FEFF byte order mark. OR-ing in 0x10000
  // forces five digits so that right(4) keeps the leading zeros: 'A' (0x41) gives 10041, then
  // 0041.
  for (const QChar c : aText)
    hex += QByteArray::number(c.unicode() | 0x10000, 16).right(4).toUpper();
  return hex + '>';
}

QString DecodePdfString(const QByteArray &aValue) {
  // Hex strings that start with the FEFF mark are read as UTF-16BE; other hex strings and literal
  // strings are read as Latin-1. The outer delimiters are dropped in both cases.
  if (aValue.startsWith('<')) {
    const QByteArray bytes = QByteArray::fromHex(aValue.mid(1, aValue.size() - 2));
    if (bytes.startsWith("\xFE\xFF")) {
      QString s;
      for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
        s += QChar(char16_t((uchar(bytes.at(i)) << 8) | uchar(bytes.at(i + 1))));
      return s;
    }
    return QString::fromLatin1(bytes);
  }
  return QString::fromLatin1(aValue.mid(1, aValue.size() - 2));
}

} // namespace

QList<int> PdfPageObjects(const QByteArray &aPdf, QString *aError) {
  TPdfIndex index;
  QString error;
  QList<int> pages;
  if (ReadIndex(aPdf, index, error))
    pages = PageObjects(aPdf, index, error);
  if (aError)
    *aError = error;
  return pages;
}

bool AppendPdfOutline(QByteArray &aPdf, const QList<TPdfOutlineEntry> &aEntries, QString &aError) {
  TPdfIndex index;
  if (!ReadIndex(aPdf, index, aError))
    return false;
  // The page list maps each entry's 0-based page to its object number. Every entry is checked
  // against it before anything is written, so a bad index leaves aPdf unchanged.
  const QList<int> pages = PageObjects(aPdf, index, aError);
  if (pages.isEmpty())
    return false;
  for (const TPdfOutlineEntry &e : aEntries)
    if (e.Page < 0 || e.Page >= pages.size()) {
      aError = QStringLiteral("the outline entry \"%1\" names page %2 of %3").arg(e.Title, QString::number(e.Page + 1),
                                                                                  QString::number(pages.size()));
      return false;
    }
  QByteArray catalog = ObjectText(aPdf, index, index.Root.Num).trimmed();
  if (!catalog.startsWith("<<")) {
    aError = QStringLiteral("the catalog cannot be read");
    return false;
  }
  // A new catalog replaces the old one: the same entries, the outline added.
  QString dict = QString::fromLatin1(catalog);
  // Old /Outlines and /PageMode entries are removed so the new catalog holds each key once; the
  // new ones go right after the opening "<<".
  dict.remove(QRegularExpression(QStringLiteral("/Outlines\\s+\\d+\\s+\\d+\\s+R")));
  dict.remove(QRegularExpression(QStringLiteral("/PageMode\\s*/\\w+")));
  // New objects take numbers from /Size on. With a /Size of 40 and three entries, the outline root
  // is 40, the entries are 41 to 43, and the new /Size is 44.
  const int outlineRoot = index.Size;
  dict.insert(2, QStringLiteral(" /Outlines %1 0 R /PageMode /UseOutlines ").arg(outlineRoot));

  QByteArray out = aPdf;
  if (!out.endsWith('\n'))
    out += '\n';
  QList<qint64> offsets; // catalog, outline root, entries
  offsets << out.size();
  // The catalog is written again under its own number and generation, so the update's
  // cross-reference points the root at this copy.
  out += QByteArray::number(index.Root.Num) + ' ' + QByteArray::number(index.Root.Gen) + " obj\n" +
         dict.toLatin1() + "\nendobj\n";
  const int n = int(aEntries.size());
  offsets << out.size();
  out += QByteArray::number(outlineRoot) + " 0 obj\n<< /Type /Outlines";
  if (n > 0)
    out += " /First " + QByteArray::number(outlineRoot + 1) + " 0 R /Last " + QByteArray::number(outlineRoot + n) +
           " 0 R";
  out += " /Count " + QByteArray::number(n) + " >>\nendobj\n";
  for (int i = 0; i < n; ++i) {
    const int num = outlineRoot + 1 + i;
    offsets << out.size();
    out += QByteArray::number(num) + " 0 obj\n<< /Title " + PdfTextString(aEntries.at(i).Title) + " /Parent " +
           QByteArray::number(outlineRoot) + " 0 R";
    if (i > 0)
      out += " /Prev " + QByteArray::number(num - 1) + " 0 R";
    if (i + 1 < n)
      out += " /Next " + QByteArray::number(num + 1) + " 0 R";
    out += " /Dest [" + QByteArray::number(pages.at(aEntries.at(i).Page)) + " 0 R /Fit] >>\nendobj\n";
  }
  const qint64 xref = out.size();
  const auto entry = [](qint64 aOffset) {
    // Each entry is 20 bytes: a ten-digit offset, a space, a five-digit generation, a space, n,
    // and a two-byte line end.
    return QByteArray::number(aOffset).rightJustified(10, '0') + " 00000 n \n";
  };
  // Two subsections: one entry for the catalog's number, then a run of n + 1 entries starting at
  // the outline root.
  out += "xref\n" + QByteArray::number(index.Root.Num) + " 1\n";
  QByteArray first = entry(offsets.at(0));
  if (index.Root.Gen != 0)
    first.replace(11, 5, QByteArray::number(index.Root.Gen).rightJustified(5, '0'));
  out += first;
  out += QByteArray::number(outlineRoot) + ' ' + QByteArray::number(n + 1) + '\n';
  for (int i = 1; i < offsets.size(); ++i)
    out += entry(offsets.at(i));
  out += "trailer\n<< /Size " + QByteArray::number(outlineRoot + n + 1) + " /Root " +
         QByteArray::number(index.Root.Num) + ' ' + QByteArray::number(index.Root.Gen) + " R";
  if (!index.Info.isEmpty())
    out += ' ' + index.Info;
  if (!index.Id.isEmpty())
    out += ' ' + index.Id;
  out += " /Prev " + QByteArray::number(index.StartXref) + " >>\nstartxref\n" + QByteArray::number(xref) +
         "\n%%EOF\n";
  aPdf = out;
  return true;
}

bool JoinPdfs(const QList<QByteArray> &aParts, QByteArray &aJoined, QString &aError) {
  static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+(\\d+)\\s+R\\b"));
  static const QRegularExpression parent(QStringLiteral("/Parent\\s+\\d+\\s+\\d+\\s+R"));
  static const QRegularExpression catalog(QStringLiteral("/Type\\s*/Catalog\\b"));
  QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  QHash<int, qint64> offsets; // new number -> offset
  QList<int> pages;
  // Each part's object k becomes k + base. base starts at 2 and grows by the part's /Size, so a
  // first part with a /Size of 30 maps 1 to 3 and 29 to 31, and the next part's object 1 becomes
  // 33.
  int base = 2; // 1 the catalog, 2 the page tree
  for (const QByteArray &part : aParts) {
    TPdfIndex index;
    if (!ReadIndex(part, index, aError))
      return false;
    const QList<int> partPages = PageObjects(part, index, aError);
    if (partPages.isEmpty())
      return false;
    const QSet<int> isPage(partPages.cbegin(), partPages.cend());
    for (auto it = index.Offsets.cbegin(); it != index.Offsets.cend(); ++it) {
      const int num = it.key();
      const qint64 at = it.value();
      if (at < 0 || num <= 0)
        continue;
      const qint64 obj = part.indexOf("obj", at);
      const qint64 end = obj < 0 ? -1 : part.indexOf("endobj", obj);
      if (obj < 0 || end < 0 || obj - at > 32) {
        aError = QStringLiteral("object %1 cannot be read").arg(num);
        return false;
      }
      // References are renumbered in the object's own text only, never in
      // its stream's bytes.
      qint64 bodyEnd = part.indexOf("stream", obj);
      if (bodyEnd < 0 || bodyEnd > end)
        bodyEnd = end;
      QString head = QString::fromLatin1(part.mid(obj + 3, bodyEnd - obj - 3));
      // Each part's catalog and page tree nodes are dropped; objects 1 and 2 replace them.
      if (head.contains(catalog) || IsPagesNode(head.toLatin1()))
        continue;
      QString renumbered;
      qsizetype last = 0;
      for (auto m = ref.globalMatch(head); m.hasNext();) {
        const QRegularExpressionMatch r = m.next();
        renumbered += QStringView(head).mid(last, r.capturedStart() - last);
        renumbered += QStringLiteral("%1 %2 R").arg(r.captured(1).toInt() + base).arg(r.captured(2));
        last = r.capturedEnd();
      }
      renumbered += QStringView(head).mid(last);
      if (isPage.contains(num))
        renumbered.replace(parent, QStringLiteral("/Parent 2 0 R"));
      offsets.insert(num + base, out.size());
      out += QByteArray::number(num + base) + " 0 obj" + renumbered.toLatin1() + part.mid(bodyEnd, end - bodyEnd) +
             "endobj\n";
    }
    // Pages are collected part by part, in each part's page order, so the joined book keeps the
    // order of aParts.
    for (const int p : partPages)
      pages << p + base;
    base += index.Size;
  }
  offsets.insert(1, out.size());
  out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  offsets.insert(2, out.size());
  out += "2 0 obj\n<< /Type /Pages /Count " + QByteArray::number(pages.size()) + " /Kids [";
  for (const int p : pages)
    out += QByteArray::number(p) + " 0 R ";
  out += "] >>\nendobj\n";
  const qint64 xref = out.size();
  // Numbers 0 to base - 1 are listed. Those never written, such as dropped catalogs, dropped page
  // trees and free objects, are marked free.
  out += "xref\n0 " + QByteArray::number(base) + "\n0000000000 65535 f \n";
  for (int n = 1; n < base; ++n) {
    const qint64 at = offsets.value(n, -1);
    out += at < 0 ? QByteArray("0000000000 65535 f \n")
                  : QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + QByteArray::number(base) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  aJoined = out;
  return true;
}

QList<TPdfOutlineEntry> ReadPdfOutline(const QByteArray &aPdf) {
  TPdfIndex index;
  QString error;
  if (!ReadIndex(aPdf, index, error))
    return {};
  const QList<int> pages = PageObjects(aPdf, index, error);
  const TRef outlines = RefAfter(ObjectText(aPdf, index, index.Root.Num), "Outlines");
  if (!outlines.Valid())
    return {};
  static const QRegularExpression title(QStringLiteral("/Title\\s*(<[0-9A-Fa-f\\s]*>|\\((?:[^()\\\\]|\\\\.)*\\))"));
  static const QRegularExpression dest(QStringLiteral("/Dest\\s*\\[\\s*(\\d+)\\s+\\d+\\s+R"));
  QList<TPdfOutlineEntry> entries;
  QSet<int> seen;
  // Only the first level is read, following /First and then /Next; seen stops a chain that loops.
  for (TRef item = RefAfter(ObjectText(aPdf, index, outlines.Num), "First"); item.Valid() && !seen.contains(item.Num);
       item = RefAfter(ObjectText(aPdf, index, item.Num), "Next")) {
    seen.insert(item.Num);
    const QString text = QString::fromLatin1(ObjectText(aPdf, index, item.Num));
    TPdfOutlineEntry e;
    e.Title = DecodePdfString(title.match(text).captured(1).toLatin1());
    const QRegularExpressionMatch d = dest.match(text);
    // The page is the position of the destination object in the page list, or -1 when there is no
    // destination or it is not a page.
    e.Page = d.hasMatch() ? int(pages.indexOf(d.captured(1).toInt())) : -1;
    entries << e;
  }
  return entries;
}

} // namespace vlk
