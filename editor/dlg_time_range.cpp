#include "editor/dlg_time_range.h"

#include "controls/image_button.h"
#include "editor/ui/message_box.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/wnd_player_pictures.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace zib {

namespace {

constexpr int64_t kTicksPerMinute = 600'000'000;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerHundredth = 100'000;

const char* const kStartTooSmall = "시작위치가 너무 작습니다.\r\n\r\n다시 입력하십시오.";
const char* const kEndTooLarge = "끝위치가 너무 큽니다.\r\n\r\n다시 입력하십시오.";
const char* const kStartAfterEnd = "시작위치가 끝위치보다 더 큽니다.\r\n\r\n다시 입력하십시오.";

}  // namespace

DlgTimeRange::DlgTimeRange(QWidget* parent) : FrmBase(parent)
{
    setObjectName("DlgTimeRange");
    setWindowTitle(QStringLiteral("상세위치 입력"));
    setModal(true);
    btnMinimize()->hide();
    btnMaximize()->hide();
    setBodySize(300, 196);

    QWidget* b = body();
    fillBackground(b, QColor(243, 243, 243));

    lblInfo1_ = makeLabel(b, "lblInfo1", QStringLiteral("콘텐츠 삽입 구간 값(시간)을 입력하십시오."), QRect(16, 12, 270, 16));
    lblInfo2_ = makeLabel(b, "lblInfo2", QStringLiteral("작업대상을 선택하고 시간을 입력 하십시오."), QRect(16, 32, 270, 16));

    static const char* const kRowTitles[] = {"시작위치", "종료위치", "설정구간"};
    static const char* const kPrefixes[] = {"edtSTm", "edtETm", "edtRTm"};
    static const int kMaxLen[] = {3, 2, 2};
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    std::array<QLineEdit*, 3>* rows[] = {&edtS_, &edtE_, &edtR_};
    for (int row = 0; row < 3; ++row) {
        const int y = 62 + row * 30;
        makeLabel(b, nullptr, QString::fromUtf8(kRowTitles[row]), QRect(20, y + 2, 64, 18));
        int x = 92;
        static const char* const kUnits[] = {"분", ".", "초"};
        for (int i = 0; i < 3; ++i) {
            auto* e = new QLineEdit(b);
            e->setObjectName(QStringLiteral("%1%2").arg(QString::fromUtf8(kPrefixes[row])).arg(i + 1));
            const int w = i == 0 ? 46 : 36;
            e->setGeometry(x, y, w, 22);
            e->setAlignment(Qt::AlignRight);
            if (row < 2) {
                e->setValidator(digits);
                e->setMaxLength(kMaxLen[i]);
                connect(e, &QLineEdit::textChanged, this, &DlgTimeRange::edtSTm1Change);
            } else {
                e->setReadOnly(true);
                e->setFocusPolicy(Qt::NoFocus);
                QPalette p = e->palette();
                p.setColor(QPalette::Base, QColor(winColorRgb(0xE1E1E1)));
                e->setPalette(p);
            }
            (*rows[row])[size_t(i)] = e;
            x += w + 3;
            makeLabel(b, nullptr, QString::fromUtf8(kUnits[i]), QRect(x, y + 2, 18, 18));
            x += 18;
        }
    }
    btnOk_ = makePushButton(b, "btnOk", QStringLiteral("확인"));
    btnOk_->move((300 - btnOk_->width()) / 2, 158);
    connect(btnOk_, &ImageButton::clicked, this, &DlgTimeRange::btnOkClick);
    fill(edtS_, {});
    fill(edtE_, {});
    fill(edtR_, {});
}

DlgTimeRange::Parts DlgTimeRange::Split(int64_t ticks)
{
    Parts p;
    p.minutes = ticks / kTicksPerMinute;
    p.seconds = (ticks % kTicksPerMinute) / kTicksPerSecond;
    p.hundredths = (ticks % kTicksPerSecond) / kTicksPerHundredth;
    return p;
}

int64_t DlgTimeRange::Join(const Parts& p)
{
    return (p.minutes * 60 + p.seconds) * kTicksPerSecond + p.hundredths * kTicksPerHundredth;
}

