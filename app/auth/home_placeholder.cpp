#include "auth/home_placeholder.h"

#include "auth/auth.h"
#include "auth/texts.h"
#include "core/tivu_service.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>

namespace tivu
{

HomePlaceholder::HomePlaceholder(QWidget *parent) : Page(authtext::appTitle(), parent)
{
    // The brand keeps its own size at the start of the bar.
    auto *title = new QWidget;
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(brandTitle(20));
    row->addStretch(1);
    setTitleWidget(title);
    addAction(icon(QStringLiteral("logout")), authtext::signOut(), [this] { authSignOut(this); });
    tivu().connect();
}

Page *_defaultHomeScreen(QWidget *parent)
{
    return new HomePlaceholder(parent);
}

} // namespace tivu
