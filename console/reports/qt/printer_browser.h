// The printer browser: the printers of the system as a one-level tree below
// a root item, from which the user picks the printer of scheduled report
// printing. A filter given by the caller decides which printers may be
// chosen: OK is enabled only while an accepted printer is selected. A
// right-click lists the printers again (one added or removed meanwhile shows
// up). After OK the caller takes the selected printer's name.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace reports {

class CBrowseForPrinter : public QDialog {
    Q_OBJECT
public:
    // A printer's name -> whether it may be chosen.
    using Filter = std::function<bool(const std::string& printer)>;
    // The printers to list; empty: the system's (QPrinterInfo).
    using PrinterSource = std::function<std::vector<std::string>()>;

    explicit CBrowseForPrinter(QWidget* parent = nullptr, PrinterSource source = {});

    // The root item's text (the Reports tab names the printers' folder).
    void SetRoot(const std::string& rootName);
    // A null filter is ignored.
    void SetFilter(Filter filter);
    std::string prompt;

    int exec() override;
    // Fills the tree again from the source.
    void FillTree();
    // The selected printer's name; empty when nothing was selected.
    std::string GetSelectedName() const { return m_selection; }

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void OnSelectionChanged();

    PrinterSource m_source;
    Filter m_filter;
    std::string m_rootName;
    std::string m_selection;
    QLabel* m_prompt;
    QTreeWidget* m_tree;
    QPushButton* m_ok;
};

}  // namespace reports
