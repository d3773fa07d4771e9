/*
 * Converts recipes, documents and meals to and from the XML exchange format. Writing goes through
 * TWriter, which streams elements into its own buffer, remembers the first element whose text is
 * too long for the reader, and prepends the declaration in Finish; RecipeToXml and MealToXml then
 * drop the bytes if such an element was seen. Reading has two stages. ParseExchangeXml first
 * builds a TXmlElement tree under limits on bytes, elements, depth and text length.
 * ReadRecipeBody, ReadMealElement and ReadIngredient then reset their target and fill it by child
 * name through TValues, which records the element being read so a conversion error can name it.
 */
#include "exchange/xmlExchange.h"

#include "exchange/exchangeFormat.h"
#include "model/recipeHtml.h"
#include "model/unitStrUtils.h"
#include "model/unitUtilities.h"

#include <cmath>
#include <limits>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vlk {

namespace {

// Every root element carries these as attributes. ParseExchangeXml keeps no attributes in the
// tree, so they are never read back here.
const QString kCid = QStringLiteral("vlk");
const QString kVersion = QStringLiteral("1.0.0");
// Counts start elements over the whole file, at any depth; the 500,001st start element makes
// ParseExchangeXml fail.
constexpr int kMaxElements = 500000;
// Upper bound that TValues::Decimal applies to yields, portion amounts, ingredient weights and
// measures. Nutrient values get only the finiteness and sign checks.
constexpr double kMaxExchangeQuantity = 1e9;

// XML 1.0 cannot carry most control characters; a file holding one would
// not read back anywhere.
QString XmlSafe(const QString &aText) { return WithoutUnwritableChars(aText); }

// Writes XML into fBody and copies it into the caller's array only in Finish, so the caller's
// array stays untouched until then. Finish must come after every element is written. The two-space
// indentation it adds between child elements is dropped by the reader as whitespace.
class TWriter {
public:
  // fXml is bound to &fBody, which works because fBody is declared, and so constructed, before
  // fXml.
  explicit TWriter(QByteArray &aOut) : fOut(aOut), fXml(&fBody) {
    fXml.setAutoFormatting(true);
    fXml.setAutoFormattingIndent(2);
  }
  // Opens the root element only; the caller closes it with End before Finish.
  void Root(const QString &aName) {
    fXml.writeStartElement(aName);
    fXml.writeAttribute(QStringLiteral("cid"), kCid);
    fXml.writeAttribute(QStringLiteral("version"), kVersion);
  }
  void Start(const QString &aName) { fXml.writeStartElement(aName); }
  void End() { fXml.writeEndElement(); }
  // The length is measured after filtering, so it counts the same characters the reader collects
  // once escapes are undone. Only the first offending name is kept. Writing goes on, so the
  // document stays well formed even though the caller discards it.
  void Text(const QString &aName, const QString &aValue) {
    const QString safe = XmlSafe(aValue);
    if (safe.size() > kMaxExchangeTextChars && fTooLong.isEmpty())
      fTooLong = aName;
    fXml.writeTextElement(aName, safe);
  }
  // The first element whose text no reader takes back; empty when none.
  const QString &TooLong() const { return fTooLong; }
  // Numbers pass through ExchangeDecimal so that ReadExchangeDecimal on the reading side can parse
  // them.
  void Decimal(const QString &aName, double aValue) { Text(aName, ExchangeDecimal(aValue)); }
  void Flag(const QString &aName, bool aValue) { Text(aName, aValue ? QStringLiteral("1") : QStringLiteral("0")); }
  void Lines(const QString &aName, const QStringList &aLines) { Text(aName, ExchangeLines(aLines)); }
  // The declaration names the encoding in lower case, as the files of
  // other kitchens do; the body starts on the next line.
  void Finish() {
    // writeEndDocument closes any element still open. No writeStartDocument is ever issued, so the
    // only declaration is the one prepended here.
    fXml.writeEndDocument();
    fOut = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + fBody;
  }

