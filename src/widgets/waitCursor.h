#pragma once
#include <QGuiApplication>

namespace vlk {

// The hourglass for the lifetime of the object: restored on every way out,
// early returns and exceptions included.
class TWaitCursor {
public:
  explicit TWaitCursor(Qt::CursorShape aShape = Qt::WaitCursor) { QGuiApplication::setOverrideCursor(aShape); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor &) = delete;
  TWaitCursor &operator=(const TWaitCursor &) = delete;
};

} // namespace vlk
