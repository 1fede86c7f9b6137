/*
 * Keeps the source files in one two-column QStandardItemModel, shown by a QListView in icon mode
 * and a QTreeView in report mode, stacked so that only one is visible. The tree view is handed the
 * list view's selection model, so both share one selection, and selectedRow reads it from there.
 * Changes of that selection reach a private handler, which compares them with the cached selected_
 * and emits the deselection before the selection. An event filter on both viewports records the
 * selection at each press. This lets the clicked handler tell a click on the item already selected
 * from a click that selects it.
 */
#include "editor/video_file_list.h"

#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>

namespace zib {

namespace {
// Column 0 keeps the QImage itself under this role next to its decoration icon, so thumbnail()
// gives back the image that was set rather than rebuilding it from the icon.
constexpr int kImageRole = Qt::UserRole + 1;
}

VideoFileList::VideoFileList(QWidget* parent) : QStackedWidget(parent), model_(new QStandardItemModel(0, 2, this))
{
    setObjectName("lvVideoFile");
    model_->setHorizontalHeaderLabels({QStringLiteral("파일이름"), QStringLiteral("형식")});

    iconView_ = new QListView(this);
    iconView_->setObjectName("lvVideoFileIcons");
    iconView_->setModel(model_);
    iconView_->setViewMode(QListView::IconMode);
    iconView_->setIconSize(QSize(55, 55));
    iconView_->setGridSize(QSize(86, 100));
    iconView_->setMovement(QListView::Static);
    iconView_->setResizeMode(QListView::Adjust);
    iconView_->setWordWrap(true);
    iconView_->setTextElideMode(Qt::ElideMiddle);
    iconView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click or a key selects the whole item, as in the report view.
    iconView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    iconView_->setFrameShape(QFrame::NoFrame);
    iconView_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    reportView_ = new QTreeView(this);
    reportView_->setObjectName("lvVideoFileReport");
    reportView_->setModel(model_);
    // From here on a selection made in either view is the selection of the other one too.
    reportView_->setSelectionModel(iconView_->selectionModel());
    reportView_->setRootIsDecorated(false);
    reportView_->setItemsExpandable(false);
    reportView_->setUniformRowHeights(true);
    reportView_->setSelectionMode(QAbstractItemView::SingleSelection);
    reportView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    reportView_->setFrameShape(QFrame::NoFrame);
    reportView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reportView_->setIconSize(QSize(16, 16));
    reportView_->header()->resizeSection(0, 150);
    reportView_->header()->setStretchLastSection(true);

    addWidget(iconView_);
    addWidget(reportView_);
    setCurrentWidget(iconView_);
    // The keyboard focus given to the list goes to the view shown.
    setFocusProxy(iconView_);

    // Only the icon view's selection model is connected; because the report view uses that same
    // model, its changes arrive here as well.
    connect(iconView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VideoFileList::selectionChanged);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(iconView_),
                                    static_cast<QAbstractItemView*>(reportView_)}) {
        view->viewport()->installEventFilter(this);
        // The signal needs the row to be selected both when the press began (recorded by
        // eventFilter) and now. With row 2 selected, clicking row 2 emits selectedItemClicked(2);
        // clicking row 4 emits only selectItem(2, false) and selectItem(4, true).
        connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            if (index.isValid() && index.row() == selectedAtPress_ && index.row() == selectedRow())
                emit selectedItemClicked(index.row());
        });
    }
}

int VideoFileList::count() const { return model_->rowCount(); }

void VideoFileList::appendItem(const QString& caption, const QString& type, const QImage& thumbnail)
{
    auto* name = new QStandardItem(caption);
    name->setToolTip(caption);
    auto* kind = new QStandardItem(type);
    model_->appendRow({name, kind});
    // The new item is the last row; setThumbnail stores both the image and its icon there.
    setThumbnail(model_->rowCount() - 1, thumbnail);
}

