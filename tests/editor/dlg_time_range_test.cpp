// The time range dialog: splitting and joining times, the length field, the
// three refusals and their texts, the bounds.
#include "editor/dlg_time_range.h"

#include "editor/ui/message_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QValidator>

#include <gtest/gtest.h>

namespace zib {
namespace {

struct TimeRangeRig {
    QLineEdit* edit(const char* name) const { return dlg.findChild<QLineEdit*>(name); }
    QString group(const char* prefix) const
    {
        return edit((std::string(prefix) + "1").c_str())->text() + "." +
               edit((std::string(prefix) + "2").c_str())->text() + "." +
               edit((std::string(prefix) + "3").c_str())->text();
    }
    void set(const char* prefix, int m, int s, int h)
    {
        edit((std::string(prefix) + "1").c_str())->setText(QString::number(m));
        edit((std::string(prefix) + "2").c_str())->setText(QString::number(s));
        edit((std::string(prefix) + "3").c_str())->setText(QString::number(h));
    }
    DlgTimeRange dlg;
};

TEST(DlgTimeRange, SplitAndJoin)
{
    struct Case {
        int64_t ticks;
        DlgTimeRange::Parts parts;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},
        {1'235'000'000, {2, 3, 50}},
        {99'999, {0, 0, 0}},
        {100'000, {0, 0, 1}},
        {599'999'999, {0, 59, 99}},
        {600'000'000, {1, 0, 0}},
        {-1'235'000'000, {-2, -3, -50}},
        {int64_t(999) * 600'000'000 + 590'000'000, {999, 59, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DlgTimeRange::Split(c.ticks), c.parts) << c.ticks;
        if (c.ticks % 100'000 == 0) {
            EXPECT_EQ(DlgTimeRange::Join(c.parts), c.ticks) << c.ticks;
        }
    }
}

TEST(DlgTimeRange, ShowsTheRangeAndGivesItBackUnchanged)
{
    TimeRangeRig r;
    EXPECT_EQ(r.dlg.windowTitle(), QString::fromUtf8("상세위치 입력"));
    EXPECT_EQ(r.dlg.lblInfo1()->text(), QString::fromUtf8("콘텐츠 삽입 구간 값(시간)을 입력하십시오."));
    EXPECT_EQ(r.dlg.lblInfo2()->text(), QString::fromUtf8("작업대상을 선택하고 시간을 입력 하십시오."));
    r.dlg.SetRange(0, 1'235'000'000, 0, 2'000'000'000);
    EXPECT_EQ(r.group("edtSTm"), "0.0.0");
    EXPECT_EQ(r.group("edtETm"), "2.3.50");
    EXPECT_EQ(r.group("edtRTm"), "2.3.50");
    ScopedMessageCatcher catcher;
    r.dlg.btnOkClick();
    EXPECT_TRUE(catcher.requests().isEmpty());
    EXPECT_EQ(r.dlg.result(), 1);
    EXPECT_EQ(r.dlg.rangeStart(), 0);
    EXPECT_EQ(r.dlg.rangeEnd(), 1'235'000'000);
}

TEST(DlgTimeRange, OkWithoutChangesNeverMovesARange)
{
    // Times between hundredths (and far into a long clip) come back exactly.
    TimeRangeRig r;
    const int64_t lower = int64_t(2'147'483'647) + 12'345;  // past 214.7 s
    r.dlg.SetRange(lower + 1'234'567, lower + 98'765'432, lower, lower + 200'000'000);
    EXPECT_EQ(r.group("edtSTm"), "0.0.12");
    EXPECT_EQ(r.group("edtETm"), "0.9.87");
    ScopedMessageCatcher catcher;
    r.dlg.btnOkClick();
    ASSERT_EQ(r.dlg.result(), 1);
    EXPECT_EQ(r.dlg.rangeStart(), lower + 1'234'567);
    EXPECT_EQ(r.dlg.rangeEnd(), lower + 98'765'432);
}

TEST(DlgTimeRange, MinutesOfALongMediumAreShownAndTypedWhole)
{
    // A medium of 1200 minutes, the range ending at minute 1000: OK as shown
    // gives the range back, and a four-digit end typed in is taken whole.
    constexpr int64_t kMinute = 600'000'000;
    TimeRangeRig r;
    r.dlg.SetRange(5 * kMinute, 1000 * kMinute + 30'000'000, 0, 1200 * kMinute);
    r.dlg.show();
    EXPECT_EQ(r.group("edtSTm"), "5.0.0");
    EXPECT_EQ(r.group("edtETm"), "1000.3.0");
    ScopedMessageCatcher catcher;
    QWidget* ok = r.dlg.findChild<QWidget*>("btnOk");
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    EXPECT_TRUE(catcher.requests().isEmpty());
    ASSERT_EQ(r.dlg.result(), 1);
    EXPECT_EQ(r.dlg.rangeStart(), 5 * kMinute);
    EXPECT_EQ(r.dlg.rangeEnd(), 1000 * kMinute + 30'000'000);

    TimeRangeRig typed;
    typed.dlg.SetRange(0, 10 * kMinute, 0, 1200 * kMinute);
    typed.dlg.show();
    QLineEdit* minutes = typed.edit("edtETm1");
    minutes->selectAll();
    QTest::keyClick(minutes, Qt::Key_Delete);
    QTest::keyClicks(minutes, "1100");
    EXPECT_EQ(minutes->text(), "1100");
    EXPECT_EQ(typed.group("edtRTm"), "1100.0.0");
    QWidget* typedOk = typed.dlg.findChild<QWidget*>("btnOk");
    QTest::mouseClick(typedOk, Qt::LeftButton, {}, typedOk->rect().center());
    ASSERT_EQ(typed.dlg.result(), 1);
    EXPECT_EQ(typed.dlg.rangeEnd(), 1100 * kMinute);
}

TEST(DlgTimeRange, EditingUpdatesTheLengthAtOnce)
{
    TimeRangeRig r;
    r.dlg.SetRange(0, 100'000'000, 0, 6'000'000'000);
    r.set("edtETm", 1, 2, 3);
    EXPECT_EQ(r.group("edtRTm"), "1.2.3");
    r.set("edtSTm", 2, 0, 0);
    EXPECT_EQ(r.group("edtRTm"), "0.-57.-97");  // a negative length shows negative numbers
    // An emptied field reads as 0.
    r.edit("edtSTm1")->setText("");
    EXPECT_EQ(r.group("edtRTm"), "1.2.3");
    // The length fields cannot be typed in; the others take digits only, 3, 2
    // and 2 of them.
    EXPECT_TRUE(r.edit("edtRTm1")->isReadOnly());
    EXPECT_FALSE(r.edit("edtSTm1")->isReadOnly());
    EXPECT_EQ(r.edit("edtSTm1")->maxLength(), 3);
    EXPECT_EQ(r.edit("edtETm2")->maxLength(), 2);
    EXPECT_EQ(r.edit("edtETm3")->maxLength(), 2);
    int pos = 0;
    QString text = "1a";
    EXPECT_NE(r.edit("edtSTm2")->validator()->validate(text, pos), QValidator::Acceptable);
}

TEST(DlgTimeRange, RefusalsAndBounds)
{
    const QString tooSmall = QString::fromUtf8("시작위치가 너무 작습니다.\r\n\r\n다시 입력하십시오.");
    const QString tooLarge = QString::fromUtf8("끝위치가 너무 큽니다.\r\n\r\n다시 입력하십시오.");
    const QString notAfter = QString::fromUtf8("시작위치가 끝위치보다 더 큽니다.\r\n\r\n다시 입력하십시오.");
    struct Case {
        int64_t start, end, lower, upper;     // SetRange
        int sm, ss, sh, em, es, eh;           // typed (-1: left as shown)
        QString message;                      // empty: accepted
        int64_t wantStart, wantEnd;
    };
    const Case cases[] = {
        // An end equal to the start.
        {0, 10'000'000, 0, 100'000'000, 0, 5, 0, 0, 5, 0, notAfter, 0, 0},
        // An end before the start.
        {0, 10'000'000, 0, 100'000'000, 0, 6, 0, 0, 5, 0, notAfter, 0, 0},
        // Beyond the upper bound.
        {0, 10'000'000, 0, 100'000'000, -1, -1, -1, 0, 10, 1, tooLarge, 0, 0},
        // Exactly the upper bound is accepted.
        {0, 10'000'000, 0, 100'000'000, -1, -1, -1, 0, 10, 0, {}, 0, 100'000'000},
        // The fields are relative to the lower bound.
        {50'000'000, 60'000'000, 50'000'000, 200'000'000, 0, 0, 0, -1, -1, -1, {}, 50'000'000, 60'000'000},
        // A start handed in before the lower bound and left as it was.
        {49'999'999, 60'000'000, 50'000'000, 200'000'000, -1, -1, -1, -1, -1, -1, tooSmall, 0, 0},
    };
    for (const Case& c : cases) {
        TimeRangeRig r;
        r.dlg.SetRange(c.start, c.end, c.lower, c.upper);
        if (c.sm >= 0)
            r.set("edtSTm", c.sm, c.ss, c.sh);
        if (c.em >= 0)
            r.set("edtETm", c.em, c.es, c.eh);
        ScopedMessageCatcher catcher;
        r.dlg.btnOkClick();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(catcher.requests().isEmpty());
            EXPECT_EQ(r.dlg.result(), 1);
            EXPECT_EQ(r.dlg.rangeStart(), c.wantStart);
            EXPECT_EQ(r.dlg.rangeEnd(), c.wantEnd);
        } else {
            ASSERT_EQ(catcher.requests().size(), 1);
            EXPECT_EQ(catcher.requests()[0].text, c.message);
            EXPECT_EQ(catcher.requests()[0].kind, MessageKind::Information);
            EXPECT_NE(r.dlg.result(), 1);  // still open
            // A second try after mending the fields goes through.
            r.set("edtSTm", 0, 0, 0);
            r.set("edtETm", 0, 1, 0);
            r.dlg.btnOkClick();
            EXPECT_EQ(r.dlg.result(), 1);
            EXPECT_EQ(r.dlg.rangeStart(), c.lower);
            EXPECT_EQ(r.dlg.rangeEnd(), c.lower + 10'000'000);
        }
    }
}

}  // namespace
}  // namespace zib
