/*
 * Keeps only the settings side of push operations: resetting a sound empties its settings path and
 * then calls the hook, which does nothing, while picking a sound always reports false and the
 * background handler only works out a call title.
 */
#include "core/push_service.h"

#include "core/app_settings.h"
#include "core/core_texts.h"

namespace tivu
{

void pushPlatformHook() {}

void PushService::resetMessageSound()
{
    settings().setStr(QStringLiteral("ntf.soundPath"), QString());
    pushPlatformHook();
}

void PushService::resetCallSound()
{
    settings().setStr(QStringLiteral("ntf.ringtonePath"), QString());
    pushPlatformHook();
}

bool PushService::pickMessageSound(bool)
{
    return false;
}

std::optional<QString> pushCallTitle(const QMap<QString, QString> &data)
{
    const QString screen = data.value(QStringLiteral("screen"));
    const bool group = screen == QLatin1String("group_call");
    // Any screen value other than the two call screens, a missing one included, yields no title.
    if (!group && screen != QLatin1String("incoming_call"))
        return std::nullopt;
    // Only a missing member falls back; an empty one stays empty.
    const auto member = [&data](const QString &key, const QString &fallback) {
        const auto it = data.constFind(key);
        return it == data.constEnd() ? fallback : it.value();
    };
    const QString from = member(QStringLiteral("fromName"), coretexts::appName());
    if (!group)
        return from;
    // A group call reads as the group name, a middle dot, then the caller's name.
    return member(QStringLiteral("groupName"), coretexts::groupFallbackName()) + QStringLiteral(" · ") + from;
}

void _pushBgHandler(const QMap<QString, QString> &data)
{
    const std::optional<QString> title = pushCallTitle(data);
    if (!title)
        return;
    // No notification channel exists to show it on.
}

} // namespace tivu
