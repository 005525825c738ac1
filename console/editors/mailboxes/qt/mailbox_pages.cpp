/*
 * Registers the makers of the mailbox editor page, one for the normal view and one for the
 * quick-setup wizard, and gives the wizard access to the list the editor works on.
 */
#include "console/editors/mailboxes/qt/mailbox_pages.h"

#include "console/document/raduraddoc.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/view_widget.h"
#include "console/shell/quick_setup_wizard.h"

namespace mailboxes {

void RegisterMailboxPages() {
    radurad::RegisterTabPage(
        0,
        [](radurad::ViewWidget& view, int32_t, const QString&, QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
            // A view with another kind of document gets no page: the cast gives null and the maker
            // returns null.
            auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
            if (!doc) return nullptr;
            // The logic object is made first and then owned by the widget, so both go together.
            auto page = std::make_unique<CTabMBoxEditorPage>(*doc, view.messages());
            return std::make_unique<CMailboxEditorPageWidget>(std::move(page), &view, parent);
        });
    // The quick-setup wizard shows the editor in its wizard mode.
    radurad::RegisterWizardTabPage(
        0,
        [](radurad::ViewWidget& view, int32_t, const QString&, QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
            auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
            if (!doc) return nullptr;
            auto page = std::make_unique<CTabMBoxEditorPage>(*doc, view.messages(), true);
            return std::make_unique<CMailboxEditorPageWidget>(std::move(page), &view, parent);
        });
    // The wizard makes the editor's list from its extension selection.
    radurad::SetWizardMailboxAccess({
        [](radurad::ITabPage* page) -> CMailboxList* {
            // A null page or one of another type gives null. The list belongs to the page's logic,
            // so the pointer must not outlive the page.
            auto* widget = dynamic_cast<CMailboxEditorPageWidget*>(page);
            return widget ? &widget->logic().WorkingCopy() : nullptr;
        },
        [](radurad::ITabPage* page) {
            // Pages of another type are passed over.
            if (auto* widget = dynamic_cast<CMailboxEditorPageWidget*>(page)) widget->logic().ReloadWorkingCopy();
        },
    });
}

}  // namespace mailboxes
