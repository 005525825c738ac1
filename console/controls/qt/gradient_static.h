// Static texts for headings: a gradient strip behind its text, the title line
// of pages, bold texts, a tool-tip coloured text and a static that paints
// nothing.
#pragma once

#include <QLabel>

namespace radurad::controls {

class CGradientStatic : public QLabel {
    Q_OBJECT
public:
    enum Alignment { kLeft = 0, kCentre = 1, kRight = 2 };

    explicit CGradientStatic(QWidget* parent = nullptr);

    void SetCaption(const QString& text);
    // The text wraps over several lines (the label's height follows) instead
    // of one line ending in an ellipsis.
    void SetWordWrap(bool wrap);
    void ReverseGradient();
    // 0 left, 1 centred, any other value right.
    void SetTextAlignment(int alignment);
    void SetColours(const QColor& start, const QColor& end, const QColor& text);
    QColor StartColour() const { return m_start; }
    QColor EndColour() const { return m_end; }
    // The text as it is drawn in the present width (ends with an ellipsis
    // when a single line does not hold it).
    QString ShownText() const;
    // Where the text is drawn: the strip less the margin on its aligned side.
    QRect TextRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateMargins();
    bool m_wordWrap = false;
    int m_margin = 10;
    int m_alignment = kLeft;
    QColor m_start;
    QColor m_end;
    QColor m_text;
};

// The title line of tab and wizard pages: a gradient static in a 16-pixel
// bold sans-serif font.
class CTitleCtrl : public CGradientStatic {
    Q_OBJECT
public:
    explicit CTitleCtrl(QWidget* parent = nullptr);
};

// Bold "Tahoma", 11 pixels.
class CBoldFontStatic : public QLabel {
    Q_OBJECT
public:
    explicit CBoldFontStatic(QWidget* parent = nullptr);
};

// The console's shared bold font.
class CBoldStatic : public QLabel {
    Q_OBJECT
public:
    explicit CBoldStatic(QWidget* parent = nullptr);
};

// Word-wrapped text in the tool-tip colours.
class CInfoStatic : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Paints nothing.
class CBlankStatic : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace radurad::controls
