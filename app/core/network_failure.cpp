#include "core/network_failure.h"

#include "core/core_texts.h"

namespace tivu
{

QString networkFailureText(const HttpResult &result)
{
    switch (result.failure) {
    case HttpFailure::HostNotFound:
        return texts::netHostNotFound();
    case HttpFailure::ConnectionRefused:
        return texts::netRefused();
    case HttpFailure::TimedOut:
        return texts::netTimedOut();
    case HttpFailure::Tls:
        return texts::netTls();
    case HttpFailure::NoNetwork:
        return texts::netNoNetwork();
    case HttpFailure::None:
    case HttpFailure::TooLarge:
    case HttpFailure::Other:
        break;
    }
    return result.error.isEmpty() ? texts::netNoReply() : result.error;
}

} // namespace tivu
