// The editor window's file list (lvVideoFile): one item per source file with
// its thumbnail, its name and its type, shown either as thumbnails (icon
// view) or as a list with the columns "파일이름" and "형식" (report view).
// Both views show the same items and the same selection.
#pragma once

#include <QImage>
#include <QStackedWidget>
#include <QString>

class QListView;
class QStandardItemModel;
class QTreeView;

namespace zib {

class VideoFileList : public QStackedWidget {
    Q_OBJECT
public:
    explicit VideoFileList(QWidget* parent = nullptr);

    int count() const;
    // Appends an item: caption, type column and thumbnail.
    void appendItem(const QString& caption, const QString& type, const QImage& thumbnail);
    void removeItem(int row);
    void clearItems();
    QString caption(int row) const;
    QString type(int row) const;
    QImage thumbnail(int row) const;
    void setThumbnail(int row, const QImage& thumbnail);

    // The selected item, -1 for none.
    int selectedRow() const;
    void selectRow(int row);  // -1 clears the selection

    void setIconView();
    void setReportView();
    bool isIconView() const;
    // Lays the icons out anew.
    void relayout();

    QListView* iconView() const { return iconView_; }
    QTreeView* reportView() const { return reportView_; }

signals:
    // An item was selected (true) or deselected (false); a change from one
    // item to another sends the deselection first.
    void selectItem(int row, bool selected);
    // The user clicked the item that was selected already, in either view
    // (a click that selects an item sends selectItem only).
    void selectedItemClicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();

    QStandardItemModel* model_;
    QListView* iconView_;
    QTreeView* reportView_;
    int selected_ = -1;
    int selectedAtPress_ = -1;  // the item selected when the last click began
};

}  // namespace zib
