/*
 * Adds a centred head to a column in a fixed order: a gap, an avatar of radius 46, the name
 * wrapped to at most two lines, a small gap, then the subtitle. It returns the three widgets so
 * callers can restyle them or rewrite their text.
 */
#include "messaging/contacts/info_header.h"

#include "messaging/contacts/contact_style.h"
#include "ui/style/scale.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/plain_label.h"

#include <QVBoxLayout>

namespace tivu
{

InfoHeader addInfoHeader(QVBoxLayout *col, QWidget *canvas, const QString &name, const QColor &avatarColour,
                         const QString &subtitle)
{
    InfoHeader h;
    col->addSpacing(kit::space::l);
    h.avatar = new Avatar(name, avatarColour, canvas);
    h.avatar->setRadius(46);
    col->addWidget(h.avatar, 0, Qt::AlignHCenter);
    col->addSpacing(kit::space::m);
    h.name = styledLabel(name, contact_style::kInfoName, canvas);
    h.name->setAlignment(Qt::AlignCenter);
    h.name->setWordWrap(true);
    h.name->setMaxLines(2);
    h.name->setContentsMargins(kit::space::l, 0, kit::space::l, 0);
    col->addWidget(h.name);
    col->addSpacing(kit::space::xxs);
    // Created even for an empty subtitle, since GroupInfoScreen later fills it with the member
    // count.
    h.subtitle = styledLabel(subtitle, contact_style::kInfoSubtitle, canvas);
    h.subtitle->setAlignment(Qt::AlignCenter);
    col->addWidget(h.subtitle);
    return h;
}

} // namespace tivu
