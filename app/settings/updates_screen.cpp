// The updates page: the built-in version and the manual check.
#include "settings/account_screens.h"
#include "settings/settings_kit.h"
#include "settings/settings_texts.h"
#include "settings/update_service.h"

#include <QLabel>

namespace tivu
{

Page *makeUpdatesScreen()
{
    auto *p = new SettingsPage(settingstexts::updates());
    p->setObjectName(QStringLiteral("UpdatesScreen"));
    p->add(new NavRow(QStringLiteral("info"), settingstexts::currentVersion(),
                      QStringLiteral("v") + kVersionName));
    p->add(new NavRow(QStringLiteral("system_update"), settingstexts::checkUpdates(),
                      settingstexts::checkUpdatesSubtitle(), {}, [p] {
                          showSettingsSnack(p, settingstexts::checking());
                          UpdateService::checkManual(p);
                      }));
    // Stored only: there is no check at start.
    p->add(ToggleRow::bound(settingstexts::autoUpdate(), QStringLiteral("app.autoUpdate"),
                            settingstexts::soon()));
    p->add(makeNote(settingstexts::updatesNote()));
    return p;
}

} // namespace tivu
