#include "auth/home_placeholder.h"

#include "auth/auth.h"
#include "auth/texts.h"
#include "core/tivu_service.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace tivu {

HomePlaceholder::HomePlaceholder(QWidget *parent)
    : Page(authtext::appTitle(), parent)
{
    setTitleWidget(brandTitle(20));
    addAction(icon(QStringLiteral("logout")), authtext::signOut(), [this] { authSignOut(this); });
    tivu().connect();
}

Page *_defaultHomeScreen()
{
    return new HomePlaceholder;
}

} // namespace tivu
