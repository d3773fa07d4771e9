#pragma once
// Skin resources turned into the program's look (palette, style sheet,
// LayoutControlColor) and the forms' share of it.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>
#include <optional>

class QWidget;

struct TSkinLook {
  QPalette Palette;
  QColor LayoutControlColor;
  QString StyleSheet;
};

// The look of a skin resource; empty with aError set when a section, role
// or colour is not understood.
std::optional<TSkinLook> SkinLookFromData(const QByteArray &aData, QString *aError = nullptr);
// Applies a skin resource to the whole application under aName
// (vlk::TSkinController); false, changing nothing, when it cannot be read.
bool ApplySkinData(const QString &aName, const QByteArray &aData, QString *aError = nullptr);
// A form's AdaptSkinChange: the widgets take the active skin's
// "LayoutControlColor" as their background; without a skin they follow the
// application's palette again.
void TakeLayoutControlColor(const QList<QWidget *> &aWidgets);
