// The time-frame windows offscreen, driven with QTest events: the diagram's
// painting, the time-frame dialog edited with the mouse and the keyboard, and the
// date and time dialog's 24:00.
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "console/controls/qt/page_tab_ctrl.h"
#include "console/controls/qt/time_entry_edit.h"
#include "console/editors/timeframes/qt/date_time_dialog.h"
#include "console/editors/timeframes/qt/time_diagram_widget.h"
#include "console/editors/timeframes/qt/time_frame_dialog.h"
#include "core/codec/timeframe.h"
#include "console/text/qt/qt_translate.h"
#include "tests/console/program/help_recorder.h"
#include "timeframes_support.h"

namespace timeframes {
namespace {

// Shows the diagram widget, the time-frame dialog and the date and time dialog offscreen and
// drives them with synthetic mouse and key events. Each widget sits on a logic object that the
// test owns, so a test acts on the window and then checks the logic object, or the reverse.
// Segment rectangles are in diagram coordinates and pass through toWindow before they are used as
// event positions or pixels. One application object is made on first use and shared by the tests,
// and it must exist before any widget is built.
QApplication& App() {
    // QApplication keeps references to argc and argv for as long as it lives, so these are static
    // and not locals that end with the call.
    static int argc = 1;
    static char arg0[] = "console_timeframes_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void SaveImage(const QImage& image, const char* name) {
    // Writes nothing unless the environment variable names a folder, so an ordinary run leaves no
    // images behind.
    if (const char* dir = std::getenv("VP_TIMEFRAMES_TEST_OUTPUT")) image.save(QString(dir) + "/" + name);
}

// The result is in diagram coordinates; callers convert it with toWindow before sending an event.
QPoint Mid(const CTimeSegment* s, CTimeTrack* t) {
    return QPoint((s->rect.left + s->rect.right) / 2, t->Rect().top + (t->Rect().Height()) / 2);
}

class TimeFrameWindows : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        tftest::UseKeyTexts();
    }
};

TEST_F(TimeFrameWindows, DiagramPaintsSegmentsInLegendColours) {
    tftest::Fixture f;
    // The fixture attached its recording host. It is taken off before the widget is built over the
    // same control.
    f.ctrl.AttachHost(nullptr);
    TimeDiagramWidget w(&f.ctrl);
    // The minutes add up to 1440, and the row uses four different modes so that neighbouring
    // segments have different legend colours.
    f.BuildDay({{TimeMode::kNight, 480},
                {TimeMode::kDay, 240},
                {TimeMode::kLunch, 60},
                {TimeMode::kDay, 240},
                {TimeMode::kHoliday, 420}},
               "Monday");
    f.BuildDay({{TimeMode::kNight, 1440}}, "Tuesday");
    // BuildDay clears the rows before it adds its own, so Tuesday's single segment is showing at
    // this point. Selecting the first tab brings back Monday's five.
    f.ctrl.SelectTab(0);
    f.ctrl.SetBoundsRect(0, 0, 900, 160);
    w.resize(900, 200);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.tabBar()->count(), 2);
    EXPECT_EQ(w.tabBar()->tabText(0), "Monday");
    // A click on a day type's tab shows that day type; the strip only draws,
    // every tab raised and the unselected ones shaded, without a gradient.
    EXPECT_FALSE(w.tabCtrl()->ManagesPages());
    const auto& colours = w.tabCtrl()->Colours();
    EXPECT_EQ(colours.flags, 0x11u);
    {
        const QImage strip = w.tabBar()->grab().toImage();
        const QRect unselected = w.tabBar()->tabRect(1);
        const radurad::controls::Rgb shaded = colours.Fill(false);
        // The tab may reach below the grabbed image, so the lower sample is limited to the strip's
        // height. Finding the same colour here and near the top is what shows there is no
        // gradient.
        const int low = std::min(unselected.bottom(), strip.height() - 1) - 2;
        EXPECT_EQ(strip.pixelColor(unselected.left() + 2, low), QColor(shaded.r, shaded.g, shaded.b));
        EXPECT_EQ(strip.pixelColor(unselected.left() + 2, unselected.top() + 4), QColor(shaded.r, shaded.g, shaded.b));
    }
    QTest::mouseClick(w.tabBar(), Qt::LeftButton, {}, w.tabBar()->tabRect(1).center());
    EXPECT_EQ(f.ctrl.TabSelection(), 1);
    QTest::mouseClick(w.tabBar(), Qt::LeftButton, {}, w.tabBar()->tabRect(0).center());
    EXPECT_EQ(f.ctrl.TabSelection(), 0);
    const QImage image = w.viewport()->grab().toImage();
    SaveImage(image, "time_diagram.png");
    const CTimeTrack* t = f.ctrl.GetTrack(0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetSegmentCount(), 5);
    for (const CTimeSegment& s : t->Segments()) {
        // Sample below the label, inside the segment's fill.
        const QPoint p(s.rect.left + 3, s.rect.bottom - 4);
        // The expected colour comes from the segment itself, which BuildDay styled from the
        // legend, and the mode id is printed if a segment differs.
        EXPECT_EQ(image.pixelColor(w.toWindow(p)), FromColourRef(s.fillColour)) << s.modeId;
    }
    // The ruler starts after the half "00:00" of a single row and spans 24 hours.
    EXPECT_GT(f.ctrl.RulerRect().left, 4);
    EXPECT_EQ(t->GetSegment(0)->rect.left, f.ctrl.RulerRect().left);
}

