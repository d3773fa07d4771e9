#pragma once
// The tree's "Export as PDF Cookbook...": the chosen categories' recipes and
// documents as one book with contents, through the UI service's file dialog
// and a progress window that can cancel.
#include "shell/unitDataModules.h"

#include <QList>

class QWidget;

// Asks for the file and writes the book; what went wrong is shown.
void ExportCookbook(QWidget *aParent, const TDataModules &aModules, const QList<qint64> &aCategories);

// Installs the command on the tree's menu (call before the main window is built).
void RegisterCookbookCommands(const TDataModules &aModules);
