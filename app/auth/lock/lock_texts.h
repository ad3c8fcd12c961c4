/*
 * Returns each text of the app lock as a QString built from a literal on every call; the lock,
 * set-PIN, verify-PIN and settings pages read their titles, subtitles and errors from here.
 */
#pragma once
// Texts of the app lock, in one place.
#include <QString>

namespace tivu::locktexts
{

// App lock.
inline QString enterPin()
{
    return QStringLiteral("PIN gir");
}
inline QString toUnlock()
{
    return QStringLiteral("Kilidi açmak için");
}
// Shown for a Wrong verdict, which also covers the case where no verifier is stored.
inline QString wrongPin()
{
    return QStringLiteral("Yanlış PIN");
}
// The stored verifier could not be read (it is asked for again at the next attempt).
inline QString lockUnreadable()
{
    return QStringLiteral("Kilit bilgisi okunamadı");
}
inline QString setPinTitle()
{
    return QStringLiteral("Ekran kilidi PIN");
}
inline QString newPin()
{
    return QStringLiteral("Yeni PIN belirle");
}
inline QString repeatPin()
{
    return QStringLiteral("PIN'i tekrar gir");
}
// Subtitle of the set-PIN pad, matching the pad's four-digit entry.
inline QString fourDigits()
{
    return QStringLiteral("4 haneli");
}
inline QString pinMismatch()
{
    return QStringLiteral("PIN'ler uyuşmadı, tekrar dene");
}
// Shown when Lock::setPin reports false; the set-PIN page then starts over from the first entry.
inline QString pinNotSaved()
{
    return QStringLiteral("PIN kaydedilemedi, tekrar dene");
}
inline QString verifyPinTitle()
{
    return QStringLiteral("PIN doğrula");
}
inline QString currentPin()
{
    return QStringLiteral("Mevcut PIN");
}
inline QString toDisableLock()
{
    return QStringLiteral("Kilidi kapatmak için");
}
inline QString lockSettingsTitle()
{
    return QStringLiteral("Ekran kilidi");
}
// Title of the switch row; the same words as the page title.
inline QString lockSwitch()
{
    return QStringLiteral("Ekran kilidi");
}
inline QString lockSwitchSub()
{
    return QStringLiteral("Uygulama her açıldığında PIN sorulur");
}
inline QString changePin()
{
    return QStringLiteral("PIN'i değiştir");
}
inline QString lockNote()
{
    return QStringLiteral(
        "PIN cihazında güvenli (hash'li) saklanır. Unutursan uygulamayı silip yeniden kurman gerekir.");
}

} // namespace tivu::locktexts
