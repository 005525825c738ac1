// The base of the console's own save-file dialogs: always a save dialog, whatever
// the caller asked for, with room beside the file list for a derived dialog's own
// options (optionsArea()).
#pragma once

#include <QFileDialog>

#include "console/controls/models/file_paths.h"

namespace controls {

class CustomFileDialog : public QFileDialog {
    Q_OBJECT
public:
    // open is accepted for the callers' sake and ignored: the dialog saves.
    CustomFileDialog(bool open, const QString& defaultExtension, const QString& fileName, const QString& filter,
                     QWidget* parent = nullptr);

    // A widget that derived dialogs fill with their own controls (shown below the list).
    QWidget* optionsArea() const { return m_options; }
    // The chosen path's file name and folder.
    PathParts GetPathParts() const;

private:
    QWidget* m_options;
};

}  // namespace controls
