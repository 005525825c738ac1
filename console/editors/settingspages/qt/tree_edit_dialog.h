// A modal dialog that edits a copy of a parameter tree (a routing entry, a
// holiday). Each committed value passes the validator of the dialog's group
// mask. OK takes the open editor's value, then asks `check`, then runs the
// holiday or routing entry check when one is set (a refusal is shown and
// keeps the dialog open); the edited tree comes back through Result().
// Help and F1 open the page the caller names.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/editors/mailboxes/edit_parameters.h"
#include "outside/templates/paramtree.h"

namespace controls {
class CParametersTreeCtrl;
}
namespace radurad {
class MessageBoxService;
}

namespace settingspages {

class TreeEditDialog : public QDialog {
    Q_OBJECT
public:
    using Check = std::function<std::string(const CParametersTree& tree)>;
    // An empty caption keeps the dialog's translated one.
    TreeEditDialog(const CParametersTree& tree, const QString& caption, Check check,
                   radurad::MessageBoxService* messages, QWidget* parent = nullptr);
    ~TreeEditDialog() override;

    controls::CParametersTreeCtrl* TreeControl() const { return m_tree; }
    // Sets a value by its position under the root (tests and callers that
    // fill the dialog).
    bool SetRootChildValue(int index, const std::string& text);
    const CParametersTree& Result() const { return *m_result; }

    // The validator's group mask for committed values (0: none).
    void SetValidationMask(uint32_t mask) { m_mask = mask; }
    // OK runs the holiday entry check.
    void SetHolidayCheck() { m_holiday = true; }
    // OK runs the routing entry check of the kind.
    void SetRoutingCheck(mailboxes::RoutingKind kind) { m_routing = kind; }
    // The help page Help and F1 open (a page below the help folder).
    void SetHelpPath(const std::string& path);

    void accept() override;

private:
    controls::CParametersTreeCtrl* m_tree;
    Check m_check;
    radurad::MessageBoxService* m_messages;
    std::unique_ptr<CParametersTree> m_result;
    uint32_t m_mask = 0;
    bool m_holiday = false;
    std::optional<mailboxes::RoutingKind> m_routing;
    std::string m_helpPath;
};

}  // namespace settingspages
