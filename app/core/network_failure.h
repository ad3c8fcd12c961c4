#pragma once
// The words a user reads for a request that got no reply. Every text shown after
// "Sunucuya ulaşılamadı: " (or any other such prefix) comes from here, so the
// common network failures read in Turkish; the toolkit's own text is kept only
// for the rare ones that have no Turkish text of their own.
#include "platform/net/http_client.h"

#include <QString>

namespace tivu
{

// Turkish for the failure's kind, else the result's own error text (or a
// general Turkish text when it has none).
QString networkFailureText(const HttpResult &result);

} // namespace tivu
