#pragma once
// The connection and the signed-in account as the server told them: the
// fields the connection, the opening commands and sign-out work on.
#include <QDateTime>
#include <QString>

#include <optional>

#include "config.h"
#include "core/service/reply_matcher.h"

namespace tivu
{

struct SessionState {
    QString host = QString::fromUtf8(config::kDefaultHost);
    QDateTime lastRx =
        QDateTime::currentDateTimeUtc(); // time of the last frame (UTC); from the service's clock
    bool _connecting = false;
    bool connected = false;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> tivuId;
    std::optional<QString> token;
    std::optional<bool> notifPreviewSent;
    std::optional<QString> displayName;
    std::optional<QString> address;
    std::optional<QString> server;
    bool noAdd = false;
    bool hadState = false;
    // Requests whose replies name no group or organisation, in the order they went out.
    ReplyMatcher _replies;
};

} // namespace tivu