  // Writes the fields as children of whatever element is open: the root for a single recipe, or a
  // recipe element inside a meal's recipe_list. The reader looks fields up by name, so their order
  // does not matter on import. An unset prep time is written as an empty element, which Value on
  // the reading side treats as absent.
  void RecipeBody(const TTolvaneRecipe &r) {
    Text(QStringLiteral("tolv_id"), r.Tolv_ID());
    Text(QStringLiteral("title"), r.Title());
    Text(QStringLiteral("type"), QString::number(r.RecipeType()));
    Text(QStringLiteral("desc"), r.Desc());
    Decimal(QStringLiteral("yield"), r.Yield());
    Decimal(QStringLiteral("portion_amt"), r.PortionAmt());
    Flag(QStringLiteral("portion_isliquid"), r.PortionIsLiquid());
    Text(QStringLiteral("portion_type"), r.PortionType());
    Decimal(QStringLiteral("calcium"), r.Calcium());
    Decimal(QStringLiteral("calories"), r.Calories());
    Decimal(QStringLiteral("carbs"), r.Carbs());
    Decimal(QStringLiteral("cholesterol"), r.Cholesterol());
    Decimal(QStringLiteral("fat"), r.Fat());
    Decimal(QStringLiteral("protein"), r.Protein());
    Decimal(QStringLiteral("sodium"), r.Sodium());
    Text(QStringLiteral("prep_time_override"),
         IsSetExchangeTime(r.PrepTime()) ? ExchangeDateTime(r.PrepTime()) : QString());
    Text(QStringLiteral("meal_special_instr"), r.SpecialInstr());
    Lines(QStringLiteral("method"), r.Method());
    Lines(QStringLiteral("notes"), r.Notes());
    Start(QStringLiteral("ingredient_list"));
    // Each line becomes an ingredient_item. ReadRecipeBody takes every child of ingredient_list as
    // a line, whatever its name.
    for (const TIngredient *l : r.Ingredients()) {
      Start(QStringLiteral("ingredient_item"));
      Text(QStringLiteral("ingr_name"), l->Ingr_Name());
      Flag(QStringLiteral("ingr_isliquid"), l->Ingr_IsLiquid);
      Decimal(QStringLiteral("ingr_wt"), l->Ingr_WT);
      Decimal(QStringLiteral("ingr_msr"), l->Ingr_Msr);
      Text(QStringLiteral("ingr_msr_type"), l->Ingr_MsrType);
      Text(QStringLiteral("ingr_issue"), l->Ingr_Issue);
      Text(QStringLiteral("ingr_process"), l->Ingr_Process);
      Text(QStringLiteral("ingr_desc"), l->Ingr_Desc());
      Lines(QStringLiteral("ingr_notes"), l->Ingr_Notes());
      End();
    }
    End();
  }

private:
  // Reference to the caller's array; it must outlive the writer and is only assigned in Finish.
  QByteArray &fOut;
  QByteArray fBody;
  QXmlStreamWriter fXml;
  // Name of the first element whose filtered text exceeded kMaxExchangeTextChars; it is never
  // reset once set.
  QString fTooLong;
};

// RecipeToXml refuses any other type, and MealToXml skips it.
bool IsExchangeRecipeType(int aType) { return aType == rtRecipe || aType == rtDocument; }

// Reads the values of one element; conversions raise EConvertError, which
// the caller turns into the message with the element's name.
class TValues {
public:
  // Only a reference to the parent is kept, so the parsed tree must outlive this object.
  explicit TValues(const TXmlElement &aParent) : fParent(aParent) {}
  // The element's text when it exists and has text.
  const QString *Text(const QString &aName) {
    // fCurrent is set before the lookup, so a throw that follows reports this element. An element
    // that is missing, empty, or holds only children gives nullptr.
    fCurrent = aName;
    const TXmlElement *e = fParent.Child(aName);
    return e && !e->Text.isEmpty() ? &e->Text : nullptr;
  }
  // The text when it holds more than blanks, trimmed.
  bool Value(const QString &aName, QString &aOut) {
    // Text made only of blanks counts as missing. The setter is then not called and the value
    // reset before reading stays.
    const QString *t = Text(aName);
    if (!t || t->trimmed().isEmpty())
      return false;
    aOut = t->trimmed();
    return true;
  }
  // No decimal of the format is negative or infinite; yields, portions,
  // weights and measures also end at aMax (a billion pounds, gallons or
  // portions is more than any kitchen has).
  template <class Setter>
  void Decimal(const QString &aName, Setter aSet, double aMax = std::numeric_limits<double>::max()) {
    // Example: "12.5" is set. "-1" throws. With aMax at 1e9, "2000000000" throws with the range
    // text "1,000,000,000". With the default maximum, only negative or infinite values throw, and
    // the text reads "any size", chosen by the aMax < 1e10 test. A missing element leaves the
    // target unchanged.
    QString v;
    if (!Value(aName, v))
      return;
    const double d = ReadExchangeDecimal(v);
    if (!std::isfinite(d) || d < 0 || d > aMax)
      throw EConvertError(QStringLiteral("\"%1\" is not a value a kitchen can have (0 to %2)")
                              .arg(v, aMax < 1e10 ? QStringLiteral("1,000,000,000") : QStringLiteral("any size")));
    aSet(d);
  }
  const QString &Current() const { return fCurrent; }

private:
  const TXmlElement &fParent;
  QString fCurrent;
};

// For error "x", element "yield" and title "Soup", this gives: x (element <yield> of "Soup"). An
// empty title drops the "of" part.
QString ConversionMessage(const QString &aError, const QString &aElement, const QString &aTitle) {
  return aTitle.isEmpty() ? QStringLiteral("%1 (element <%2>)").arg(aError, aElement)
                          : QStringLiteral("%1 (element <%2> of \"%3\")").arg(aError, aElement, aTitle);
}

// Sets only the fields the item holds; absent ones keep the freshly made line's values. Strings
// are read through Text, so surrounding blanks stay as written. Conversion errors propagate to the
// catch around this call in ReadRecipeBody.
void ReadIngredient(TIngredient &aLine, const TXmlElement &aItem) {
  TValues v(aItem);
  if (const QString *t = v.Text(QStringLiteral("ingr_name")))
    aLine.SetIngr_Name(*t);
  QString s;
  if (v.Value(QStringLiteral("ingr_isliquid"), s))
    aLine.Ingr_IsLiquid = ReadExchangeFlag(s);
  v.Decimal(QStringLiteral("ingr_wt"), [&](double d) { aLine.Ingr_WT = d; }, kMaxExchangeQuantity);
  v.Decimal(QStringLiteral("ingr_msr"), [&](double d) { aLine.Ingr_Msr = d; }, kMaxExchangeQuantity);
  if (const QString *t = v.Text(QStringLiteral("ingr_msr_type")))
    aLine.Ingr_MsrType = *t;
  if (const QString *t = v.Text(QStringLiteral("ingr_issue")))
    aLine.Ingr_Issue = *t;
  if (const QString *t = v.Text(QStringLiteral("ingr_process")))
    aLine.Ingr_Process = *t;
  if (const QString *t = v.Text(QStringLiteral("ingr_desc")))
    aLine.SetIngr_Desc(*t);
  if (const QString *t = v.Text(QStringLiteral("ingr_notes")))
    aLine.SetIngr_Notes(TextToLines(*t));
}

} // namespace

