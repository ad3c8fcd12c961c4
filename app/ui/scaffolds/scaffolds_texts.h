#pragma once
// Texts of the dialogs and forms, and the action words every menu and dialog shares.
#include <QString>

namespace tivu::scaffoldstexts
{

// --- form dialog ---
inline QString discardQuestion()
{
    return QStringLiteral("Değişiklikler kaydedilmedi. Çıkılsın mı?");
}
inline QString discard()
{
    return QStringLiteral("Çık");
}

// --- buttons and menu entries every family shares ---
inline QString saveAction()
{
    return QStringLiteral("Kaydet");
}
inline QString formCancel()
{
    return QStringLiteral("İptal");
}
inline QString okAction()
{
    return QStringLiteral("Tamam");
}
inline QString createAction()
{
    return QStringLiteral("Oluştur");
}
inline QString cancelAction()
{
    return QStringLiteral("Vazgeç");
}
inline QString deleteAction()
{
    return QStringLiteral("Sil");
}
inline QString copyAction()
{
    return QStringLiteral("Kopyala");
}
inline QString closeAction()
{
    return QStringLiteral("Kapat");
}

// --- offline empty states ---
// An empty list shown while offline: it may only not have come yet.
inline QString offlineEmptyTitle()
{
    return QStringLiteral("Çevrimdışı");
}
inline QString offlineEmptyText()
{
    return QStringLiteral("Bağlantı gelince burası yüklenir");
}
// The same in one line, where an empty list shows one.
inline QString offlineEmptyLine()
{
    return offlineEmptyTitle() + QStringLiteral(" — ") + offlineEmptyText().toLower();
}

} // namespace tivu::scaffoldstexts