TEST_F(TimeFrameWindows, TimeFrameDialogEditsWithMouseAndKeyboard) {
    // This table follows every edit made below. At the end it is encoded and compared with the
    // dialog's result, so a row changed by mistake fails the test as surely as a missing edit.
    std::vector<std::vector<std::pair<int32_t, int>>> rows(7, {{100, 540}, {101, 480}, {100, 420}});
    auto codecBytes = [](const std::vector<std::vector<std::pair<int32_t, int>>>& r) {
        CTimeSchedule s;
        for (size_t d = 0; d < r.size(); ++d) {
            CTimeTrack* t = s.AddTrack(CSTR::CString(vpcodec::DayName(int(d))));
            int start = 0;
            for (const auto& [mode, minutes] : r[d]) {
                CTimeSegment* seg = t->AddSegment(minutes);
                seg->duration = minutes;
                seg->SetStartMinute(start);
                seg->modeId = mode;
                seg->SetBoundary(true);
                start += minutes;
            }
        }
        s.AddDayType(0, CSTR::CString("IDNewMessageTimeFrameDlg06"));
        CMemoryStream out(true);
        s.Save(out.GetStream());
        return out.GetContent();
    };
    const std::vector<uint8_t> input = codecBytes(rows);
    CMemoryStream stream(true);
    stream.Write(input.data(), uint32_t(input.size()));

    tftest::RecordingBoxes boxes;
    CTimeFrameDlg logic;
    logic.SetMessageBoxes(&boxes);
    logic.SetOptionB(0);
    logic.SetOptionC(1);
    logic.m_pStream = stream.GetStream();
    TimeFrameDialog dialog(&logic);
    // The diagram has its own message boxes besides those of the dialog logic. Both go to the same
    // recorder, so the empty list at the end covers the two.
    dialog.diagram()->setMessageBoxes(&boxes);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    TimeDiagramWidget* diagram = dialog.diagram();
    // The test reads segment rectangles directly from here on, so they must be up to date before
    // the first press.
    diagram->updateLayout();
    CTimeDiagramCtrl& ctrl = logic.Diagram();
    ASSERT_EQ(ctrl.Tracks().size(), 7u);
    // No segment is selected yet, so there is no end time to edit.
    EXPECT_FALSE(dialog.endTime()->isEnabled());

    // Row 1 (Tuesday): drag the morning boundary one hour later.
    CTimeTrack* tue = ctrl.GetTrack(1);
    // The right edge of the first segment is the boundary itself. A press there starts a drag,
    // while one in the middle of a segment selects it.
    const int x0 = tue->GetSegment(0)->rect.right;
    const QPoint press = diagram->toWindow(QPoint(x0, tue->Rect().top + 10));
    QTest::mousePress(diagram->viewport(), Qt::LeftButton, {}, press);
    ASSERT_TRUE(ctrl.IsDragging());
    const TimeRect ruler = ctrl.RulerRect();
    // Adding 720, half of 1440, rounds to the nearest pixel. A ruler 720 wide gives (432000 + 720)
    // / 1440 = 300, which is 10:00.
    const int target = ruler.left + (ruler.Width() * 600 + 720) / 1440;  // about 10:00
    QTest::mouseMove(diagram->viewport(), diagram->toWindow(QPoint(target, tue->Rect().top + 10)));
    QTest::mouseRelease(diagram->viewport(), Qt::LeftButton, {},
                        diagram->toWindow(QPoint(target, tue->Rect().top + 10)));
    EXPECT_FALSE(ctrl.IsDragging());
    // A pixel may stand for more than one minute, so the drop can miss 10:00 slightly. The start
    // actually reached is read back and used for the expected row.
    const int newStart = tue->GetSegment(1)->GetStartMinute();
    EXPECT_NEAR(newStart, 600, 2);
    // The day still ends at 1020, so it gives up what the night gains: with a start of 600 it
    // lasts 420 minutes.
    rows[1] = {{100, newStart}, {101, 1020 - newStart}, {100, 420}};

    // Row 2 (Wednesday): select the day and type 17 into the end field's hour.
    CTimeTrack* wed = ctrl.GetTrack(2);
    QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {}, diagram->toWindow(Mid(wed->GetSegment(1), wed)));
    ASSERT_TRUE(dialog.endTime()->isEnabled());
    EXPECT_EQ(dialog.endTime()->editor()->text(), "17:00");
    // A click near the left edge puts the caret in the hour part, so the digits replace the hour
    // and leave the minutes alone.
    QTest::mouseClick(dialog.endTime()->editor(), Qt::LeftButton, {}, QPoint(3, 5));
    // 16:00 is minute 960, which makes the day 960 - 540 = 420 minutes and the night after it 1440
    // - 960 = 480. The change takes effect as the digits are typed, without leaving the field.
    QTest::keyClicks(dialog.endTime(), "16");
    EXPECT_EQ(wed->GetSegment(1)->duration, 420);
    rows[2] = {{100, 540}, {101, 420}, {100, 480}};

    // Row 3 (Thursday): insert a lunch from the menu, then delete it with the key.
    CTimeTrack* thu = ctrl.GetTrack(3);
    QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {}, diagram->toWindow(Mid(thu->GetSegment(1), thu)));
    // Builds the menu without opening it, since an open menu would wait for the user and hold up
    // the test.
    std::unique_ptr<QMenu> menu = diagram->buildIntervalMenu(Mid(thu->GetSegment(1), thu));
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    // The action carries its command number as data, and handing that to the control does what
    // choosing the entry would do.
    ctrl.OnCommand(menu->actions()[1]->data().toInt());
    // The lunch splits the day in two, so three segments become five: night, day, lunch, day,
    // night. Index 2 is therefore the lunch.
    ASSERT_EQ(thu->GetSegmentCount(), 5);
    QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {}, diagram->toWindow(Mid(thu->GetSegment(2), thu)));
    QTest::keyClick(diagram, Qt::Key_Delete);
    // Deleting the lunch joins the two halves again. The expected table has no change for this
    // row, so the final comparison also proves that the day is back to 480 minutes.
    EXPECT_EQ(thu->GetSegmentCount(), 3);

    // Copy Tuesday's row and paste it over Friday.
    QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {}, diagram->toWindow(Mid(tue->GetSegment(1), tue)));
    QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
    CTimeTrack* fri = ctrl.GetTrack(4);
    QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {}, diagram->toWindow(Mid(fri->GetSegment(1), fri)));
    QTest::mouseClick(dialog.pasteButton(), Qt::LeftButton);
    EXPECT_EQ(fri->GetSegment(1)->GetStartMinute(), newStart);
    rows[4] = rows[1];

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(logic.m_result);
    // Compares complete bytes, which covers modes, times, boundary marks and day names of all
    // seven rows at once.
    EXPECT_EQ(logic.m_result->GetContent(), codecBytes(rows));
    EXPECT_TRUE(boxes.shown.empty());
}