// Linear scan that returns the first match, so duplicates after it are never read by the readers
// here. The pointer points into Children and holds only while that vector is unchanged.
const TXmlElement *TXmlElement::Child(const QString &aName) const {
  for (const TXmlElement &c : Children)
    if (c.Name == aName)
      return &c;
  return nullptr;
}

// ------------------------------------------------------------------ writing

namespace {

// An element the reader would refuse (its text over kMaxExchangeTextChars)
// is not written: a file that never imports again is no exchange file.
QByteArray TooLongForAFile(const QString &aTitle, const QString &aElement, QString *aError) {
  // aError may be null. Callers test the empty array the function returns.
  if (aError)
    *aError = QStringLiteral("\"%1\" cannot be exported: its <%2> holds more than %3 characters, more than an "
                             "exchange file may carry in one element.")
                  .arg(aTitle, aElement, QString::number(kMaxExchangeTextChars));
  return {};
}

} // namespace

// The whole document is built even when an element is too long; the check comes after Finish, and
// the bytes are then replaced by an empty array. The root name follows the type, and
// ReadRecipeBody uses a "document" root name as its default type.
QByteArray RecipeToXml(const TTolvaneRecipe &aRecipe, QString *aError) {
  if (!IsExchangeRecipeType(aRecipe.RecipeType())) {
    if (aError)
      *aError = QStringLiteral("\"%1\" is neither a recipe nor a document and cannot be exported.").arg(aRecipe.Title());
    return {};
  }
  QByteArray out;
  TWriter w(out);
  w.Root(aRecipe.RecipeType() == rtDocument ? QStringLiteral("document") : QStringLiteral("recipe"));
  w.RecipeBody(aRecipe);
  // Closes the root opened by Root.
  w.End();
  w.Finish();
  if (!w.TooLong().isEmpty())
    return TooLongForAFile(aRecipe.Title(), w.TooLong(), aError);
  return out;
}

