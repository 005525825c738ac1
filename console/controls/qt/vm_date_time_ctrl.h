// A composite date and time entry window: two edit fields side by side and a
// spin button at the right edge, in the console's normal font. The value is
// kept apart from the fields: setting or reading it leaves them as they are.
// In mode 0 the window holds no fields.
#pragma once

#include <QDateTime>
#include <QWidget>

class QLineEdit;
class QSpinBox;

namespace controls {

class CVMDateTimeCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstEditId = 114;
    static constexpr int kSecondEditId = 115;
    static constexpr int kSpinId = 116;
    static constexpr int kSpinWidth = 15;

    explicit CVMDateTimeCtrl(QWidget* parent = nullptr);

    // Makes the window in `rect` of the parent with the given mode (0: no
    // fields; any other: the two edits and the spin button).
    bool Create(int mode, const QRect& rect, QWidget* parent, int id);

    int Mode() const { return m_mode; }
    void GetDateTime(QDateTime& out) const { out = m_value; }
    void SetDateTime(const QDateTime& value) { m_value = value; }

    QLineEdit* FirstEdit() const { return m_first; }
    QLineEdit* SecondEdit() const { return m_second; }
    QSpinBox* Spin() const { return m_spin; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();

    int m_mode = 1;
    QDateTime m_value;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
    QSpinBox* m_spin = nullptr;
};

}  // namespace controls
