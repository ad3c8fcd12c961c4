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

} // namespace tivu::scaffoldstexts
