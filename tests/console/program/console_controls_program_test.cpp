// The console's own controls in the running console: the lists save the
// column layout the user gave them, and the pages show their bold statics.
#include "tests/console/program/inprocess_console.h"

#include "console/controls/models/column_settings.h"
#include "console/controls/models/list_model.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/editors/settingspages/qt/cos_page_widget.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/shell/commands.h"
#include "console/shell/view_logic.h"
#include "console/text/qt/qt_translate.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace programtest {
namespace {

// The fixture's steps, for the list openers below.
class console_programControls : public InProcessConsole {
public:
    using InProcessConsole::CurrentPageWidget;
    using InProcessConsole::OnNextModal;
    using InProcessConsole::OnNextModalThat;
    using InProcessConsole::PickMenuItem;
    using InProcessConsole::ShowPage;
    using InProcessConsole::WaitIdle;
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
// holidays and the backup history: a width the user gives a column, and the
// holidays' sort column, are saved soon after the change and are there again
// when the list is shown again.
TEST_F(console_programControls, ListsSaveTheColumnLayoutTheUserGivesThem) {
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
            page->SubTabs()->setCurrentIndex(0);
            page->ModeCombo()->setCurrentIndex(mode);
            Q_EMIT page->ModeCombo()->activated(mode);
            QApplication::processEvents();
            use(page->RoutingGrid(mode)->horizontalHeader());
        };
    };
    auto holidays = [](console_programControls& t, const std::function<void(QHeaderView*)>& use) {
        settingspages::ServiceSettingsPageWidget* page = ServiceSettings(t);
        ASSERT_NE(page, nullptr);
        page->SubTabs()->setCurrentIndex(1);
        QApplication::processEvents();
        use(page->HolidayGrid()->horizontalHeader());
    };
    auto dialog = [](uint32_t command, const char* listName) {
        return [command, listName](console_programControls& t, const std::function<void(QHeaderView*)>& use) {
            bool shown = false;
            t.OnNextModal([&](QWidget* w) {
                shown = true;
                if (auto* table = w->findChild<QTableWidget*>(listName))
                    use(table->horizontalHeader());
                else if (auto* tree = w->findChild<QTreeWidget*>(listName))
                    use(tree->header());
                else
                    ADD_FAILURE() << "no list " << listName;
                static_cast<QDialog*>(w)->reject();
            });
            ASSERT_TRUE(t.PickMenuItem(command)) << command;
            ASSERT_TRUE(t.WaitIdle());
            EXPECT_TRUE(shown) << listName;
        };
    };
    const ListCase cases[] = {
        {"COSEditorList", classes, false},
        {"Caller-ID", routing(0), false},
        {"DID", routing(1), false},
        {"PIN", routing(2), false},
        {"HollidayList", holidays, true},
        {"BackupHistoryList", dialog(radurad::cmd::kBackupHistory, "HistoryTable"), false},
    };
    struct Given {
        std::string title;
        int width = -1;
        int sortSection = -1;
    };
    std::vector<Given> given(std::size(cases));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const ListCase& c = cases[i];
        SCOPED_TRACE(c.layout);
        c.open(*this, [&](QHeaderView* header) {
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
                // The user sorts by another column with a click on its title.
                const int other = header->sortIndicatorSection() == 0 ? 1 : 0;
                const QPoint at(header->sectionViewportPosition(other) + header->sectionSize(other) / 2,
                                header->height() / 2);
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
                ASSERT_EQ(header->sortIndicatorSection(), other);
                given[i].sortSection = other;
            }
            // Written soon after the change, even while the window stays.
            EXPECT_TRUE(WaitFor([&] { return SavedWidth(c.layout, given[i].title) == given[i].width; }, 5000))
                << SavedWidth(c.layout, given[i].title);
        });
        ASSERT_FALSE(HasFatalFailure());
    }

    // Each list is shown again (the backup history as a new window).

    for (size_t i = 0; i < std::size(cases); ++i) {
        const ListCase& c = cases[i];
        SCOPED_TRACE(c.layout);
        c.open(*this, [&](QHeaderView* header) {
            // The window has been built: the layout is taken once it is done.
            QApplication::processEvents();
            int section = -1;
            for (int s = 0; s < header->count(); ++s)
                if (Title(header, s) == given[i].title) section = s;
            ASSERT_GE(section, 0) << given[i].title;
            EXPECT_EQ(header->sectionSize(section), given[i].width) << given[i].title;
            if (c.sorts) EXPECT_EQ(header->sortIndicatorSection(), given[i].sortSection);
        });
        ASSERT_FALSE(HasFatalFailure());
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

}  // namespace
}  // namespace programtest