// Help opens the layout's page, and the frame changes the width only.
TEST_F(TimeFrameWindows, TimeFrameDialogHelpAndHeight) {
    struct Case {
        bool scheduleMode;
        const char* page;
    };
    const Case cases[] = {{false, "data/14.htm#pg50_200pg-te0190"}, {true, "data/12.htm#pg50_200pg-te0147"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        programtest::HelpRecorder help({"data/12.htm", "data/14.htm"});
        tftest::RecordingBoxes boxes;
        CTimeFrameDlg logic;
        logic.SetMessageBoxes(&boxes);
        int32_t days[7] = {};
        if (c.scheduleMode) {
            logic.m_pDayChecks = days;
            logic.SetScheduleMode(1);
            logic.SetOptionE(0);
        } else {
            logic.SetOptionB(0);
            logic.SetOptionC(1);
        }
        TimeFrameDialog dialog(&logic);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const int height = dialog.height();
        // Asks for more width and more height together: the height must stay as it was while the
        // width may grow.
        dialog.resize(dialog.width() + 120, height + 200);
        QApplication::processEvents();
        EXPECT_EQ(dialog.height(), height);
        EXPECT_GT(dialog.width(), dialog.minimumSizeHint().width());
        QPushButton* button = nullptr;
        // Looks the button up by its control id, so the test does not depend on the caption.
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (text::ControlIdOf(b) == 57670) button = b;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // Comparing the whole list also catches a page that is opened twice.
        EXPECT_EQ(help.Opened(), std::vector<std::string>{c.page});
        EXPECT_TRUE(boxes.shown.empty());
        dialog.reject();
    }
}

TEST_F(TimeFrameWindows, DateTimeDialogRoundTrips2400) {
    CDateTimeDlg logic;
    logic.m_bTimeMode = 1;
    ASSERT_TRUE(logic.SetTimeFromText("24:00"));
    DateTimeDialog dialog(&logic);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.timeField()->isVisible());
    EXPECT_FALSE(dialog.dateField()->isVisible());
    EXPECT_EQ(dialog.timeField()->editor()->text(), "24:00");
    dialog.accept();
    // The end of the day must survive the way through the field: a clock type that stops at 23:59
    // would turn it into 00:00.
    EXPECT_EQ(FormatTimeText(logic.m_Time), "24:00");

    // Typed: 10:30, then 24 into the hour is refused while the minutes are 30.
    CDateTimeDlg typed;
    typed.m_bTimeMode = 1;
    typed.SetTimeFromText("10:30");
    DateTimeDialog second(&typed);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    controls::TimeEntryEdit* field = second.timeField();
    field->setFocus();
    // 24 is valid as an hour only together with minute 0. Accepting it here would give 24:30, so
    // the field keeps 10:30.
    QTest::keyClicks(field, "24");
    EXPECT_EQ(field->editor()->text(), "10:30");
    // Moves to the minutes, sets them to 00 and returns to the hour, after which the same two
    // digits are accepted.
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClicks(field, "00");
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClicks(field, "24");
    EXPECT_EQ(field->editor()->text(), "24:00");
    second.accept();
    EXPECT_EQ(typed.m_Time, 1440);

    CDateTimeDlg date;
    // The text has no year, so the date falls in the current one. The expected values ask the
    // logic for that year and hold in whatever year the test runs.
    date.SetDateFromText("5 Mar");
    DateTimeDialog third(&date);
    EXPECT_EQ(third.dateField()->displayFormat(), "d MMM");
    EXPECT_EQ(third.dateField()->text(), "5 Mar");
    EXPECT_EQ(third.dateField()->minimumDate(), QDate(date.CurrentYear(), 1, 1));
    third.accept();
    EXPECT_EQ(date.m_Date, (DateValue{date.CurrentYear(), 3, 5}));
}

TEST_F(TimeFrameWindows, MenuForTheNightLabelIsDisabledWhole) {
    struct Case {
        std::string label;
        bool disabled;
    };
    // The label must match exactly: the night name with a space added, the day name and an empty
    // label all leave the menu enabled.
    const Case cases[] = {{NightName(), true}, {DayName(), false}, {"", false}, {NightName() + " ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QMenu menu;
        menu.addAction("a");
        menu.addSeparator();
        menu.addAction("b");
        TimeDiagramWidget::DisableMenuForLabel(c.label, &menu);
        // The list includes the separator, so disabling reaches every entry and not just those
        // with text.
        for (QAction* a : menu.actions()) EXPECT_EQ(a->isEnabled(), !c.disabled);
    }
    QMenu empty;
    // A menu without entries is accepted and stays empty, even for the label that disables.
    TimeDiagramWidget::DisableMenuForLabel(NightName(), &empty);
    EXPECT_TRUE(empty.actions().isEmpty());
}

}  // namespace
}  // namespace timeframes
