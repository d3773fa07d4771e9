#pragma once
// The XML exchange files: one recipe, document or meal per file. Writers
// produce the bytes; the reader parses into a small element tree under
// limits (no document type declarations, so no entity expansion or external
// entities; a file and each text of bounded size) and fills the objects by
// element name.
#include "model/classRecipe.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace vlk {

// Limits of the reader.
inline constexpr qint64 kMaxExchangeFileBytes = 32LL * 1024 * 1024;
inline constexpr qsizetype kMaxExchangeTextChars = 1024 * 1024;
inline constexpr int kMaxExchangeDepth = 32;

// One parsed element: its name, its own text and its child elements.
struct TXmlElement {
  QString Name;
  QString Text;
  std::vector<TXmlElement> Children;

  // The first child of that name; nullptr when none.
  const TXmlElement *Child(const QString &aName) const;
};

// --- writing
// The file of a recipe (type 1, root "recipe") or document (type 2, root
// "document"); empty with aError set for any other type.
QByteArray RecipeToXml(const TTolvaneRecipe &aRecipe, QString *aError = nullptr);
// Empty with aError when a text is longer than the reader takes (see
// kMaxExchangeTextChars): such a file could not be imported again.
QByteArray MealToXml(const TTolvaneRecipeMenu &aMeal, QString *aError = nullptr);
// Writes the file in full or not at all (see WriteFileSafely). A name empty
// after trimming writes nothing and reports nothing.
bool WriteRecipeXmlFile(const TTolvaneRecipe &aRecipe, const QString &aFileName, QString &aError);
bool WriteMealXmlFile(const TTolvaneRecipeMenu &aMeal, const QString &aFileName, QString &aError);

// --- reading
enum class TExchangeKind { None, Recipe, Document, Meal };

// Parses a whole file's bytes. False with a message (line and column for a
// malformed file) when refused.
bool ParseExchangeXml(const QByteArray &aBytes, TXmlElement &aRoot, QString &aError);
// Reads and parses a file; refuses files over the size limit.
bool ParseExchangeFile(const QString &aFileName, TXmlElement &aRoot, QString &aError);
// By the root's name.
TExchangeKind ExchangeKindOf(const TXmlElement &aRoot);
// Whether aRoot holds anything of the format: an element of it with a value
// (a title, a yield, a list ...). An empty root or another program's file
// under the same root name holds none.
bool HasExchangeContent(const TXmlElement &aRoot);

// Resets the recipe and reads a recipe body. A value that does not convert
// stops the reading with its message; the fields read before stay set.
bool ReadRecipeBody(TTolvaneRecipe &aRecipe, const TXmlElement &aBody, QString &aError);
// Resets the meal and reads it. A recipe body that fails stops the reading
// of further recipes, with its message in aWarnings; the meal is still read
// with the recipes read so far (the failing one included).
bool ReadMealElement(TTolvaneRecipeMenu &aMeal, const TXmlElement &aRoot, QString &aError,
                     QStringList &aWarnings);

} // namespace vlk
