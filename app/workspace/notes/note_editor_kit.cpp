/*
 * Holds two helpers shared by the note editor's rows: emptying a row's layout, and building a
 * styled tag or link chip whose text shows as written.
 */
#include "workspace/notes/note_editor_kit.h"
#include "workspace/workspace_style.h"

#include <QLayout>
#include <QPushButton>
#include <QWidget>

namespace tivu::note_editor_kit
{

// Takes items from the front until the layout is empty, deleting each item and its widget. Spacers
// and stretches have no widget, and deleting that null pointer does nothing. A widget without a
// layout is left as it is.
void clearRow(QWidget *w)
{
    if (QLayout *l = w->layout()) {
        while (QLayoutItem *it = l->takeAt(0)) {
            delete it->widget();
            delete it;
        }
    }
}

QPushButton *chip(const QString &text, const QString &name)
{
    // "&" would mark a shortcut: a tag or a link is shown as written.
    auto *b = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%2;border-radius:12px;padding:3px 10px;}")
            .arg(cssColour(wscolour::kChipShade), kTeal.name()));
    return b;
}

} // namespace tivu::note_editor_kit
