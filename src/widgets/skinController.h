#pragma once
#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

namespace vlk {

// The palette a skin's [Palette] entries describe (a role, optionally
// "Group.Role", and a colour, in file order): the shades the skin does not
// name follow its Window and Button. Empty with aError set on an unknown
// role or group or a value that is no colour.
std::optional<QPalette> SkinPalette(const QVector<QPair<QString, QString>> &aEntries, QString *aError = nullptr);

// The program's look: one skin (a style sheet and a palette) applied to the
// whole application at once. Windows that paint their own surfaces take
// LayoutControlColor() when skinChanged() arrives (their AdaptSkinChange).
class TSkinController : public QObject {
  Q_OBJECT
public:
  static TSkinController &Instance();

  bool Active() const { return !fName.isEmpty(); }
  const QString &Name() const { return fName; }
  // The skin's "LayoutControlColor"; invalid when no skin is active.
  const QColor &LayoutControlColor() const { return fLayoutControlColor; }

  // Applies the look to the application (every open window) and tells
  // listeners. An empty aName goes back to the platform look.
  void Apply(const QString &aName, const QString &aStyleSheet, const QPalette &aPalette,
             const QColor &aLayoutControlColor);
  void Clear() { Apply({}, {}, {}, {}); }

signals:
  void skinChanged();

private:
  TSkinController() = default;
  QString fName;
  QColor fLayoutControlColor;
};

} // namespace vlk
