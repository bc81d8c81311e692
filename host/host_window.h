#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

namespace tavrin {

// The one top-level window. It appears at once with the screen's background (the first frame
// of the splash), then loads the app module and hosts its frame over the whole client area.
// Only Qt Widgets is loaded before that first frame.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString kWindowTitle = QStringLiteral("Tavrin");
    static inline const QString kCannotStart = QStringLiteral("Tavrin could not start: %1");
    static constexpr int kOriginX = 10;
    static constexpr int kOriginY = 10;
    static constexpr int kWidth = 1280;  // logical pixels; Qt scales by the monitor's DPI
    static constexpr int kHeight = 720;

    explicit HostWindow(QStringList arguments);

    // False when there is no screen to show the window on.
    bool create();

    // Off: the window stays at its first frame (the start-up benchmark's "window" mode).
    void setLoadsApp(bool loads) { m_loadsApp = loads; }

Q_SIGNALS:
    // The app's frame has been painted for the first time.
    void appShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void loadApp();
    void applyTitleBarTheme();

    QStringList m_arguments;
    QPointer<QWidget> m_placeholder;
    QPointer<QWidget> m_frame;
    bool m_loadsApp = true;
    bool m_loadQueued = false;
};

} // namespace tavrin
