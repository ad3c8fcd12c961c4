/*
 * Two shared builders for the contact pages: a stylesheet-outlined push button, and a scrolling
 * page body whose inner column can be capped in width and centred. scrollingColumn installs body's
 * layout, and Qt gives a widget only one. It therefore belongs on a body that has no layout yet.
 */
#include "messaging/contacts/contact_style.h"

#include "ui/style/icons.h"
#include "ui/style/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu::contact_style
{

QPushButton *outlinedButton(const QString &iconName, const QString &text, const QColor &outline,
                            const QColor &textColor, int padding, QWidget *parent)
{
    // The icon is tinted with the text colour, so icon and label match.
    auto *b = new QPushButton(icon(iconName, textColor), text, parent);
    theme::setRole(b, theme::role::outlined);
    // The two colour names fill %1 and %2; the second arg call fills %3, so a padding of 16
    // becomes "16px".
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; color: %2; padding: %3px; }")
                         .arg(outline.name(), textColor.name())
                         .arg(padding));
    b->setCursor(Qt::PointingHandCursor);
    // An expanding width makes the button span the column, while its height stays fixed.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

QVBoxLayout *scrollingColumn(QWidget *body, int margins, QScrollArea **area, int maxWidth)
{
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With a resizable widget and no horizontal bar, the content always follows the viewport's
    // width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and both canvases stay unfilled so the page's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *outerCanvas = new QWidget;
    outerCanvas->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(outerCanvas);
    row->setContentsMargins(0, 0, 0, 0);
    auto *canvas = new QWidget(outerCanvas);
    canvas->setAutoFillBackground(false);
    // A maxWidth of 0 or below leaves the column uncapped.
    if (maxWidth > 0)
        canvas->setMaximumWidth(maxWidth);
    // The side stretches take only what the column cannot.
    row->addStretch(1);
    // With a 1000 px row and a 640 px cap, the column stops at 640 and the two sides split the
    // remaining 360 evenly.
    row->addWidget(canvas, 1000);
    row->addStretch(1);
    auto *col = new QVBoxLayout(canvas);
    col->setContentsMargins(margins, margins, margins, margins);
    col->setSpacing(0);
    scroll->setWidget(outerCanvas);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);
    // The scroll area is handed back only when the caller asks for it.
    if (area)
        *area = scroll;
    return col;
}

} // namespace tivu::contact_style
