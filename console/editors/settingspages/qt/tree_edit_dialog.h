// A modal dialog that edits a copy of a parameter tree (a routing entry, a
// holiday). OK takes the open editor's value, then asks `check` (a refusal
// is shown and keeps the dialog open); the edited tree comes back through
// Result().
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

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
    TreeEditDialog(const CParametersTree& tree, const QString& caption, Check check,
                   radurad::MessageBoxService* messages, QWidget* parent = nullptr);
    ~TreeEditDialog() override;

    controls::CParametersTreeCtrl* TreeControl() const { return m_tree; }
    // Sets a value by its position under the root (tests and callers that
    // fill the dialog).
    bool SetRootChildValue(int index, const std::string& text);
    const CParametersTree& Result() const { return *m_result; }

    void accept() override;

private:
    controls::CParametersTreeCtrl* m_tree;
    Check m_check;
    radurad::MessageBoxService* m_messages;
    std::unique_ptr<CParametersTree> m_result;
};

}  // namespace settingspages
