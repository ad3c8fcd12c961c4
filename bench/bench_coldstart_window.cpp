// The references for the start benchmark: a bare window that paints once and
// says so the way the host program does with its first-frame trace, and with
// the argument "text" the same window showing a label, a line edit and a
// button, so the reference also pays for the system's fonts and text layout.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace
{

void sayFirstFrame()
{
    std::puts("first frame");
    std::fflush(stdout);
}

class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool withText) : _withText(withText)
    {
        if (!withText)
            return;
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Giriş yap"), this));
        layout->addWidget(new QLineEdit(this));
        layout->addWidget(new QPushButton(QStringLiteral("Giriş"), this));
        layout->addStretch();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (_told)
            return;
        _told = true;
        // The children paint after this window in the same pass: with them,
        // the line comes once the whole frame is drawn.
        if (_withText)
            QMetaObject::invokeMethod(this, sayFirstFrame, Qt::QueuedConnection);
        else
            sayFirstFrame();
    }

private:
    bool _withText = false;
    bool _told = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow w(argc > 1 && std::strcmp(argv[1], "text") == 0);
    w.setWindowTitle(QStringLiteral("bare"));
    w.setGeometry(10, 10, 1280, 720);
    w.show();
    return app.exec();
}
