// The search tab's model: hits under listed parents, sorted by kind then
// name ignoring case; parents that are missing or loop put rows at the top;
// the ranked list flat with its paths. Checked by the model tester.
#include "qstringPrint.h"
#include "search/searchResultModel.h"

#include <QAbstractItemModelTester>
#include <functional>
#include <gtest/gtest.h>

using namespace vlk;

namespace {

// Appends the rows in the order given, so tests control the stored order that breaks ties.
TSearchRows Rows(std::initializer_list<TSearchRow> aRows) {
  TSearchRows rows;
  for (const TSearchRow &r : aRows)
    rows.Append(r);
  return rows;
}

// Walks column 0 depth first and indents two spaces per level. The std::function lets the lambda
// call itself.
QStringList Outline(const QAbstractItemModel &aModel) {
  QStringList lines;
  std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &aParent, int aDepth) {
    for (int i = 0; i < aModel.rowCount(aParent); ++i) {
      const QModelIndex item = aModel.index(i, 0, aParent);
      lines << QString(aDepth * 2, QLatin1Char(' ')) + item.data().toString();
      walk(item, aDepth + 1);
    }
  };
  walk({}, 0);
  return lines;
}

TEST(SearchResultModel, HitsUnderListedParentsLoopsAndStraysAtTheTop) {
  TSearchResultModel model;
  // In Fatal mode the tester aborts on the first inconsistency it sees while the model changes.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Row fields are id, parent, a code shown before the name as "code - name", the name, and kind.
  // Kind 0 sorts before 1, and 1 before 2. Rows whose parent is missing or sits in a loop (20/21,
  // and 22 under 20) go to the top level.
  model.SetTree(Rows({
      {10, 0, {}, QStringLiteral("Soups"), 0},
      {11, 10, QStringLiteral("B-2"), QStringLiteral("bean soup"), 1},
      {12, 10, {}, QStringLiteral("Apple soup"), 1},
      {13, 10, {}, QStringLiteral("apple soup"), 1},
      {14, 10, {}, QStringLiteral("Zest"), 0},
      {15, 14, {}, QStringLiteral("Zest tart"), 2},
      {16, 14, {}, QStringLiteral("Zest cake"), 1},
      {20, 21, {}, QStringLiteral("Loop A"), 0},
      {21, 20, {}, QStringLiteral("Loop B"), 0},
      {22, 20, {}, QStringLiteral("Looped tart"), 1},
      {30, 999, {}, QStringLiteral("stray"), 1},
      {31, 999, {}, QChar(0xC9) + QStringLiteral("clair"), 1},
      {32, 999, {}, QChar(0xE9) + QStringLiteral("clair"), 1},
  }));
  EXPECT_EQ(Outline(model), (QStringList{
                                "Loop A",
                                "Loop B",
                                "Soups",
                                "  Zest",
                                "    Zest cake",
                                "    Zest tart",
                                "  Apple soup",
                                "  apple soup",
                                "  B-2 - bean soup",
                                "Looped tart",
                                "stray",
                                "\u00c9clair", // é and É alike, then as stored
                                "\u00e9clair",
                            }));
  // Row 2 at the top is Soups, its row 0 is Zest, and Zest's row 0 is Zest cake (kind 1, ahead of
  // Zest tart's kind 2).
  const QModelIndex cake = model.index(0, 0, model.index(0, 0, model.index(2, 0)));
  EXPECT_EQ(cake.data(TSearchResultModel::IdRole).toLongLong(), 16);
  EXPECT_EQ(cake.data(TSearchResultModel::KindRole).toInt(), 1);
  EXPECT_EQ(cake.parent().parent(), model.index(2, 0));
  // Result items can be selected but never edited.
  EXPECT_FALSE(model.flags(cake) & Qt::ItemIsEditable);

  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
}

TEST(SearchResultModel, RankedRowsStayInOrderBesideTheirPath) {
  TSearchResultModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The flat list keeps the given order, Zucchini before Apple. Column 1 comes from the callback,
  // which gives an empty string for id 4.
  model.SetFlat(Rows({{5, 1, {}, QStringLiteral("Zucchini bread"), 1}, {4, 1, {}, QStringLiteral("Apple pie"), 1}}),
                [](qint64 aId) { return aId == 5 ? QStringLiteral("Book > Breads") : QString(); });
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.columnCount(), 2);
  EXPECT_EQ(model.index(0, 0).data().toString(), "Zucchini bread");
  EXPECT_EQ(model.index(0, 1).data().toString(), "Book > Breads");
  EXPECT_EQ(model.index(1, 1).data().toString(), "");
  // Flat rows have no children.
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

} // namespace
