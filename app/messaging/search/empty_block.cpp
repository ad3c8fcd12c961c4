/*
 * Builds the centred block for an empty list. Stretches above and below keep the icon and lines in
 * the vertical middle, and huge margins on every side hold them off the edges.
 */
#include "messaging/search/empty_block.h"

#include "messaging/home/home_style.h"
#include "messaging/search/search_style.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/scale.h"
#include "ui/widgets/plain_label.h"

#include <QVBoxLayout>

namespace tivu
{

QWidget *emptyBlock(const QString &icon, const QString &text, const QString &hint, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(kit::space::huge, kit::space::huge, kit::space::huge, kit::space::huge);
    col->setSpacing(0);
    col->addStretch(1);
    col->addWidget(iconLabel(icon, 54, home_style::emptyIcon, w), 0, Qt::AlignHCenter);
    col->addSpacing(kit::space::ml);
    auto *line = styledLabel(text, search_style::kEmptyText, w);
    // The object names let the labels be looked up by name, for example with findChild.
    line->setObjectName(QStringLiteral("emptyText"));
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    col->addWidget(line);
    // With an empty hint, the second label and its gap are left out entirely, so only the icon and
    // one line show.
    if (!hint.isEmpty()) {
        col->addSpacing(kit::space::xs);
        auto *sub = styledLabel(hint, search_style::kEmptyHint, w);
        sub->setObjectName(QStringLiteral("emptyHint"));
        sub->setAlignment(Qt::AlignHCenter);
        sub->setWordWrap(true);
        col->addWidget(sub);
    }
    col->addStretch(1);
    return w;
}

} // namespace tivu
