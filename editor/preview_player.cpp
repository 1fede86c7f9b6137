#include "editor/preview_player.h"

#include "editor/pictures.h"

#include <QFileInfo>
#include <QPainter>
#include <QWidget>

namespace zib {

namespace {

// Stands in the player's place until the preview player is built in: shows
// which file would play.
class PlayerPlaceholder : public QWidget, public PreviewPlayer {
public:
    explicit PlayerPlaceholder(QWidget* parent) : QWidget(parent) { setObjectName("WndPlayer"); }

    QWidget* widget() override { return this; }
    void OpenAndPlay(const QString& path, int64_t start, int64_t end) override
    {
        file_ = path;
        start_ = start;
        end_ = end;
        update();
    }
    void Close() override
    {
        file_.clear();
        update();
    }
    void Pause() override {}
    bool GrabFrame(Bitmap32&) override { return false; }
    QString FileName() const override { return file_; }
    int64_t RangeStart() const override { return start_; }
    int64_t RangeEnd() const override { return end_; }
    void SetCutHandler(std::function<void()> handler) override { onCut_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1E, 0x20, 0x26));
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(width() / 2.0 - 24, height() / 2.0 - 40, 48, 48);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3A, 0x3E, 0x48));
        p.drawEllipse(icon);
        p.setBrush(palette::kAccent);
        QPolygonF tri;
        tri << icon.center() + QPointF(-7, -11) << icon.center() + QPointF(12, 0) << icon.center() + QPointF(-7, 11);
        p.drawPolygon(tri);
        p.setPen(QColor(0xC9, 0xCD, 0xD6));
        p.setFont(koreanFont(12));
        p.drawText(QRect(0, int(icon.bottom()) + 10, width(), 20), Qt::AlignCenter,
                   file_.isEmpty() ? QStringLiteral("미리보기") : QFileInfo(file_).fileName());
    }

private:
    QString file_;
    int64_t start_ = -1, end_ = -1;
    std::function<void()> onCut_;
};

}  // namespace

std::unique_ptr<PreviewPlayer> MakeDefaultPlayer(QWidget* parent)
{
    return std::make_unique<PlayerPlaceholder>(parent);
}

}  // namespace zib
