#include "messaging/search/empty_block.h"

#include "messaging/home_style.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/plain_label.h"

#include <QVBoxLayout>

namespace tivu
{

QWidget *emptyBlock(const QString &icon, const QString &text, const QString &hint, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(30, 30, 30, 30);
    col->setSpacing(0);
    col->addStretch(1);
    col->addWidget(iconLabel(icon, 54, home_style::emptyIcon, w), 0, Qt::AlignHCenter);
    col->addSpacing(14);
    auto *line = new PlainLabel(text, w);
    line->setObjectName(QStringLiteral("emptyText"));
    line->setColor(kit::muted());
    line->setPixelSize(14);
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    col->addWidget(line);
    if (!hint.isEmpty()) {
        col->addSpacing(6);
        auto *sub = new PlainLabel(hint, w);
        sub->setObjectName(QStringLiteral("emptyHint"));
        sub->setColor(kit::muted());
        sub->setPixelSize(12.5);
        sub->setAlignment(Qt::AlignHCenter);
        sub->setWordWrap(true);
        col->addWidget(sub);
    }
    col->addStretch(1);
    return w;
}

} // namespace tivu
