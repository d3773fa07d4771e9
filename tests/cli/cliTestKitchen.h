#pragma once
// The command-line tool run as a process on a scratch kitchen: a small tree
// of categories, recipes with lines and a document, the key in the
// kitchen's configuration (as an installation has it).
#include "scratchKitchen.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace clitest {

struct TToolRun {
  int Code = -1;
  QString Out;
  QString Err;
};

// Runs `tolv aArgs` with the environment as it is now (the kitchen's data
// folder and configuration); aEnv adds or replaces variables.
TToolRun Tolv(const QStringList &aArgs, const QProcessEnvironment &aEnv = {});

class CliKitchen : public ::testing::Test {
protected:
  void SetUp() override;

  // The environment that points a run at kitchen aK.
  static QProcessEnvironment EnvOf(const tolvtest::TScratchKitchen &aK);
  // A category, a stored recipe filled with lines and texts, a document.
  qint64 Category(const QString &aTitle, qint64 aParent);
  qint64 Recipe(const QString &aTitle, qint64 aCategory, const QString &aTolvID = QStringLiteral("A-12"));
  qint64 Document(const QString &aTitle, qint64 aCategory);
  // Nodes directly under aParent, as stored now.
  int ChildCount(qint64 aParent);

  tolvtest::TScratchKitchen k;
  // Kitchen/Soups (two recipes, one document), Kitchen/Breads (one recipe).
  qint64 kitchen = 0, soups = 0, breads = 0;
  QList<qint64> soupItems;
  qint64 bread = 0;
};

} // namespace clitest
