// The updates page: the built-in version and the manual check.
#include "settings/account_screens.h"
#include "settings/settings_kit.h"
#include "settings/update_service.h"

#include <QLabel>

namespace tivu
{

Page *makeUpdatesScreen()
{
    auto *p = new SettingsPage(QStringLiteral("Uygulama güncellemeleri"));
    p->setObjectName(QStringLiteral("UpdatesScreen"));
    p->add(new NavRow(QStringLiteral("info"), QStringLiteral("Mevcut sürüm"),
                      QStringLiteral("v") + kVersionName));
    p->add(new NavRow(QStringLiteral("system_update"), QStringLiteral("Güncellemeleri denetle"),
                      QStringLiteral("Sunucudaki son sürümü sorgula"), {}, [p] {
                          showSettingsSnack(p, QStringLiteral("Denetleniyor…"));
                          UpdateService::checkManual(p);
                      }));
    // Stored only: there is no check at start.
    p->add(ToggleRow::bound(QStringLiteral("Otomatik güncelleme bildirimi"), QStringLiteral("app.autoUpdate"),
                            QStringLiteral("Yakında")));
    p->add(makeNote(QStringLiteral("Güncellemeleri buradan denetleyebilirsin.")));
    return p;
}

} // namespace tivu