// Builds the meal root with its own fields, then one recipe element per member inside recipe_list.
// Unlike a recipe's prep time, prepare_for_date is always written. As in RecipeToXml, a too-long
// text anywhere, including a member recipe, empties the result.
QByteArray MealToXml(const TTolvaneRecipeMenu &aMeal, QString *aError) {
  QByteArray out;
  TWriter w(out);
  w.Root(QStringLiteral("meal"));
  w.Text(QStringLiteral("title"), aMeal.Title);
  w.Decimal(QStringLiteral("yield"), double(aMeal.Yield));
  w.Lines(QStringLiteral("notes"), aMeal.Notes);
  w.Text(QStringLiteral("prepare_for_date"), ExchangeDateTime(aMeal.PrepareForDate));
  w.Text(QStringLiteral("mealtype"), aMeal.MealTypeToStr());
  w.Text(QStringLiteral("serving_period"), aMeal.ServingPeriod);
  w.Start(QStringLiteral("recipe_list"));
  // ReadMealElement reads every child of recipe_list as a recipe body, whatever its name.
  for (const TTolvaneRecipe *r : aMeal.Recipes()) {
    // A member deleted since the meal was saved loads as an empty object of
    // no kind; another kitchen could only import it as an empty recipe.
    if (!IsExchangeRecipeType(r->RecipeType()))
      continue;
    w.Start(QStringLiteral("recipe"));
    w.RecipeBody(*r);
    w.End();
  }
  // The first End closes recipe_list, the second closes the meal root.
  w.End();
  w.End();
  w.Finish();
  if (!w.TooLong().isEmpty())
    return TooLongForAFile(aMeal.Title, w.TooLong(), aError);
  return out;
}

// A blank name returns false without setting aError. An empty result from RecipeToXml means
// refusal, with aError already set. The trimmed name is the one written.
bool WriteRecipeXmlFile(const TTolvaneRecipe &aRecipe, const QString &aFileName, QString &aError) {
  if (aFileName.trimmed().isEmpty())
    return false;
  const QByteArray bytes = RecipeToXml(aRecipe, &aError);
  return !bytes.isEmpty() && WriteFileSafely(aFileName.trimmed(), bytes, aError);
}

