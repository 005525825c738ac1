// An edit field that tells its owner about every key release, so the owner can
// follow the text while it is typed (the custom-service page's quick search).
#pragma once

#include <QLineEdit>

namespace controls {

class QuickSearchEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

Q_SIGNALS:
    // Once per key release in the field, whatever the key; after the text changed.
    void keyReleased();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};

}  // namespace controls
