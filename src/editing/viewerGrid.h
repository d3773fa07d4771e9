#pragma once
// One grid of the data viewer: the record navigator (with its keys and the
// "Record n of m" panel), a filter row over the columns, the table and the
// reason a row was refused. An optional second view (the staff cards) can
// take the table's place over the same rows.
#include "editing/viewerTableModel.h"

#include <QTableView>
#include <QWidget>
#include <functional>

class QAction;
class QDataWidgetMapper;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolBar;

class TViewerTableView : public QTableView {
  Q_OBJECT
public:
  using QTableView::QTableView;
  // The cell editor open now, if any, hands its text to the model / is
  // dropped; either way it closes.
  void CommitOpenEditor();
  void DiscardOpenEditor();

private:
  QWidget *OpenEditor() const;
};

// Filter texts typed above the columns; each narrows the rows at once.
class TFilterRow : public QWidget {
  Q_OBJECT
public:
  TFilterRow(QTableView *aView, TViewerFilterProxy *aProxy, QWidget *aParent = nullptr);
  QLineEdit *Editor(int aColumn) const { return fEditors.value(aColumn); }
  QSize sizeHint() const override;
  void Relayout();

protected:
  void resizeEvent(QResizeEvent *aEvent) override;

private:
  QTableView *fView;
  QList<QLineEdit *> fEditors;
};

// The rows shown one at a time as a card of labelled fields.
class TRecordCardView : public QWidget {
  Q_OBJECT
public:
  TRecordCardView(QAbstractItemModel *aModel, QWidget *aParent = nullptr);
  void SetCurrentRow(int aRow);
  QLineEdit *Field(int aColumn) const { return fFields.value(aColumn); }
  // Hands a field being typed in to the model.
  void Submit();
  // Told when the user starts typing in a field (the record goes into edit).
  std::function<void()> OnEdited;

private:
  QDataWidgetMapper *fMapper;
  QList<QLineEdit *> fFields;
};

class TViewerGrid : public QWidget {
  Q_OBJECT
public:
  explicit TViewerGrid(TViewerTableModel *aModel, QWidget *aParent = nullptr);

  TViewerTableModel *Model() const { return fModel; }
  TViewerFilterProxy *Proxy() const { return fProxy; }
  TViewerTableView *View() const { return fView; }
  TFilterRow *FilterRow() const { return fFilterRow; }
  QLabel *ErrorLabel() const { return fError; }
  QLabel *InfoLabel() const { return fInfo; }
  TRecordCardView *CardView() const { return fCard; }

  // The model row of the current row; -1 when none.
  int CurrentRow() const;
  void SetCurrentRow(int aModelRow);

  // Stores the row in edit (an open cell editor first); a refusal keeps the
  // row in edit and shows the reason. True when nothing is left in edit.
  bool PostRow();
  void CancelRow();
  // Adds the card view over the same rows (shown instead of the table).
  void AddCardView();
  void ShowCardView(bool aShow);
  // Keyboard focus to the rows (table or card), where the navigator's keys work.
  void FocusRows();

  // Asks about and deletes the model row; set by the window.
  std::function<void(int aModelRow)> DeleteHandler;

  QAction *actionFirst, *actionPrior, *actionNext, *actionLast, *actionInsert, *actionDelete, *actionEdit,
      *actionPost, *actionCancel, *actionRefresh, *actionFilter;

signals:
  void currentRowChanged(int aModelRow);

private:
  QAction *AddNavAction(const char *aName, const QString &aText, const QList<QKeySequence> &aKeys);
  void MoveTo(int aProxyRow);
  void CurrentChanged(const QModelIndex &aCurrent, const QModelIndex &aPrevious);
  void UpdateState();
  void ShowError();

  TViewerTableModel *fModel;
  TViewerFilterProxy *fProxy;
  TViewerTableView *fView;
  TFilterRow *fFilterRow;
  QToolBar *fNavigator;
  QLabel *fInfo;
  QLabel *fError;
  QStackedWidget *fStack;
  TRecordCardView *fCard = nullptr;
  bool fReturning = false;
};