// Same contract as WriteRecipeXmlFile, for a meal.
bool WriteMealXmlFile(const TTolvaneRecipeMenu &aMeal, const QString &aFileName, QString &aError) {
  if (aFileName.trimmed().isEmpty())
    return false;
  const QByteArray bytes = MealToXml(aMeal, &aError);
  return !bytes.isEmpty() && WriteFileSafely(aFileName.trimmed(), bytes, aError);
}

// ------------------------------------------------------------------ reading

bool ParseExchangeXml(const QByteArray &aBytes, TXmlElement &aRoot, QString &aError) {
  // Reset first, so a refused file always leaves an empty tree; fail resets it again after partial
  // parsing.
  aRoot = TXmlElement();
  // Checked here as well as in ParseExchangeFile, for callers that pass bytes directly. The shift
  // by 20 turns bytes into MB: 32 MiB is reported as 32.
  if (aBytes.size() > kMaxExchangeFileBytes) {
    aError = QStringLiteral("The file is larger than %1 MB and is not read.").arg(kMaxExchangeFileBytes >> 20);
    return false;
  }
  QXmlStreamReader xml(aBytes);
  // The open elements, innermost last. A child is only ever added to the
  // innermost one, so the pointers to its ancestors stay valid.
  std::vector<TXmlElement *> open;
  bool haveRoot = false;
  int elements = 0;
  // Adds the reader's current position to the message, clears the partial tree, and returns false,
  // so each case can simply return fail(...).
  const auto fail = [&](const QString &aWhy) {
    aError = QStringLiteral("%1 (line %2, column %3)").arg(aWhy, QString::number(xml.lineNumber()),
                                                            QString::number(xml.columnNumber()));
    aRoot = TXmlElement();
    return false;
  };
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
    case QXmlStreamReader::DTD:
      // Entities are only declared here: refusing it rules out entity
      // expansion and external entities alike.
      return fail(QStringLiteral("The file contains a document type declaration, which exchange files never have."));
    case QXmlStreamReader::EntityReference:
      return fail(QStringLiteral("The file refers to an entity (&%1;), which exchange files never do.")
                      .arg(xml.name().toString()));
    case QXmlStreamReader::StartElement: {
      // Counted before the depth check, so every start element counts, including the one that is
      // then refused.
      if (++elements > kMaxElements)
        return fail(QStringLiteral("The file has more than %1 elements.").arg(kMaxElements));
      // open.size() is the number of ancestors of the new element. The root goes in at size 0, so
      // at most kMaxExchangeDepth levels are kept, and one more is refused.
      if (int(open.size()) >= kMaxExchangeDepth)
        return fail(QStringLiteral("The elements of the file are nested more than %1 deep.").arg(kMaxExchangeDepth));
      TXmlElement *e = nullptr;
      if (open.empty()) {
        // Something opens when nothing is open but the root has already closed: a second top-level
        // element.
        if (haveRoot)
          return fail(QStringLiteral("The file has more than one root element."));
        haveRoot = true;
        e = &aRoot;
      } else {
        // A new child is appended to the innermost open element, then named through back().
        open.back()->Children.emplace_back();
        e = &open.back()->Children.back();
      }
      e->Name = xml.name().toString();
      open.push_back(e);
      break;
    }
    case QXmlStreamReader::EndElement:
      // Checked at the end tag because a text may arrive in several Characters pieces, and only
      // the joined text shows a pair split across them.
      if (!open.empty()) {
        // Stored as UTF-8 a lone surrogate would become U+FFFD, so two
        // different titles could end up as one.
        if (HasUnpairedSurrogate(open.back()->Text))
          return fail(QStringLiteral("The text of element <%1> holds a broken UTF-16 surrogate and cannot be stored.")
                          .arg(open.back()->Name));
        open.pop_back();
      }
      break;
    // Text pieces accumulate on the innermost open element. In "<list>\n  <item/>\n</list>", the
    // first line break comes before any child, so it is appended to list's Text; the second
    // follows a child and is dropped.
    case QXmlStreamReader::Characters:
      if (!open.empty()) {
        TXmlElement *e = open.back();
        // The indentation between child elements is no value.
        if (!e->Children.empty() && xml.isWhitespace())
          break;
        // Checked before appending. A text of exactly kMaxExchangeTextChars is accepted and one
        // character more fails, matching the > test in TWriter::Text.
        if (e->Text.size() + xml.text().size() > kMaxExchangeTextChars)
          return fail(QStringLiteral("The text of element <%1> is longer than %2 characters.")
                          .arg(e->Name, QString::number(kMaxExchangeTextChars)));
        e->Text += xml.text();
      }
      break;
    default:
      break;
    }
  }
  // On an error atEnd turns true, so malformed or truncated input leaves the loop and is reported
  // here.
  if (xml.hasError()) {
    // The reader's own texts mostly end with a full stop already.
    QString why = xml.errorString();
    if (!why.endsWith(QLatin1Char('.')))
      why += QLatin1Char('.');
    return fail(QStringLiteral("The file is not well-formed XML: ") + why);
  }
  // Input with no start element at all, for example empty bytes or only a comment.
  if (!haveRoot)
    return fail(QStringLiteral("The file holds no XML element."));
  return true;
}

