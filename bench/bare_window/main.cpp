// The floor of the start-up benchmark: a Qt Widgets program, linked with Qt Widgets alone,
// that shows one empty widget at the program's window size and exits once it is painted.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class Empty : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        // Exit after the first frame is done (the paint returns first).
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Empty window;
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return app.exec();
}
