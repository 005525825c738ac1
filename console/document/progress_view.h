// The window of a progress dialog as the dialog logic sees it: a Qt dialog
// in the program (console/shell/qt/progress_dialog.h), a queue-driven
// stand-in in tests (headless_progress.h).
#pragma once

#include <functional>
#include <string>

namespace radurad {

class ProgressDialogBase;

// The window of a progress dialog. Every call except PostToUi and
// OnUiThread is made on the user-interface thread.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    // Creates the window, calls onInit once it exists, and runs the modal
    // loop until End; returns the end code, -1 when the window cannot be made.
    virtual int RunModal(const std::function<void()>& onInit) = 0;
    virtual void End(int code) = 0;
    virtual void ShowText(const std::string& text) = 0;
    virtual std::string ShownText() const = 0;
    virtual void SetBar(int percent) { (void)percent; }
    virtual void ShowCancel(bool show) = 0;
    // Shows the blinking status indicator above the text (information window).
    virtual void ShowIndicator(const std::string& text) { (void)text; }
    // Queues a call to the window's thread; false when it cannot.
    virtual bool PostToUi(std::function<void()> call) = 0;
    virtual bool OnUiThread() const = 0;
    // The dialog logic that receives the user's OK and Cancel of this run;
    // lets one kind of window serve any of the progress dialogs.
    virtual void BindCommands(ProgressDialogBase& dialog) { (void)dialog; }
};

}  // namespace radurad
