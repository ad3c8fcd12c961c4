/*
 * Provides the pop-up row menu. Each entry's callback is posted to the application's event queue
 * when chosen, and entries flagged "danger" are painted in the palette's danger colour through
 * initStyleOption.
 */
#include "workspace/calendar/calendar_menu.h"

#include "ui/style/palette.h"

#include <QCoreApplication>
#include <QStyleOptionMenuItem>

namespace tivu
{

RowMenu::RowMenu(QWidget *parent) : QMenu(parent)
{
    // Each menu frees itself once closed, so callers need not keep or delete it.
    setAttribute(Qt::WA_DeleteOnClose);
}

QAction *RowMenu::addEntry(const QString &text, std::function<void()> onChosen)
{
    QAction *a = addAction(text);
    // Queued: the menu closes (and may be deleted) before the choice acts.
    connect(a, &QAction::triggered, this,
            [f = std::move(onChosen)] { QMetaObject::invokeMethod(qApp, f, Qt::QueuedConnection); });
    return a;
}

QAction *RowMenu::addDangerEntry(const QString &text, std::function<void()> onChosen)
{
    QAction *a = addEntry(text, std::move(onChosen));
    a->setProperty("danger", true);
    return a;
}

QAction *RowMenu::entry(const QString &text) const
{
    // Returns the first non-separator action with exactly this text.
    for (QAction *a : actions())
        if (!a->isSeparator() && a->text() == text)
            return a;
    return nullptr;
}

void RowMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    // The flag set by addDangerEntry. Every text role is recoloured, including the highlighted
    // one, so the entry stays red under the mouse.
    if (action && action->property("danger").toBool()) {
        for (auto role :
             {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
            option->palette.setColor(role, palette::danger);
    }
}

} // namespace tivu
