// Small window and text helpers the console's dialogs share.
#pragma once

#include <initializer_list>
#include <string>

#include "console/text/text_format.h"

class QWidget;

namespace controls {

// A message box of a text made from a format and its arguments. The format is
// checked against the arguments (a translated format that does not fit shows
// the marker text of `key`). The answer of the box (0 without a box service).
int MessageBoxF(const std::string& key, const std::string& format, std::initializer_list<text::FormatArg> args);
int MessageBoxFEx(unsigned type, const std::string& key, const std::string& format,
                  std::initializer_list<text::FormatArg> args);
// Whether the widget's text (at most 99 characters) fits its width; when not,
// missing gets the pixels it lacks plus 6.
bool TextFitsWindow(const QWidget* widget, int* missing);
// Grows (or with negative amounts shrinks) a widget on each side.
void InflateWindow(QWidget* widget, int left, int top, int right, int bottom);
// Where a window goes to be centred over its parent (child widgets, in parent
// coordinates) or over its visible owner or the screen (windows), kept inside.
void GetCenteredPosition(const QWidget* widget, int* x, int* y);
// A widget on a docked (not floating) dock widget.
bool IsOnDockedControlBar(const QWidget* widget);

}  // namespace controls
