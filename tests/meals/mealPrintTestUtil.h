#pragma once
// Meals for the printing tests.
#include "model/classRecipe.h"

#include <QRegularExpression>
#include <QString>

namespace mealtest {

// A member recipe as the meal editor holds it.
inline vlk::TTolvaneRecipe *Member(qint64 aID, const QString &aTitle, double aYield = 100,
                                   const QString &aTolvID = {}) {
  auto *r = new vlk::TTolvaneRecipe;
  r->SetRecipeID(aID);
  r->SetTitle(aTitle);
  r->SetTolv_ID(aTolvID);
  r->SetYield(aYield);
  return r;
}

// Adds aCount members with ids aFirstID... titled "Recipe <id>".
inline void AddMembers(vlk::TTolvaneRecipeMenu &aMeal, int aCount, qint64 aFirstID = 1001) {
  for (int i = 0; i < aCount; ++i)
    aMeal.Recipes().Add(Member(aFirstID + i, QStringLiteral("Recipe %1").arg(aFirstID + i)));
}

// Where a tag is opened but not closed (or closed but not open), for the
// non-void elements of the generated pages; empty when all balance.
inline QString UnbalancedTags(const QString &aHtml) {
  static const QRegularExpression tag(QStringLiteral(R"(<(/?)([A-Za-z][A-Za-z0-9]*)\b[^>]*?(/?)>)"));
  static const QStringList voids{QStringLiteral("br"), QStringLiteral("meta"), QStringLiteral("base"),
                                 QStringLiteral("link"), QStringLiteral("img"), QStringLiteral("hr")};
  QStringList open;
  for (auto it = tag.globalMatch(aHtml); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString name = m.captured(2).toLower();
    if (voids.contains(name) || !m.captured(3).isEmpty())
      continue;
    if (m.captured(1).isEmpty()) {
      open << name;
    } else if (open.isEmpty() || open.last() != name) {
      return QStringLiteral("</%1> at %2 closes %3").arg(name).arg(m.capturedStart()).arg(open.isEmpty() ? QStringLiteral("nothing") : open.last());
    } else {
      open.removeLast();
    }
  }
  return open.isEmpty() ? QString() : QStringLiteral("left open: ") + open.join(QLatin1Char(' '));
}

} // namespace mealtest