void VideoFileList::removeItem(int row)
{
    if (row < 0 || row >= count())
        return;
    // Left alone, the views pass the selection on to the next item, which
    // would then play; a removed item leaves nothing selected.
    QItemSelectionModel* sel = iconView_->selectionModel();
    // The selection is cleared before removeRow, so the deselection is reported while the row
    // still exists under its old number.
    if (sel->currentIndex().row() == row || selectedRow() == row)
        sel->clear();
    model_->removeRow(row);
}

void VideoFileList::clearItems()
{
    // The explicit call brings selected_ back to -1 and emits the deselection of the old row. The
    // handler returns early when the cached row already matches, so calling it costs nothing.
    model_->removeRows(0, model_->rowCount());
    selectionChanged();
}

QString VideoFileList::caption(int row) const
{
    // QStandardItemModel::item gives null for a row out of range, which turns into an empty string
    // here and in the two getters below.
    const QStandardItem* it = model_->item(row, 0);
    return it ? it->text() : QString();
}

QString VideoFileList::type(int row) const
{
    const QStandardItem* it = model_->item(row, 1);
    return it ? it->text() : QString();
}

QImage VideoFileList::thumbnail(int row) const
{
    const QStandardItem* it = model_->item(row, 0);
    return it ? it->data(kImageRole).value<QImage>() : QImage();
}

void VideoFileList::setThumbnail(int row, const QImage& thumbnail)
{
    QStandardItem* it = model_->item(row, 0);
    if (!it)
        return;
    // A row with no item is ignored. Otherwise the raw image goes under kImageRole for
    // thumbnail(), and a pixmap icon is set for both views to draw.
    it->setData(thumbnail, kImageRole);
    it->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
}

int VideoFileList::selectedRow() const
{
    // Any selected cell counts: the icon view shows only the first column.
    const QModelIndexList cells = iconView_->selectionModel()->selectedIndexes();
    // With SelectRows both cells of a row are selected; either cell gives the same row.
    return cells.isEmpty() ? -1 : cells.first().row();
}

void VideoFileList::selectRow(int row)
{
    QItemSelectionModel* sel = iconView_->selectionModel();
    if (row < 0 || row >= count()) {
        // An out-of-range row, -1 included, only clears the selection; the current index stays
        // where it was.
        sel->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // Selecting whole rows matches what a click selects. The change goes through selectionChanged,
    // so the selectItem signals follow from this call too.
    sel->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The current index moves without touching the selection, so keyboard moves start from this
    // row.
    sel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void VideoFileList::setIconView()
{
    // The focus proxy follows the view that is shown, here and in setReportView.
    setFocusProxy(iconView_);
    setCurrentWidget(iconView_);
    // The icons are laid out again once the icon view is the current page.
    relayout();
}

void VideoFileList::setReportView()
{
    setFocusProxy(reportView_);
    setCurrentWidget(reportView_);
}

bool VideoFileList::isIconView() const { return currentWidget() == iconView_; }

void VideoFileList::relayout() { iconView_->doItemsLayout(); }

bool VideoFileList::eventFilter(QObject* watched, QEvent* event)
{
    // Before the view handles the press, which may select another item.
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == iconView_->viewport() || watched == reportView_->viewport()))
        selectedAtPress_ = selectedRow();
    // The press is only noted, never swallowed; the view still receives it.
    return QStackedWidget::eventFilter(watched, event);
}

void VideoFileList::selectionChanged()
{
    const int now = selectedRow();
    // A change that leaves the same row selected, or a second call for one change, emits nothing.
    if (now == selected_)
        return;
    const int before = selected_;
    selected_ = now;
    // Moving from row 1 to row 3 emits selectItem(1, false) and then selectItem(3, true). Clearing
    // from row 3 emits only selectItem(3, false).
    if (before >= 0)
        emit selectItem(before, false);
    if (now >= 0)
        emit selectItem(now, true);
}

}  // namespace zib
