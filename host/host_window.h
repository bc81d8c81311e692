#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

namespace tavrin {

class TavrinApp;

// The one top-level window: hosts the app's frame over the whole client area.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString kWindowTitle = QStringLiteral("Tavrin");
    static constexpr int kOriginX = 10;
    static constexpr int kOriginY = 10;
    static constexpr int kWidth = 1280;  // logical pixels; Qt scales by the monitor's DPI
    static constexpr int kHeight = 720;

    HostWindow(const TavrinApp& app, std::function<void()> registerPlugins);

    // Builds the frame and registers the plug-ins; false when the window cannot be created.
    bool create();

protected:
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void applyTitleBarTheme();

    const TavrinApp& m_app;
    std::function<void()> m_registerPlugins;
    QPointer<QWidget> m_frame;
};

} // namespace tavrin
