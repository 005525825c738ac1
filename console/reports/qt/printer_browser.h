// The printer browser: the printers of the system as a one-level tree below
// a root item, from which the user picks the printer of scheduled report
// printing. A filter given by the caller decides which items may be chosen
// (the root by its own name): OK is enabled only while an accepted item is
// selected. A
// double-click on an accepted printer runs its default command (its queue in
// the print system's own pages); a right-click offers that command for the
// selected item in a menu and lists the printers again afterwards (one added
// or removed meanwhile shows up). After OK the caller takes the selected
// printer's name.
#pragma once

#include <QDialog>
#include <QUrl>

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

    // The default command of an item: the printer's name, empty for the root
    // (the printers' folder itself).
    using ItemCommand = std::function<void(const std::string& printer)>;

    explicit CBrowseForPrinter(QWidget* parent = nullptr, PrinterSource source = {});

    // The default command of every item; the built-in one opens the print
    // system's page of the printer (or of all printers) on this machine.
    void SetItemCommand(ItemCommand command);
    // The page the built-in command opens for a printer (empty: the root).
    static QUrl QueuePageOf(const std::string& printer);

    // The root item's text (the Reports tab names the printers' folder); an
    // empty name is ignored. Without a root the tree stays empty.
    void SetRoot(const std::string& rootName);
    // A null filter is ignored.
    void SetFilter(Filter filter);
    std::string prompt;

    int exec() override;
    // Fills the tree again from the source.
    void FillTree();
    // The selected item's name (the root's own for the root); empty when
    // nothing was selected.
    std::string GetSelectedName() const { return m_selection; }

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void OnSelectionChanged();
    void OnItemDoubleClicked(QTreeWidgetItem* item);
    void OnContextMenu(const QPoint& position);
    // The item's printer name, empty for the root; false for no item of ours.
    static bool ItemName(const QTreeWidgetItem* item, std::string& name);

    PrinterSource m_source;
    Filter m_filter;
    ItemCommand m_command;
    std::string m_rootName;
    std::string m_selection;
    QLabel* m_prompt;
    QTreeWidget* m_tree;
    QPushButton* m_ok;
};

}  // namespace reports