void DlgTimeRange::fill(const std::array<QLineEdit*, 3>& edits, const Parts& p)
{
    edits[0]->setText(QString::number(p.minutes));
    edits[1]->setText(QString::number(p.seconds));
    edits[2]->setText(QString::number(p.hundredths));
}

DlgTimeRange::Parts DlgTimeRange::readParts(const std::array<QLineEdit*, 3>& edits) const
{
    // Each field is a whole number; anything else reads as 0.
    auto value = [](const QLineEdit* e) {
        bool ok = false;
        const int v = e->text().toInt(&ok);
        return ok ? int64_t(v) : int64_t(0);
    };
    return {value(edits[0]), value(edits[1]), value(edits[2])};
}

void DlgTimeRange::SetRange(int64_t start, int64_t end, int64_t lowerBound, int64_t upperBound)
{
    loading_ = true;
    lowerBound_ = lowerBound;
    upperBound_ = upperBound;
    rangeStart_ = start - lowerBound;
    rangeEnd_ = end - lowerBound;
    loadedStart_ = rangeStart_;
    loadedEnd_ = rangeEnd_;
    refused_ = startRetyped_ = endRetyped_ = false;
    loadedStartParts_ = Split(rangeStart_);
    loadedEndParts_ = Split(rangeEnd_);
    // The minutes take three digits, or as many as the times handed in and
    // the bounds' span need, so that nothing shown is cut off (a medium of
    // 1000 minutes or more would lose its last digit).
    qsizetype minuteDigits = 3;
    const int64_t spanMinutes = Split(upperBound - lowerBound).minutes;
    for (int64_t minutes : {loadedStartParts_.minutes, loadedEndParts_.minutes, spanMinutes})
        minuteDigits = std::max(minuteDigits, QString::number(minutes).size());
    edtS_[0]->setMaxLength(int(minuteDigits));
    edtE_[0]->setMaxLength(int(minuteDigits));
    fill(edtS_, loadedStartParts_);
    fill(edtE_, loadedEndParts_);
    fill(edtR_, Split(rangeEnd_ - rangeStart_));
    loading_ = false;
}

void DlgTimeRange::ReadFields()
{
    // A time whose fields still show what was handed in keeps its exact
    // value (the fields show it cut down to hundredths), unless it was
    // refused or typed in after a refusal.
    const Parts s = readParts(edtS_), e = readParts(edtE_);
    rangeStart_ = !startRetyped_ && s == loadedStartParts_ ? loadedStart_ : Join(s);
    rangeEnd_ = !endRetyped_ && e == loadedEndParts_ ? loadedEnd_ : Join(e);
}

void DlgTimeRange::edtSTm1Change()
{
    if (loading_)
        return;
    if (refused_) {
        // What is typed after a refusal is what the user means, even where
        // it shows what the fields showed.
        const auto* field = sender();
        if (std::find(edtS_.begin(), edtS_.end(), field) != edtS_.end())
            startRetyped_ = true;
        if (std::find(edtE_.begin(), edtE_.end(), field) != edtE_.end())
            endRetyped_ = true;
    }
    ReadFields();
    fill(edtR_, Split(rangeEnd_ - rangeStart_));
}

void DlgTimeRange::btnOkClick()
{
    ReadFields();
    rangeStart_ += lowerBound_;
    rangeEnd_ += lowerBound_;
    if (rangeStart_ < lowerBound_) {
        startRetyped_ = true;  // from now on as shown: it may be its exact value that is too small
        showInfo(this, QString::fromUtf8(kStartTooSmall));
    } else if (rangeEnd_ > upperBound_) {
        endRetyped_ = true;
        showInfo(this, QString::fromUtf8(kEndTooLarge));
    } else if (rangeEnd_ > rangeStart_) {
        done(1);
        return;
    } else {
        showInfo(this, QString::fromUtf8(kStartAfterEnd));
    }
    // Still open: the fields go on being relative.  The time refused and a
    // field typed in from now on say what they show; the others keep their
    // exact times.
    rangeStart_ -= lowerBound_;
    rangeEnd_ -= lowerBound_;
    refused_ = true;
}

}  // namespace zib
