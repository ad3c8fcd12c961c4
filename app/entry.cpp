#include "entry.h"

#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

extern "C" int tivu_app_main(void)
{
    tivu::installTheme(*qApp);
    auto *root = new QWidget;
    root->setAttribute(Qt::WA_DeleteOnClose);
    root->setWindowTitle(QStringLiteral("Tivu"));
    auto *lay = new QVBoxLayout(root);
    lay->addStretch();
    lay->addWidget(tivu::brandTitle(32), 0, Qt::AlignCenter);
    lay->addStretch();
    root->resize(1280, 720);
    root->move(10, 10);
    root->show();
    return 0;
}
