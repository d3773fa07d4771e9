/*
 * Builds one grid of the data viewer: a table over a filter proxy of a TViewerTableModel, a
 * navigator toolbar whose actions carry the keys, a row of filter fields kept over the columns, an
 * optional card view over the same proxy rows, and a label for refusals. TViewerGrid maps proxy
 * rows to model rows and asks the model to Insert, Edit, Post, Cancel or Reload. Before any post,
 * insert or switch of view, the open cell editor and the card's fields hand their text to the
 * model, so nothing typed is lost. A refused post leaves the row in edit and shows the model's
 * LastError. UpdateState recomputes the enabled actions and the record counter after each model
 * state change and each proxy row change.
 */
#include "editing/viewerGrid.h"

#include "widgets/waitCursor.h"

#include <QAction>
#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

// --------------------------------------------------------------------------

// Cell editors are the view's only children on its viewport.
QWidget *TViewerTableView::OpenEditor() const {
  // Outside EditingState no editor can be open, so the viewport's children are not searched.
  if (state() != QAbstractItemView::EditingState)
    return nullptr;
  // Only direct children are searched, and hidden ones are passed over; the first visible child is
  // taken as the open editor.
  for (QWidget *w : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (w->isVisible())
      return w;
  return nullptr;
}

void TViewerTableView::CommitOpenEditor() {
  if (QWidget *w = OpenEditor()) {
    // commitData must come first: closing with NoHint does not write, so without it the typed text
    // would be dropped when the editor closes.
    commitData(w);
    closeEditor(w, QAbstractItemDelegate::NoHint);
  }
}

void TViewerTableView::DiscardOpenEditor() {
  // RevertModelCache closes the editor without writing its text to the model.
  if (QWidget *w = OpenEditor())
    closeEditor(w, QAbstractItemDelegate::RevertModelCache);
}

// --------------------------------------------------------------------------

TFilterRow::TFilterRow(QTableView *aView, TViewerFilterProxy *aProxy, QWidget *aParent)
    : QWidget(aParent), fView(aView) {
  setObjectName(QStringLiteral("FilterRow"));
  // There is one field per source column, so fEditors[c] belongs to column c; Editor() and
  // Relayout rely on this.
  const int n = aProxy->sourceModel()->columnCount();
  for (int c = 0; c < n; ++c) {
    auto *e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("Filter%1").arg(c));
    e->setClearButtonEnabled(true);
    e->setPlaceholderText(tr("Filter"));
    e->setToolTip(tr("Show only the rows whose %1 holds this text").arg(
        aProxy->sourceModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed()));
    // Every keystroke goes straight to the proxy's filter for column c, so the rows narrow while
    // typing.
    connect(e, &QLineEdit::textChanged, aProxy, [aProxy, c](const QString &aText) { aProxy->SetFilter(c, aText); });
    fEditors << e;
  }
  QHeaderView *h = aView->horizontalHeader();
  // Any change in section sizes, section order, header geometry or horizontal scroll moves the
  // fields along with their columns.
  connect(h, &QHeaderView::sectionResized, this, &TFilterRow::Relayout);
  connect(h, &QHeaderView::sectionMoved, this, &TFilterRow::Relayout);
  connect(h, &QHeaderView::geometriesChanged, this, &TFilterRow::Relayout);
  connect(aView->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFilterRow::Relayout);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TFilterRow::sizeHint() const {
  // Only the height matters: the Expanding policy stretches the width of 100.
  const int h = fEditors.isEmpty() ? 0 : fEditors.first()->sizeHint().height();
  return {100, h};
}

void TFilterRow::resizeEvent(QResizeEvent *aEvent) {
  QWidget::resizeEvent(aEvent);
  Relayout();
}

// Each field stands over its column, following widths and scrolling.
void TFilterRow::Relayout() {
  const QHeaderView *h = fView->horizontalHeader();
  // Section positions count from the viewport's left edge, so the frame and a visible row header
  // are added. Example: frame 1 and header 30 give left 31, and a section at viewport position -50
  // lands at x = -19.
  const int left = fView->frameWidth() + (fView->verticalHeader()->isVisible() ? fView->verticalHeader()->width() : 0);
  for (int c = 0; c < fEditors.size(); ++c) {
    QLineEdit *e = fEditors[c];
    if (h->isSectionHidden(c)) {
      e->hide();
      continue;
    }
    const int x = left + h->sectionViewportPosition(c);
    e->setGeometry(x, 0, h->sectionSize(c), height());
    // A field is shown only if part of it lies between left and the row's right edge. Example:
    // left 31, size 110, x = -119 gives a right end of -9, so the field is hidden.
    e->setVisible(x + h->sectionSize(c) > left && x < width());
  }
}

// --------------------------------------------------------------------------

TRecordCardView::TRecordCardView(QAbstractItemModel *aModel, QWidget *aParent)
    : QWidget(aParent), fMapper(new QDataWidgetMapper(this)) {
  setObjectName(QStringLiteral("CardView"));
  auto *card = new QFrame(this);
  card->setObjectName(QStringLiteral("Card"));
  card->setFrameShape(QFrame::StyledPanel);
  auto *form = new QFormLayout(card);
  fMapper->setModel(aModel);
  // With AutoSubmit, a field is written to the model when it loses focus; Submit() forces the
  // write before a post.
  fMapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
  for (int c = 0; c < aModel->columnCount(); ++c) {
    auto *e = new QLineEdit(card);
    e->setObjectName(QStringLiteral("Field%1").arg(c));
    const QString caption = aModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
    auto *label = new QLabel(caption + QLatin1Char(':'), card);
    label->setBuddy(e);
    form->addRow(label, e);
    // The mapper's model is the proxy, so rows and columns here are proxy positions, following the
    // filter and sort order.
    fMapper->addMapping(e, c);
    // textEdited fires only for user typing, not when the mapper fills the field, so OnEdited
    // means a real edit.
    connect(e, &QLineEdit::textEdited, this, [this] {
      if (OnEdited)
        OnEdited();
    });
    fFields << e;
  }
  if (!fFields.isEmpty())
    setFocusProxy(fFields.first());
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(card);
  lay->addStretch(1);
}

void TRecordCardView::SetCurrentRow(int aRow) {
  // With a negative row the fields are disabled, so nothing can be typed without a record.
  fMapper->setCurrentIndex(aRow);
  for (QLineEdit *e : fFields)
    e->setEnabled(aRow >= 0);
}

void TRecordCardView::Submit() { fMapper->submit(); }

// --------------------------------------------------------------------------

TViewerGrid::TViewerGrid(TViewerTableModel *aModel, QWidget *aParent)
    : QWidget(aParent), fModel(aModel), fProxy(new TViewerFilterProxy(aModel, this)) {
  fNavigator = new QToolBar(this);
  fNavigator->setObjectName(QStringLiteral("Navigator"));
  fNavigator->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  actionFirst = AddNavAction("actionFirst", tr("First"), {QKeySequence(Qt::CTRL | Qt::Key_Home)});
  actionPrior = AddNavAction("actionPrior", tr("Prior"), {QKeySequence(Qt::CTRL | Qt::Key_Up)});
  actionNext = AddNavAction("actionNext", tr("Next"), {QKeySequence(Qt::CTRL | Qt::Key_Down)});
  actionLast = AddNavAction("actionLast", tr("Last"), {QKeySequence(Qt::CTRL | Qt::Key_End)});
  fNavigator->addSeparator();
  actionInsert = AddNavAction("actionInsert", tr("Insert"), {QKeySequence(Qt::Key_Insert), QKeySequence::New});
  actionDelete = AddNavAction("actionDelete", tr("Delete"), {QKeySequence(Qt::CTRL | Qt::Key_Delete)});
  actionEdit = AddNavAction("actionEdit", tr("Edit"), {QKeySequence(Qt::Key_F2)});
  actionPost = AddNavAction("actionPost", tr("Post"),
                            {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
                             QKeySequence::Save});
  actionCancel = AddNavAction("actionCancel", tr("Cancel"), {QKeySequence(Qt::Key_Escape)});
  fNavigator->addSeparator();
  actionRefresh = AddNavAction("actionRefresh", tr("Refresh"), {QKeySequence(Qt::Key_F5)});
  actionFilter = AddNavAction("actionFilter", tr("Filter"), {QKeySequence::Find});
  // actionEdit has no entry here and keeps no icon.
  const struct {
    QAction *a;
    QStyle::StandardPixmap p;
  } icons[] = {{actionFirst, QStyle::SP_MediaSkipBackward}, {actionPrior, QStyle::SP_ArrowUp},
               {actionNext, QStyle::SP_ArrowDown},          {actionLast, QStyle::SP_MediaSkipForward},
               {actionInsert, QStyle::SP_FileDialogNewFolder}, {actionDelete, QStyle::SP_TrashIcon},
               {actionPost, QStyle::SP_DialogApplyButton},   {actionCancel, QStyle::SP_DialogCancelButton},
               {actionRefresh, QStyle::SP_BrowserReload}, {actionFilter, QStyle::SP_FileDialogContentsView}};
  for (const auto &i : icons)
    i.a->setIcon(style()->standardIcon(i.p));
  fInfo = new QLabel(this);
  fInfo->setObjectName(QStringLiteral("InfoPanel"));
  fNavigator->addSeparator();
  fNavigator->addWidget(fInfo);

  fView = new TViewerTableView(this);
  fView->setObjectName(QStringLiteral("Grid"));
  fView->setModel(fProxy);
  fView->setSortingEnabled(true);
  fView->sortByColumn(-1, Qt::AscendingOrder); // stored order until a header is clicked
  fView->setSelectionBehavior(QAbstractItemView::SelectRows);
  fView->setSelectionMode(QAbstractItemView::SingleSelection);
  fView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  fView->setAlternatingRowColors(true);
  fView->setWordWrap(false);
  // Fixed row heights and widths: nothing measures the 45,000 rows.
  fView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The row height is the font height plus 8; the row header is wide enough for two "M" characters
  // plus 6.
  fView->verticalHeader()->setDefaultSectionSize(fView->fontMetrics().height() + 8);
  fView->verticalHeader()->setFixedWidth(fView->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 6);
  fView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  fView->horizontalHeader()->setDefaultSectionSize(110);
  fView->horizontalHeader()->setHighlightSections(false);
  // Check columns stay at 70 pixels and cannot be resized.
  for (int c = 0; c < aModel->columnCount(); ++c)
    if (aModel->IsCheckColumn(c)) {
      fView->horizontalHeader()->resizeSection(c, 70);
      fView->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    }

  fFilterRow = new TFilterRow(fView, fProxy, this);
  fError = new QLabel(this);
  fError->setObjectName(QStringLiteral("ErrorPanel"));
  fError->setWordWrap(true);
  fError->setStyleSheet(QStringLiteral("color: #b00020;"));
  fError->hide();

  // The table is the stack's first page; AddCardView adds the card as a second page.
  fStack = new QStackedWidget(this);
  fStack->addWidget(fView);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(2);
  lay->addWidget(fNavigator);
  lay->addWidget(fFilterRow);
  lay->addWidget(fStack, 1);
  lay->addWidget(fError);

  connect(actionFirst, &QAction::triggered, this, [this] { MoveTo(0); });
  // With no rows this is MoveTo(-1), which does nothing.
  connect(actionLast, &QAction::triggered, this, [this] { MoveTo(fProxy->rowCount() - 1); });
  // With no current cell, row() is -1: Prior asks for -2 and is ignored, while Next asks for 0 and
  // goes to the first row.
  connect(actionPrior, &QAction::triggered, this, [this] { MoveTo(fView->currentIndex().row() - 1); });
  connect(actionNext, &QAction::triggered, this, [this] { MoveTo(fView->currentIndex().row() + 1); });
  connect(actionInsert, &QAction::triggered, this, [this] {
    // Pending text is handed over first. Insert returns the new model row, or a negative value
    // when refused.
    fView->CommitOpenEditor();
    if (fCard)
      fCard->Submit();
    const int row = fModel->Insert();
    if (row < 0) {
      ShowError();
      return;
    }
    SetCurrentRow(row);
    // A cell editor is opened only in the table; in the card view the fields are already editable.
    if (fStack->currentWidget() == fView) {
      fView->setFocus();
      fView->edit(fView->currentIndex());
    }
  });
  connect(actionDelete, &QAction::triggered, this, [this] {
    // The handler receives the model row, not the proxy row, and nothing happens while no handler
    // is set.
    const int row = CurrentRow();
    if (row >= 0 && DeleteHandler)
      DeleteHandler(row);
  });
  connect(actionEdit, &QAction::triggered, this, [this] {
    const int row = CurrentRow();
    if (row < 0)
      return;
    if (!fModel->Edit(row)) {
      ShowError();
      return;
    }
    if (fStack->currentWidget() == fView)
      fView->edit(fView->currentIndex());
  });
  // To the filter field over the current column.
  connect(actionFilter, &QAction::triggered, this, [this] {
    // With no current cell the first column's field is used. Nothing happens while the filter row
    // is hidden, as in the card view.
    if (QLineEdit *e = fFilterRow->Editor(qMax(0, fView->currentIndex().column())); e && fFilterRow->isVisible()) {
      e->setFocus();
      e->selectAll();
    }
  });
  connect(actionPost, &QAction::triggered, this, &TViewerGrid::PostRow);
  connect(actionCancel, &QAction::triggered, this, &TViewerGrid::CancelRow);
  connect(actionRefresh, &QAction::triggered, this, [this] {
    // A refused post stops the refresh, so a reload never drops the row in edit.
    if (!PostRow())
      return;
    const qint64 id = fModel->RowID(CurrentRow());
    vlk::TWaitCursor wait;
    if (!fModel->Reload()) {
      ShowError();
      return;
    }
    // The current record is found again by its ID, with a linear scan of the model rows. A
    // non-positive ID skips the search, and a row hidden by the filter is not selected.
    for (int r = 0; id > 0 && r < fModel->rowCount(); ++r)
      if (fModel->RowID(r) == id) {
        SetCurrentRow(r);
        break;
      }
  });
  // Sorting and filtering reach UpdateState through the proxy's reset, layout and row signals.
  connect(fView->selectionModel(), &QItemSelectionModel::currentChanged, this, &TViewerGrid::CurrentChanged);
  connect(fModel, &TViewerTableModel::stateChanged, this, &TViewerGrid::UpdateState);
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(fProxy, signal, this, &TViewerGrid::UpdateState);
  connect(fProxy, &QAbstractItemModel::modelReset, this, &TViewerGrid::UpdateState);
  connect(fProxy, &QAbstractItemModel::layoutChanged, this, &TViewerGrid::UpdateState);
  UpdateState();
}

QAction *TViewerGrid::AddNavAction(const char *aName, const QString &aText, const QList<QKeySequence> &aKeys) {
  auto *a = new QAction(aText, this);
  a->setObjectName(QString::fromLatin1(aName));
  a->setShortcuts(aKeys);
  // The keys act only while focus is inside this grid, so several grids in one window can share
  // the same keys.
  a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The tooltip shows the first key, so aKeys must hold at least one; every call here passes one
  // or more.
  a->setToolTip(aText + QStringLiteral(" (") + aKeys.first().toString(QKeySequence::NativeText) + QLatin1Char(')'));
  addAction(a);
  fNavigator->addAction(a);
  return a;
}

int TViewerGrid::CurrentRow() const {
  const QModelIndex ix = fView->currentIndex();
  return ix.isValid() ? fProxy->mapToSource(ix).row() : -1;
}

void TViewerGrid::SetCurrentRow(int aModelRow) {
  // The current column is kept. If the model row is filtered out the index is invalid, and the
  // current cell stays where it is.
  const QModelIndex ix = fProxy->mapFromSource(fModel->index(aModelRow, qMax(0, fView->currentIndex().column())));
  if (!ix.isValid())
    return;
  fView->setCurrentIndex(ix);
  fView->scrollTo(ix);
}

void TViewerGrid::MoveTo(int aProxyRow) {
  // The row is a proxy row, so the range is the visible row count.
  if (aProxyRow < 0 || aProxyRow >= fProxy->rowCount())
    return;
  const QModelIndex ix = fProxy->index(aProxyRow, qMax(0, fView->currentIndex().column()));
  fView->setCurrentIndex(ix);
  fView->scrollTo(ix);
}

// Leaving the row in edit stores it, as in any database grid; when it is
// refused, the grid goes back to it with the reason shown.
void TViewerGrid::CurrentChanged(const QModelIndex &aCurrent, const QModelIndex &) {
  // The card is given the proxy row, since aCurrent is a proxy index.
  if (fCard)
    fCard->SetCurrentRow(aCurrent.row());
  const int row = aCurrent.isValid() ? fProxy->mapToSource(aCurrent).row() : -1;
  // Leaving the row in edit posts it. Going back to that row raises currentChanged again, and
  // fReturning keeps that call from posting a second time.
  if (!fReturning && fModel->Editing() && row != fModel->EditRow()) {
    if (!fModel->Post()) {
      ShowError();
      fReturning = true;
      SetCurrentRow(fModel->EditRow());
      fReturning = false;
      return;
    }
  }
  // Listeners get the model row, or -1 when there is no current row.
  UpdateState();
  emit currentRowChanged(row);
}

bool TViewerGrid::PostRow() {
  // The open editor and the card fields are written to the model first, so Post stores what is on
  // screen.
  fView->CommitOpenEditor();
  if (fCard)
    fCard->Submit();
  if (fModel->Post())
    return true;
  ShowError();
  return false;
}

void TViewerGrid::CancelRow() {
  fView->DiscardOpenEditor();
  fModel->Cancel();
  if (fCard)
    fCard->SetCurrentRow(fView->currentIndex().row());
}

void TViewerGrid::AddCardView() {
  if (fCard)
    return;
  // The card sits on the proxy, so it steps through the same filtered and sorted rows as the
  // table.
  fCard = new TRecordCardView(fProxy, fStack);
  fCard->OnEdited = [this] {
    const int row = CurrentRow();
    // The first key typed in a field puts the current row into edit, unless it already is; a
    // refusal shows the reason.
    if (row >= 0 && fModel->EditRow() != row && !fModel->Edit(row))
      ShowError();
  };
  fStack->addWidget(fCard);
  fCard->SetCurrentRow(fView->currentIndex().row());
}

void TViewerGrid::ShowCardView(bool aShow) {
  if (!fCard)
    return;
  // Pending text is written before the switch. The filter row belongs to the table, so it is
  // hidden while the card shows.
  fView->CommitOpenEditor();
  fCard->Submit();
  fStack->setCurrentWidget(aShow ? static_cast<QWidget *>(fCard) : fView);
  fFilterRow->setVisible(!aShow);
  FocusRows();
}

void TViewerGrid::FocusRows() {
  if (fCard && fStack->currentWidget() == fCard)
    fCard->setFocus();
  else
    fView->setFocus();
}

void TViewerGrid::ShowError() {
  const QString why = fModel->LastError();
  // An empty LastError hides the panel; any other reason is shown as "Not stored: reason".
  fError->setText(why.isEmpty() ? QString() : tr("Not stored: %1").arg(why));
  fError->setVisible(!why.isEmpty());
}

void TViewerGrid::UpdateState() {
  const bool editing = fModel->Editing();
  const int row = fView->currentIndex().row();
  const int count = fProxy->rowCount();
  // The row here is a proxy row. Example: count 5 and row 4 enable First and Prior but not Next or
  // Last. With no current row (-1), only Last is enabled among the four, since -1 < 4.
  actionFirst->setEnabled(row > 0);
  actionPrior->setEnabled(row > 0);
  actionNext->setEnabled(row >= 0 && row < count - 1);
  actionLast->setEnabled(count > 0 && row < count - 1);
  actionDelete->setEnabled(row >= 0);
  actionEdit->setEnabled(row >= 0 && !editing);
  actionPost->setEnabled(editing);
  actionCancel->setEnabled(editing);
  const QLocale l;
  // Records are counted from 1 in the user's locale; "-" stands in when there is no current row.
  fInfo->setText(count == 0 ? tr("No records")
                            : tr("Record %1 of %2").arg(row >= 0 ? l.toString(row + 1) : QStringLiteral("-"),
                                                        l.toString(count)));
  // The error panel stays up until the model reports no error.
  if (fModel->LastError().isEmpty())
    fError->hide();
}