// Opens, checks the size, and reads at most the limit plus one byte. ParseExchangeXml then applies
// the same byte limit to what was read.
bool ParseExchangeFile(const QString &aFileName, TXmlElement &aRoot, QString &aError) {
  aRoot = TXmlElement();
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly)) {
    aError = QStringLiteral("\"%1\" could not be opened: %2").arg(aFileName, f.errorString());
    return false;
  }
  if (f.size() > kMaxExchangeFileBytes) {
    aError = QStringLiteral("The file is larger than %1 MB and is not read.").arg(kMaxExchangeFileBytes >> 20);
    return false;
  }
  // Read one byte past the limit: a file that grew since still gets refused.
  const QByteArray bytes = f.read(kMaxExchangeFileBytes + 1);
  if (f.error() != QFileDevice::NoError) {
    aError = QStringLiteral("\"%1\" could not be read: %2").arg(aFileName, f.errorString());
    return false;
  }
  return ParseExchangeXml(bytes, aRoot, aError);
}

// Exact, case-sensitive match on the root name; any other name gives None.
TExchangeKind ExchangeKindOf(const TXmlElement &aRoot) {
  if (aRoot.Name == QLatin1String("recipe"))
    return TExchangeKind::Recipe;
  if (aRoot.Name == QLatin1String("document"))
    return TExchangeKind::Document;
  if (aRoot.Name == QLatin1String("meal"))
    return TExchangeKind::Meal;
  return TExchangeKind::None;
}

// Looks only at the root's direct children and ignores the root's name. <recipe><title>
// </title></recipe> gives false, and <recipe><ingredient_list><x/></ingredient_list></recipe>
// gives true. The list is built once, on the first call.
bool HasExchangeContent(const TXmlElement &aRoot) {
  static const QStringList kElements{
      QStringLiteral("tolv_id"),        QStringLiteral("title"),          QStringLiteral("type"),
      QStringLiteral("desc"),           QStringLiteral("yield"),          QStringLiteral("portion_amt"),
      QStringLiteral("portion_isliquid"), QStringLiteral("portion_type"), QStringLiteral("calcium"),
      QStringLiteral("calories"),       QStringLiteral("carbs"),          QStringLiteral("cholesterol"),
      QStringLiteral("fat"),            QStringLiteral("protein"),        QStringLiteral("sodium"),
      QStringLiteral("prep_time_override"), QStringLiteral("meal_special_instr"), QStringLiteral("method"),
      QStringLiteral("notes"),          QStringLiteral("ingredient_list"), QStringLiteral("recipe_list"),
      QStringLiteral("prepare_for_date"), QStringLiteral("serving_period"), QStringLiteral("mealtype")};
  for (const TXmlElement &c : aRoot.Children)
    if (kElements.contains(c.Name) && (!c.Text.trimmed().isEmpty() || !c.Children.empty()))
      return true;
  return false;
}

