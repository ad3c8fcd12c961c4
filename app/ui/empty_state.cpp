/*
 * Builds one column with equal stretches above and below, so the icon, title and subtitle stay
 * vertically centred in whatever height the panel gets. The icon is tinted into a 54 px pixmap
 * once, at construction, using the device pixel ratio of that moment, and a null icon hides its
 * label. The subtitle hides whenever its text is empty, both at construction and in setSubtitle.
 */
#include "ui/empty_state.h"

#include "ui/kit_style.h"
#include "ui/palette.h"
#include "ui/plain_label.h"
#include "ui/text_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tivu
{

EmptyState::EmptyState(const QIcon &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), _title(new PlainLabel(title, this)), _subtitle(new PlainLabel(subtitle, this))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(30, 30, 30, 30);
    col->setSpacing(0);
    col->addStretch(1);
    auto *pic = new QLabel(this);
    pic->setPixmap(kit::tinted(icon, palette::divider, 54, devicePixelRatioF()));
    pic->setAlignment(Qt::AlignCenter);
    pic->setVisible(!icon.isNull());
    col->addWidget(pic);
    col->addSpacing(14);
    applyTextStyle(_title, TextStyle::heading());
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    col->addWidget(_title);
    col->addSpacing(6);
    applyTextStyle(_subtitle, TextStyle::muted());
    _subtitle->setAlignment(Qt::AlignCenter);
    _subtitle->setWordWrap(true);
    _subtitle->setVisible(!subtitle.isEmpty());
    col->addWidget(_subtitle);
    col->addStretch(1);
}

void EmptyState::setTitle(const QString &title)
{
    // Unlike the subtitle, the title stays visible even when its text is empty.
    _title->setText(title);
}

void EmptyState::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
}

QString EmptyState::title() const
{
    return _title->text();
}

QString EmptyState::subtitle() const
{
    return _subtitle->text();
}

} // namespace tivu
