/*
 * Base behaviour of tab content, plus the registry of tab kinds: a static map keyed by kind
 * number, so RegisteredTabKinds lists them in ascending order.
 */
#include "shell/tabContent.h"

#include "model/unitVLKMessages.h"

#include <map>

TTabContent::~TTabContent() = default;

QList<int> TTabContent::DefaultCommandMessages() {
  using namespace vlk;
  return {UM_DISABLE_EXPORT_HTML, UM_DISABLE_EXPORT_TEXT, UM_DISABLE_ADJUST,
          UM_DISABLE_EDIT,        UM_DISABLE_PRINT,       UM_DISABLE_PREVIEW};
}

void TTabContent::SetTag(qint64 aTag) {
  if (aTag == fTag)
    return;
  fTag = aTag;
  TagChanged();
}

namespace {
std::map<int, TTabKind> &Kinds() {
  // The map is a function-local static, so registering during start-up does not depend on the
  // order in which static objects are built.
  static std::map<int, TTabKind> kinds;
  return kinds;
}
} // namespace

void RegisterTabKind(int aKind, TTabKind aInfo) {
  if (!aInfo.Make) {
    Kinds().erase(aKind);
    return;
  }
  // -1 means the kind counts with its own counter: kind 3 registered with -1 is stored with
  // CounterKind 3.
  if (aInfo.CounterKind < 0)
    aInfo.CounterKind = aKind;
  Kinds()[aKind] = std::move(aInfo);
}

const TTabKind *FindTabKind(int aKind) {
  const auto it = Kinds().find(aKind);
  return it == Kinds().end() ? nullptr : &it->second;
}

QList<int> RegisteredTabKinds() {
  QList<int> r;
  for (const auto &k : Kinds())
    r << k.first;
  return r;
}
