// The trace option dialogs: the real-time trace options (CSystemTraceDlg)
// and the internal trace options (CInternalTraceDlg), over the rules of
// CTraceOptionsLogic.
#pragma once

#include "console/trace/trace_options.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace radurad {
class CRaduradDoc;
}

namespace radurad::trace {

class TraceOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // listPorts false keeps the port list empty; embedded: a page of a sheet,
    // without buttons of its own (the sheet calls Store on OK).
    TraceOptionsDialog(OptionsKind kind, SystemTraceSettings& filter, std::vector<std::string> portNames,
                       QWidget* parent, bool listPorts = true, bool embedded = false);
    ~TraceOptionsDialog() override;

    CTraceOptionsLogic& Logic() { return *m_logic; }

    void accept() override;
    // The controls into the filter.
    void Store();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Refresh();
    void TakeControls();
    void Browse();

    std::unique_ptr<CTraceOptionsLogic> m_logic;
    QCheckBox* m_active = nullptr;
    QCheckBox* m_kinds[kKindCount] = {};
    QCheckBox* m_allPorts = nullptr;
    QCheckBox* m_noPort = nullptr;
    QCheckBox* m_sortByPort = nullptr;
    QListWidget* m_ports = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    bool m_filling = false;
    bool m_embedded = false;
};

// The dialog that clears the unit's trace buffer and error log: two choices
// read after OK.
class InternalTraceClearDialog : public QDialog {
    Q_OBJECT
public:
    explicit InternalTraceClearDialog(QWidget* parent);
    bool ClearTrace() const;
    bool ClearErrorLog() const;

private:
    QCheckBox* m_trace = nullptr;
    QCheckBox* m_errorLog = nullptr;
};

// The port names of the document's hardware settings (one per port).
std::vector<std::string> TracePortNames(CRaduradDoc& doc);

}  // namespace radurad::trace
