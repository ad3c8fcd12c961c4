#pragma once
// Texts of the core service that end up on screen.
#include <QString>

namespace tivu::texts
{

// A message that could not be opened.
inline QString lockFailed()
{
    return QStringLiteral("🔒 (çözülemedi)");
}
// A group message whose key has not arrived yet.
inline QString lockAwaitingKey()
{
    return QStringLiteral("🔒 (şifre anahtarı bekleniyor)");
}
// Chat preview of a message with an attachment: this, then the file name.
inline QString attachmentPrefix()
{
    return QStringLiteral("📎 ");
}

// An offline text that only lives in memory: the stored outbox could not be written.
inline QString outboxNotSaved()
{
    return QStringLiteral("Mesaj diske kaydedilemedi; uygulama kapanırsa gönderilmeyebilir");
}

} // namespace tivu::texts
