#pragma once
// The user's guide: its contents, a search over every page and the page
// itself. The pages are compiled in (":/help").
#include <QHash>
#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;

class THelpWindow : public QWidget {
  Q_OBJECT
public:
  struct TPage {
    QString File;  // e.g. "recipes.html"
    QString Title;
  };
  // The guide's pages in the order of its contents.
  static const QList<TPage> &Pages();
  // Whether the guide is there at all.
  static bool GuideAvailable();
  // The page about a kind of tab (TAB_RECIPE_ID ...); the first page for
  // none (-1) or an unknown kind.
  static QString PageForTabKind(int aTabType);
  // The kind of tab a tab tag belongs to; -1 for none.
  static int TabKindOfTag(qint64 aTag);

  explicit THelpWindow(QWidget *aParent = nullptr);

  void ShowPage(const QString &aFile);
  QString CurrentPage() const;
  // Lists only the pages that hold every word of aText (all when empty) and
  // shows the first of them with the first word marked.
  void Search(const QString &aText);
  // Files of the pages now listed.
  QStringList ListedPages() const;

  QLineEdit *editSearch = nullptr;
  QListWidget *lstContents = nullptr;
  QTextBrowser *browser = nullptr;

private:
  QString PlainText(const QString &aFile);
  QHash<QString, QString> fText; // page file -> its words, lower case
  QString fCurrent;               // the page shown; empty for a message
};
