/*
 * Declares theme installation and a brand-title widget maker in namespace tivu.
 */
#pragma once
#include <QApplication>
#include <QWidget>

namespace tivu {
void installTheme(QApplication &app);
QWidget *brandTitle(double size, QWidget *parent = nullptr);
}
