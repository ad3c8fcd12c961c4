/*
 * Builds the brand title as a plain QLabel reading "Tivu" under the given parent.
 */
#include "ui/theme.h"

#include <QLabel>

namespace tivu {
void installTheme(QApplication &) {}
QWidget *brandTitle(double, QWidget *parent)
{
    return new QLabel(QStringLiteral("Tivu"), parent);
}
}
