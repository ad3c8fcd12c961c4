// The reference for the start benchmark: a bare window that paints once and
// says so the way the host program does with its first-frame trace.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace
{

class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (_told)
            return;
        _told = true;
        std::puts("first frame");
        std::fflush(stdout);
    }

private:
    bool _told = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.setGeometry(10, 10, 1280, 720);
    w.show();
    return app.exec();
}
