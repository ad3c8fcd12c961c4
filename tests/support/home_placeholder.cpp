/*
 * Builds the home page the sign-in tests use in place of the real one, and swaps it into the home
 * route.
 */
#include "support/home_placeholder.h"

#include "auth/auth.h"
#include "auth/auth_texts.h"
#include "core/core_texts.h"
#include "core/service/tivu_service.h"
#include "ui/frame/routes.h"
#include "ui/style/icons.h"
#include "ui/style/theme.h"
#include "ui/widgets/brand_title.h"

#include <QHBoxLayout>

namespace tivu
{

HomePlaceholder::HomePlaceholder(QWidget *parent) : Page(coretexts::appName(), parent)
{
    // The brand keeps its own size at the start of the bar.
    auto *title = new QWidget;
    // Zero margins keep the brand flush with the bar's edges.
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(brandTitle(20));
    row->addStretch(1);
    setTitleWidget(title);
    // The lambda passes this page to authSignOut, so sign-out starts from the home page itself.
    addAction(icon(QStringLiteral("logout")), authtexts::signOut(), [this] { authSignOut(this); });
    tivu().connect();
}

void useHomePlaceholder()
{
    // From now on each call of the home route makes a new placeholder with the parent it is given.
    routes().home = [](QWidget *parent) -> Page * { return new HomePlaceholder(parent); };
}

} // namespace tivu
