#pragma once
#include <QString>
#include <QUrl>

namespace tivu
{

// True when host (a name or address, optionally with ":port") is one of the
// loopback hosts 127.0.0.1, [::1] or localhost, matched exactly. Only these are
// reached without TLS: anything else would carry the token and every message's
// metadata across a network in clear.
bool isLoopbackHost(const QString &host);

// base ("https://" + host, or the socket's) as an address of scheme and authority
// only; empty when the host text makes more of it (a user part, a path, a query),
// so nothing built on top of it can point the token or a password at another host.
QUrl serverBase(const QString &base);

} // namespace tivu
