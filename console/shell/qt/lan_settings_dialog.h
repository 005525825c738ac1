// The LAN settings dialog and the offline-to-connected dialog.
#pragma once

#include "console/shell/lan_settings.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QRadioButton;

namespace radurad {

class LANSettingsDialog : public QDialog {
    Q_OBJECT
public:
    LANSettingsDialog(const LAN_SETTINGS& settings, MessageBoxService* boxes, QWidget* parent = nullptr);
    // The settings after OK.
    const LAN_SETTINGS& Settings() const { return m_logic.Settings(); }
    // The four fields of the address (0), mask (1) and gateway (2) controls.
    QLineEdit* Field(int control, int index) const { return m_fields[control][index]; }
    QLineEdit* PortEdit() const { return m_port; }

    void accept() override;

private:
    CLANSettingsDlgLogic m_logic;
    std::array<std::array<QLineEdit*, 4>, 3> m_fields{};
    QLineEdit* m_port = nullptr;
};

class OfflineToConnectedDialog : public QDialog {
    Q_OBJECT
public:
    explicit OfflineToConnectedDialog(QWidget* parent = nullptr);
    // After OK: 0 receive the unit's settings, 1 load the current data into the unit.
    int Choice() const;
    QRadioButton* Option(int index) const { return m_options[index]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QRadioButton*, 2> m_options{};
};

}  // namespace radurad
