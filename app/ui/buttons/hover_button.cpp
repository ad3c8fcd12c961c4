/*
 * Keeps _hover in step with the pointer for the subclasses' paint code and repaints on each
 * change. Enter or Return on an enabled button clicks it; every other key goes to QAbstractButton,
 * which handles Space.
 */
#include "ui/buttons/hover_button.h"

#include <QKeyEvent>

namespace tivu
{

HoverButton::HoverButton(QWidget *parent) : QAbstractButton(parent) {}

void HoverButton::enterEvent(QEnterEvent *e)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void HoverButton::leaveEvent(QEvent *e)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void HoverButton::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && isEnabled()) {
        e->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

} // namespace tivu
