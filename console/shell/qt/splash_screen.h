// The splash screen: a borderless picture in the middle of the screen,
// shaped by its picture without the magenta background, that closes itself
// on a timer. It lives on the user-interface thread (widgets paint on that
// thread only), so its end is kept by the clock: a start-up that holds the
// event loop past the splash's time finds it due when it next lets the loop
// run or re-arms it, and it closes then instead of staying its new time. The
// start-up shows it with ShowSplash, shortens its time with HideSplash once
// the start is done, and the exit removes it.
#pragma once

#include <chrono>
#include <optional>

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace radurad {

class CSplashScreenEx : public QWidget {
    Q_OBJECT
public:
    explicit CSplashScreenEx(int displayMs, QWidget* parent = nullptr);
    // Centres the window on the screen, shows it and arms the close timer
    // (a time of 0 arms none).
    void Show();
    // Re-arms the close timer with another time; a splash whose time has
    // run out already (the loop was busy when it fell due) closes now.
    void SetTimeout(int ms);
    // Its time has run out.
    bool Due() const;
    // Hides and destroys the window.
    void Hide();
    const QImage& picture() const { return m_picture; }
    QTimer& timer() { return m_timer; }

    // The console's splash picture: 337 x 107 pixels on a magenta background.
    static QImage MakePicture();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_picture;
    QTimer m_timer;
    // When the close timer falls due; unset while no timer runs.
    std::optional<std::chrono::steady_clock::time_point> m_due;
};

// Shows the splash for displayMs, or re-arms the one shown.
void ShowSplash(int displayMs);
// Re-arms the splash shown with ms; with wait (the exit) it is removed now.
void HideSplash(bool wait, int ms);
// The splash shown, null when none.
CSplashScreenEx* CurrentSplash();

}  // namespace radurad
