/*
 * Builds the class-of-service and service settings pages for a view. Each maker takes the document
 * from the view, packs what the page logic needs into a context of pointers and callbacks, and
 * hands the logic to the Qt widget that shows it. The callbacks capture the raw document pointer,
 * so the document must outlive the pages. RegisterSettingsPages ties both makers to their page
 * numbers.
 */
#include "console/editors/settingspages/qt/settings_pages.h"

#include <QPointer>

#include <memory>

#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/document/validation_host.h"
#include "console/editors/services/relative_parameters.h"
#include "console/editors/settingspages/qt/cos_page_widget.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/editors/settingspages/qt/service_tabs.h"
#include "console/schema/validate_params.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/view_widget.h"

namespace settingspages {

namespace {

radurad::CRaduradDoc* DocumentOf(radurad::ViewWidget& view) {
    // A view with another kind of document, or none, gives null here, and both makers then return
    // no page.
    return dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
}

std::unique_ptr<radurad::ITabPage> MakeServiceSettingsPage(radurad::ViewWidget& view, int32_t, const QString&,
                                                           QWidget* parent) {
    radurad::CRaduradDoc* doc = DocumentOf(view);
    if (!doc) return nullptr;
    // applyGroup must call Commit on a logic object that does not exist until the context has been
    // moved into it. The shared cell closes that circle: it is empty now and filled right after
    // construction, and applyGroup returns false while it is empty.
    auto self = std::make_shared<CTabServiceSettingsPage*>(nullptr);
    ServicePageContext context;
    context.document = &doc->Groups().ServiceSettings();
    context.mailboxes = &doc->Groups().Mailboxes();
    context.messages = view.messages();
    // This length is read once, when the page is built; the numberLength hook below reads it
    // afresh on each call.
    context.mailboxNumberLength = radurad::CDocumentValidationHost([doc] { return doc; }).GetMailboxNumberLength();
    context.markChanged = [doc](uint32_t bits) {
        doc->SetModifiedFlag(true);
        doc->MarkGroupDirty(radurad::group::kServiceSettings, bits);
    };
    context.applyGroup = [doc, self] {
        // Commit runs first, and its result goes to ApplyActivePage even when it is false.
        return *self && doc->ApplyActivePage(radurad::group::kServiceSettings, (*self)->Commit());
    };
    context.writeGroup = [doc] { return doc->WriteChangedGroup(radurad::group::kServiceSettings); };
    context.isConnected = [doc] { return doc->IsConnected(); };
    context.snapshotPath = doc->Groups().GetDataFilePath(services::kRelativeParametersFile);
    auto logic = std::make_unique<CTabServiceSettingsPage>(std::move(context));
    *self = logic.get();
    logic->deletedMailboxes = [doc] { return &doc->Groups().DeletedMailboxes(); };
    std::unique_ptr<QWidget> custom;
    if (const services::CustomServiceTabMaker& maker = services::GetCustomServiceTabMaker())
        custom = maker(parent, *doc, logic->Working());
    if (auto* tab = dynamic_cast<radurad::ITabPage*>(custom.get())) {
        // The flows drawn on the tab go into the working copy before it is committed.
        QPointer<QWidget> alive(custom.get());
        // The logic does not own the tab, so the QPointer tells whether the widget still exists. A
        // destroyed tab has nothing to hand over and counts as passed.
        logic->AddCommitCheck([tab, alive] { return !alive || tab->ApplyPageData(); });
        // A container page passes the notifications on to its sub-pages.
        logic->notifySubPages = [tab, alive](int32_t code, uint32_t data) {
            if (alive) tab->OnPageNotify(nullptr, code, data);
        };
    }
    // Only ownership moves here, so the raw pointers in self and tab stay valid.
    auto page = std::make_unique<ServiceSettingsPageWidget>(std::move(logic), std::move(custom), parent);
    ServiceSettingsPageWidget::ParameterHooks hooks;
    hooks.mailboxes = &doc->Groups().Mailboxes();
    hooks.numberLength = [doc] {
        return radurad::CDocumentValidationHost([doc] { return doc; }).GetMailboxNumberLength();
    };
    radurad::CRaduradView* viewLogic = &view.logic();
    hooks.showMailboxEditor = [viewLogic] { viewLogic->PostPageCallback(radurad::page::kMailboxes, nullptr, 0); };
    page->SetParameterHooks(std::move(hooks));
    return page;
}

std::unique_ptr<radurad::ITabPage> MakeCosPage(radurad::ViewWidget& view, int32_t, const QString&, QWidget* parent) {
    radurad::CRaduradDoc* doc = DocumentOf(view);
    if (!doc) return nullptr;
    CosPageContext context;
    context.document = &doc->Groups().ClassesOfService();
    context.markChanged = [doc] {
        doc->SetModifiedFlag(true);
        doc->MarkGroupDirty(radurad::group::kClassesOfService);
    };
    // No result from the validator becomes an empty string; otherwise its text is returned.
    context.validate = [](const CParametersNode* node, std::string& text) {
        schema::ValidateResult r = GetValidateParams().Validate(node, text, schema::VALIDATE_COS);
        return r ? r->text : std::string();
    };
    radurad::MessageBoxService* messages = view.messages();
    context.ask = [messages](const std::string& text, uint32_t type) {
        // Without a message service the question counts as cancelled, so nothing is confirmed that
        // the user was not asked.
        return messages ? messages->Show(text, type) : radurad::mb::kIdCancel;
    };
    context.isConnected = [doc] { return doc->IsConnected(); };
    context.writeGroup = [doc] { return doc->WriteChangedGroup(radurad::group::kClassesOfService); };
    return std::make_unique<CosPageWidget>(std::make_unique<CTabCOSPage>(std::move(context)), view.messages(), doc, parent);
}

}  // namespace

void RegisterSettingsPages() {
    radurad::RegisterTabPage(radurad::page::kClassesOfService, &MakeCosPage);
    radurad::RegisterTabPage(radurad::page::kServiceSettings, &MakeServiceSettingsPage);
}

}  // namespace settingspages
