#include "entry.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    if (tivu_app_main() != 0)
        return 1;
    return qapp.exec();
}