// Fields absent from the file are reset first so they do not keep values from before. The prep
// time and special instructions are not in this reset, so when absent they keep what the object
// already held.
bool ReadRecipeBody(TTolvaneRecipe &r, const TXmlElement &aBody, QString &aError) {
  r.SetTolv_ID(QString());
  r.SetTitle(QString());
  r.SetDesc(QString());
  r.SetPortionType(QString());
  // Without a type the root's name decides: a document root holds a document.
  r.SetRecipeType(aBody.Name == QLatin1String("document") ? rtDocument : rtRecipe);
  r.SetYield(0);
  r.SetPortionAmt(0);
  r.SetCalcium(0);
  r.SetCalories(0);
  r.SetCarbs(0);
  r.SetCholesterol(0);
  r.SetFat(0);
  r.SetProtein(0);
  r.SetSodium(0);
  r.SetPortionIsLiquid(false);
  r.SetMethod({});
  r.SetNotes({});
  r.Ingredients().Clear();

  TValues v(aBody);
  try {
    QString s;
    if (const QString *t = v.Text(QStringLiteral("tolv_id")))
      r.SetTolv_ID(*t);
    if (const QString *t = v.Text(QStringLiteral("title")))
      r.SetTitle(*t);
    if (v.Value(QStringLiteral("type"), s))
      r.SetRecipeType(StrToInt(s));
    if (const QString *t = v.Text(QStringLiteral("desc")))
      r.SetDesc(*t);
    v.Decimal(QStringLiteral("yield"), [&](double d) { r.SetYield(d); }, kMaxExchangeQuantity);
    v.Decimal(QStringLiteral("portion_amt"), [&](double d) { r.SetPortionAmt(d); }, kMaxExchangeQuantity);
    if (v.Value(QStringLiteral("portion_isliquid"), s))
      r.SetPortionIsLiquid(ReadExchangeFlag(s));
    if (const QString *t = v.Text(QStringLiteral("portion_type")))
      r.SetPortionType(*t);
    // Nutrients have no upper bound, only the non-negative and finite checks.
    v.Decimal(QStringLiteral("calcium"), [&](double d) { r.SetCalcium(d); });
    v.Decimal(QStringLiteral("calories"), [&](double d) { r.SetCalories(d); });
    v.Decimal(QStringLiteral("carbs"), [&](double d) { r.SetCarbs(d); });
    v.Decimal(QStringLiteral("cholesterol"), [&](double d) { r.SetCholesterol(d); });
    v.Decimal(QStringLiteral("fat"), [&](double d) { r.SetFat(d); });
    v.Decimal(QStringLiteral("protein"), [&](double d) { r.SetProtein(d); });
    v.Decimal(QStringLiteral("sodium"), [&](double d) { r.SetSodium(d); });
    if (v.Value(QStringLiteral("prep_time_override"), s))
      r.SetPrepTime(ReadExchangeDateTime(s));
    if (const QString *t = v.Text(QStringLiteral("meal_special_instr")))
      r.SetSpecialInstr(*t);
    if (const QString *t = v.Text(QStringLiteral("method")))
      r.SetMethod(TextToLines(*t));
    if (const QString *t = v.Text(QStringLiteral("notes")))
      r.SetNotes(TextToLines(*t));
    if (const TXmlElement *list = aBody.Child(QStringLiteral("ingredient_list"))) {
      // Every child is a line, whatever its name.
      for (const TXmlElement &item : list->Children) {
        // The line is added before it is read, so a line that fails stays in the list. Its
        // position is the 1-based count after Add, and the error names it, for example
        // "ingredient_item 3".
        auto *line = new TIngredient;
        r.Ingredients().Add(line);
        line->SetIngr_Position(r.Ingredients().Count());
        try {
          ReadIngredient(*line, item);
        } catch (const EConvertError &e) {
          aError = ConversionMessage(e.Message(), item.Name + QStringLiteral(" ") +
                                                      QString::number(r.Ingredients().Count()),
                                     r.Title());
          return false;
        }
      }
    }
  } catch (const EConvertError &e) {
    // v.Current() names the last element TValues looked up, which is the one whose conversion
    // threw.
    aError = ConversionMessage(e.Message(), v.Current(), r.Title());
    return false;
  }
  return true;
}

