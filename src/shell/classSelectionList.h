#pragma once
#include <QList>
#include <QStringList>
#include <QtGlobal>

enum TPossibleAction { paCopy, paCut, paDelete };

// The nodes marked by Copy or Cut. Marks are record ids, not tree nodes, so a
// tree rebuilt between marking and pasting never hands out discarded nodes.
class TSelList {
public:
  QList<qint64> List; // in selection order
  QStringList Strings;
  TPossibleAction Action = paCopy;

  void Clear() {
    List.clear();
    Strings.clear();
    Action = paCopy;
  }
  bool IsEmpty() const { return List.isEmpty(); }
};
