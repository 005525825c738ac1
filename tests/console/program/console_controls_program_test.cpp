// The console's own controls in the running console: the lists save the
// column layout the user gave them, and the pages show their bold statics.
#include "console/shell/qt/sec_tab_ctrl.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"

#include "console/controls/models/column_settings.h"
#include "console/controls/models/list_model.h"
#include "console/controls/qt/alt_list_view.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/controls/qt/flat_header.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/selection_bar.h"
#include "console/editors/settingspages/qt/cos_page_widget.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/shell/commands.h"
#include "console/shell/view_logic.h"
#include "console/text/qt/qt_translate.h"
#include "tools/unitsim/handlers_maintenance.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace programtest {
namespace {

// The fixture's steps, for the list openers below. The unit answers the
// line status reads.
class console_programControls : public InProcessConsole {
public:
    using InProcessConsole::CurrentPageWidget;
    using InProcessConsole::OnNextModal;
    using InProcessConsole::OnNextModalThat;
    using InProcessConsole::PickMenuItem;
    using InProcessConsole::ShowPage;
    using InProcessConsole::WaitFor;
    using InProcessConsole::WaitIdle;

protected:
    void PrepareUnit(unitsim::Simulator& unit) override { m_maintenance = unitsim::installMaintenanceHandlers(unit); }
    std::shared_ptr<unitsim::Maintenance> m_maintenance;
};

// A list as the user reaches it: `open` shows it and runs `use` on its
// header; a dialog is closed again afterwards.
struct ListCase {
    const char* layout;  // the name its layout is kept under
    std::function<void(console_programControls&, const std::function<void(QHeaderView*)>&)> open;
    bool sorts;
};

settingspages::ServiceSettingsPageWidget* ServiceSettings(console_programControls& t) {
    if (!t.ShowPage(radurad::page::kServiceSettings)) return nullptr;
    return dynamic_cast<settingspages::ServiceSettingsPageWidget*>(t.CurrentPageWidget());
}

int SavedWidth(const char* layout, const std::string& title) {
    controls::CListColumnSettings saved;
    if (!saved.Load(controls::kLayoutSection, layout)) return -1;
    const int c = saved.FindColumn(title);
    return c < 0 ? -1 : saved.m_columns[static_cast<size_t>(c)].width;
}

std::string Title(QHeaderView* header, int section) {
    return controls::FromDisplayText(header->model()->headerData(section, Qt::Horizontal).toString());
}

// The lists of the classes of service, the routing of the three kinds, the
// holidays, the backup history and the line status, each opened as the user
// opens it.
std::vector<ListCase> LayoutCases() {
    auto classes = [](console_programControls& t, const std::function<void(QHeaderView*)>& use) {
        ASSERT_TRUE(t.ShowPage(radurad::page::kClassesOfService));
        auto* page = dynamic_cast<settingspages::CosPageWidget*>(t.CurrentPageWidget());
        ASSERT_NE(page, nullptr);
        use(page->Grid()->horizontalHeader());
    };
    // The routing tab with the kind picked in its combo box.
    auto routing = [](int mode) {
        return [mode](console_programControls& t, const std::function<void(QHeaderView*)>& use) {
            settingspages::ServiceSettingsPageWidget* page = ServiceSettings(t);
            ASSERT_NE(page, nullptr);
            page->SubTabs()->ActivateTab(0);
            ASSERT_TRUE(testsupport::ChooseComboItem(page->ModeCombo(), mode));
            QApplication::processEvents();
            use(page->RoutingGrid(mode)->horizontalHeader());
        };
    };
    auto holidays = [](console_programControls& t, const std::function<void(QHeaderView*)>& use) {
        settingspages::ServiceSettingsPageWidget* page = ServiceSettings(t);
        ASSERT_NE(page, nullptr);
        page->SubTabs()->ActivateTab(1);
        QApplication::processEvents();
        use(page->HolidayGrid()->horizontalHeader());
    };
    auto dialog = [](uint32_t command, const char* listName) {
        return [command, listName](console_programControls& t, const std::function<void(QHeaderView*)>& use) {
            bool shown = false;
            t.OnNextModal([&](QWidget* w) {
                shown = true;
                if (auto* table = w->findChild<QTableView*>(listName))
                    use(table->horizontalHeader());
                else
                    ADD_FAILURE() << "no list " << listName;
                static_cast<QDialog*>(w)->reject();
            });
            ASSERT_TRUE(t.PickMenuItem(command)) << command;
            ASSERT_TRUE(t.WaitIdle());
            EXPECT_TRUE(shown) << listName;
        };
    };
    return std::vector<ListCase>{
        {"COSEditorList", classes, true},
        {"Caller-ID", routing(0), true},
        {"DID", routing(1), true},
        {"PIN", routing(2), true},
        {"HollidayList", holidays, true},
        {"BackupHistoryList", dialog(radurad::cmd::kBackupHistory, "HistoryTable"), false},
        {"LineStatusDlg", dialog(radurad::cmd::kLineStatus, "portList"), true},
    };
}

// What the user gave a list: a column's width, and the sort column.
struct Given {
    std::string title;
    int width = -1;
    int sortSection = -1;
};

// Gives every list a column width as a drag of its divider does (and the
// holidays another sort column with a click on a title); each is saved soon
// after the change, while the window stays.
std::vector<Given> GiveLayouts(console_programControls& t, const std::vector<ListCase>& cases) {
    std::vector<Given> given(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const ListCase& c = cases[i];
        SCOPED_TRACE(c.layout);
        c.open(t, [&](QHeaderView* header) {
            int section = -1;
            for (int s = 0; s < header->count() && section < 0; ++s)
                if (!header->isSectionHidden(s) && header->sectionResizeMode(s) == QHeaderView::Interactive &&
                    !(header->stretchLastSection() && s == header->count() - 1))
                    section = s;
            ASSERT_GE(section, 0);
            given[i].title = Title(header, section);
            // A width no window picks by itself, as a drag of the divider gives.
            given[i].width = header->sectionSize(section) == 83 + static_cast<int>(i) ? 84 + static_cast<int>(i)
                                                                                      : 83 + static_cast<int>(i);
            header->resizeSection(section, given[i].width);
            if (c.sorts) {
                // The user sorts by another column with a click on its title
                // (the flat header draws the arrow).
                auto* flat = qobject_cast<controls::CFlatHeaderCtrl*>(header);
                ASSERT_NE(flat, nullptr);
                const int other = flat->GetSortColumn() == 0 ? 1 : 0;
                const QPoint at(header->sectionViewportPosition(other) + header->sectionSize(other) / 2,
                                header->height() / 2);
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
                ASSERT_EQ(flat->GetSortColumn(), other);
                given[i].sortSection = other;
            }
            // Written soon after the change, even while the window stays.
            EXPECT_TRUE(t.WaitFor([&] { return SavedWidth(c.layout, given[i].title) == given[i].width; }, 5000))
                << SavedWidth(c.layout, given[i].title);
        });
        if (::testing::Test::HasFatalFailure()) return given;
    }
    return given;
}

// Every list, opened again, shows the width and sort column it was given.
void ExpectLayouts(console_programControls& t, const std::vector<ListCase>& cases, const std::vector<Given>& given) {
    for (size_t i = 0; i < cases.size(); ++i) {
        const ListCase& c = cases[i];
        SCOPED_TRACE(c.layout);
        c.open(t, [&](QHeaderView* header) {
            // The window has been built: the layout is taken once it is done.
            QApplication::processEvents();
            int section = -1;
            for (int s = 0; s < header->count(); ++s)
                if (Title(header, s) == given[i].title) section = s;
            ASSERT_GE(section, 0) << given[i].title;
            EXPECT_EQ(header->sectionSize(section), given[i].width) << given[i].title;
            if (c.sorts) {
                // The restored sort column carries the header's arrow.
                auto* flat = qobject_cast<controls::CFlatHeaderCtrl*>(header);
                ASSERT_NE(flat, nullptr);
                EXPECT_EQ(flat->GetSortColumn(), given[i].sortSection);
            }
        });
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Within one start: a list shown again (a dialog as a new window) takes the
// layout saved.
TEST_F(console_programControls, ListsSaveTheColumnLayoutTheUserGivesThem) {
    const std::vector<ListCase> cases = LayoutCases();
    const std::vector<Given> given = GiveLayouts(*this, cases);
    ASSERT_FALSE(HasFatalFailure());
    ExpectLayouts(*this, cases, given);
}

// The console ended and started again keeps every list's layout.
TEST_F(console_programControls, ListsKeepTheirColumnLayoutAcrossARestart) {
    const std::vector<ListCase> cases = LayoutCases();
    const std::vector<Given> given = GiveLayouts(*this, cases);
    ASSERT_FALSE(HasFatalFailure());
    RestartConsole();
    ASSERT_FALSE(HasFatalFailure()) << "the second start";
    ExpectLayouts(*this, cases, given);
}

// A dialog's list keeps the whole saved layout: a column saved hidden stays
// hidden, and what the window does not change of a column (its alignment,
// sort kind, group, fixed width) is written back as it was read.
TEST_F(console_programControls, ADialogListKeepsItsWholeSavedLayout) {
    const char* layoutName = "BackupHistoryList";
    auto withHeader = [&](const std::function<void(QHeaderView*)>& use) {
        bool shown = false;
        OnNextModal([&](QWidget* w) {
            shown = true;
            if (auto* table = w->findChild<QTableView*>("HistoryTable"))
                use(table->horizontalHeader());
            else
                ADD_FAILURE() << "no list HistoryTable";
            static_cast<QDialog*>(w)->reject();
        });
        ASSERT_TRUE(PickMenuItem(radurad::cmd::kBackupHistory));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(shown);
    };
    std::vector<std::string> titles;
    withHeader([&](QHeaderView* header) {
        for (int s = 0; s < header->count(); ++s) titles.push_back(Title(header, s));
    });
    ASSERT_GE(titles.size(), 3u);
    // The last column is saved hidden; the user widens the first.
    const size_t hidden = titles.size() - 1;

    controls::CListColumnSettings seeded;
    for (size_t i = 0; i < titles.size(); ++i) {
        controls::ListColumnInfo c;
        c.title = titles[i];
        c.width = c.baseWidth = 90;
        c.alignment = 2;
        c.sortKind = 3;
        c.group = static_cast<int>(i);
        c.fixedWidth = i == 0;
        c.visible = i != hidden;
        seeded.m_columns.push_back(c);
    }
    ASSERT_TRUE(seeded.Save(controls::kLayoutSection, layoutName));

    withHeader([&](QHeaderView* header) {
        QApplication::processEvents();
        for (int s = 0; s < header->count(); ++s)
            EXPECT_EQ(header->isSectionHidden(s), Title(header, s) == titles[hidden]) << Title(header, s);
        header->resizeSection(0, 97);
        EXPECT_TRUE(WaitFor([&] { return SavedWidth(layoutName, titles[0]) == 97; }, 5000));
    });
    controls::CListColumnSettings saved;
    ASSERT_TRUE(saved.Load(controls::kLayoutSection, layoutName));
    for (size_t i = 0; i < titles.size(); ++i) {
        const int c = saved.FindColumn(titles[i]);
        ASSERT_GE(c, 0) << titles[i];
        const controls::ListColumnInfo& col = saved.m_columns[static_cast<size_t>(c)];
        EXPECT_EQ(col.visible, i != hidden) << titles[i];
        EXPECT_EQ(col.alignment, 2) << titles[i];
        EXPECT_EQ(col.sortKind, 3) << titles[i];
        EXPECT_EQ(col.group, static_cast<int>(i)) << titles[i];
        EXPECT_EQ(col.fixedWidth, i == 0) << titles[i];
        if (i == hidden) EXPECT_EQ(col.width, 90) << "a hidden column keeps its saved width";
    }
}

// Each list, opened as the user opens it, is a report list: light-blue odd
// rows under the flat header. A click on a title moves the header's arrow
// where the list sorts by its titles, and shows none where it does not.
TEST_F(console_programControls, ListsShowAlternatingRowsUnderTheFlatHeader) {
    for (const ListCase& c : LayoutCases()) {
        SCOPED_TRACE(c.layout);
        c.open(*this, [&](QHeaderView* header) {
            auto* flat = qobject_cast<controls::CFlatHeaderCtrl*>(header);
            ASSERT_NE(flat, nullptr);
            auto* list = qobject_cast<controls::CAltListCtrl*>(header->parentWidget());
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->alternatingRowColors());
            EXPECT_EQ(list->palette().color(QPalette::AlternateBase).rgb() & 0xFFFFFF, controls::kAltRowRgb);
            const int before = flat->GetSortColumn();
            const int other = before == 0 ? 1 : 0;
            const QPoint at(header->sectionViewportPosition(other) + header->sectionSize(other) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            if (c.sorts) {
                EXPECT_EQ(flat->GetSortColumn(), other);
                EXPECT_EQ(header->sortIndicatorSection(), other);
            } else {
                EXPECT_EQ(before, -1);
                EXPECT_EQ(flat->GetSortColumn(), -1);
            }
        });
        if (HasFatalFailure()) return;
    }
}

bool ShowsBold(QWidget* window, int controlId) {
    for (QLabel* label : window->findChildren<QLabel*>())
        if (text::ControlIdOf(label) == controlId)
            return label->font().bold() &&
                   radurad::controls::SkinKindOf(label) == radurad::controls::SkinKind::BoldStatic;
    ADD_FAILURE() << "no static " << controlId;
    return false;
}

// The port and trunk page shows the headings it lists as bold statics,
// through the skin.
TEST_F(console_programControls, ThePortPageShowsItsHeadingsAsBoldStatics) {
    ASSERT_TRUE(ShowPage(radurad::page::kPortsTrunks));
    QWidget* page = CurrentPageWidget();
    ASSERT_NE(page, nullptr);
    for (int id : {1029, 1030, 1031, 1032}) EXPECT_TRUE(ShowsBold(page, id)) << id;
}

// The selection bar scrolled down in a small window shows every item again
// once the window is made large enough for all of them: no item stays
// hidden above while the bar has room below its last one.
TEST_F(console_programControls, TheSelectionBarShowsEveryItemOnceTheWindowGrowsAfterItScrolled) {
    auto* bar = Window().findChild<controls::CSelectionBar*>();
    ASSERT_NE(bar, nullptr);
    controls::CGfxOutBarCtrl* nav = bar->navigationBar();
    const controls::COutBarModel& model = nav->Model();
    auto whole = [&](int i) { return nav->rect().contains(model.LabelRect(i).united(model.IconRect(i))); };
    auto everyItemShows = [&] {
        for (int i = 0; i < controls::kSelectionBarItems; ++i)
            if (!whole(i)) return false;
        return true;
    };
    Window().showNormal();
    Window().resize(Window().width(), 360);
    ASSERT_TRUE(WaitFor([&] { return model.DownArrowShown(); }, 5000)) << "the small bar holds fewer items";
    QTest::mouseClick(nav, Qt::LeftButton, {}, model.DownArrowRect().center());
    ASSERT_TRUE(WaitFor([&] { return model.FirstVisibleItem() > 0; }, 5000)) << "the arrow scrolled";
    ASSERT_FALSE(whole(0));
    // Tall enough for the eight with room to spare.
    Window().resize(Window().width(), 1000);
    ASSERT_TRUE(WaitFor([&] { return nav->height() > 800; }, 5000)) << nav->height();
    QApplication::processEvents();
    EXPECT_TRUE(everyItemShows());
    EXPECT_EQ(model.FirstVisibleItem(), 0);
    EXPECT_FALSE(model.UpArrowShown());
    EXPECT_FALSE(model.DownArrowShown());
    Grab(&Window(), "selection_bar_grown");
}

}  // namespace
}  // namespace programtest