// Returns false only when a meal-level field fails to convert. A failing recipe adds warnings but
// still returns true, with the recipes read so far.
bool ReadMealElement(TTolvaneRecipeMenu &aMeal, const TXmlElement &aRoot, QString &aError,
                     QStringList &aWarnings) {
  aMeal.PrepareForDate = QDateTime();
  aMeal.ServingPeriod.clear();
  aMeal.Title.clear();
  aMeal.Yield = 0;
  aMeal.StrToMealType(QString());
  aMeal.Notes.clear();
  aMeal.Recipes().Clear();

  TValues v(aRoot);
  try {
    QString s;
    if (const QString *t = v.Text(QStringLiteral("title")))
      aMeal.Title = *t;
    // Yield is read as an integer and stored before the sign check. A negative value gets the same
    // message TValues::Decimal uses.
    if (v.Value(QStringLiteral("yield"), s) && (aMeal.Yield = StrToInt(s)) < 0)
      throw EConvertError(QStringLiteral("\"%1\" is not a value a kitchen can have (0 to 1,000,000,000)").arg(s));
    if (const QString *t = v.Text(QStringLiteral("notes")))
      aMeal.Notes = TextToLines(*t);
    if (v.Value(QStringLiteral("prepare_for_date"), s))
      aMeal.PrepareForDate = ReadExchangeDateTime(s);
    if (const QString *t = v.Text(QStringLiteral("serving_period")))
      aMeal.ServingPeriod = *t;
    if (const QString *t = v.Text(QStringLiteral("mealtype")))
      aMeal.StrToMealType(*t);
  } catch (const EConvertError &e) {
    aError = ConversionMessage(e.Message(), v.Current(), aMeal.Title);
    return false;
  }
  if (const TXmlElement *list = aRoot.Child(QStringLiteral("recipe_list"))) {
    for (auto body = list->Children.cbegin(); body != list->Children.cend(); ++body) {
      // Each recipe gets the meal's category before its body is read. It is added first, so a
      // recipe that fails stays in the meal.
      auto *r = new TTolvaneRecipe;
      aMeal.Recipes().Add(r);
      r->SetCategoryID(aMeal.CategoryID);
      r->SetCategoryName(aMeal.CategoryName);
      QString error;
      if (!ReadRecipeBody(*r, *body, error)) {
        aWarnings << error;
        // The rest of the meal is not read: say which recipes it loses.
        QStringList left;
        // Lists the titles of the bodies not yet read. A body without a title shows as "". For
        // bodies A, B, C where B fails, the warnings are B's error followed by: Left out of the
        // meal "…" after that: "C".
        for (auto rest = std::next(body); rest != list->Children.cend(); ++rest) {
          const TXmlElement *t = rest->Child(QStringLiteral("title"));
          left << QLatin1Char('"') + (t ? t->Text.trimmed() : QString()) + QLatin1Char('"');
        }
        if (!left.isEmpty())
          aWarnings << QStringLiteral("Left out of the meal \"") + aMeal.Title +
                           QStringLiteral("\" after that: ") + left.join(QStringLiteral(", ")) + QLatin1Char('.');
        break;
      }
    }
  }
  return true;
}

} // namespace vlk
