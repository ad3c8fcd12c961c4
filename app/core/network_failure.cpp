/*
 * Maps a failed request's result to the text a user reads, choosing a fixed text for each known
 * failure kind before falling back to the result's own error.
 */
#include "core/network_failure.h"

#include "core/core_texts.h"

namespace tivu
{

QString networkFailureText(const HttpResult &result)
{
    switch (result.failure) {
    case HttpFailure::HostNotFound:
        return coretexts::netHostNotFound();
    case HttpFailure::ConnectionRefused:
        return coretexts::netRefused();
    case HttpFailure::TimedOut:
        return coretexts::netTimedOut();
    case HttpFailure::Tls:
        return coretexts::netTls();
    case HttpFailure::NoNetwork:
        return coretexts::netNoNetwork();
    case HttpFailure::None:
    case HttpFailure::TooLarge:
    case HttpFailure::Other:
        break;
    }
    // None, TooLarge and Other land here, and an empty error string falls back to the general
    // no-reply text.
    return result.error.isEmpty() ? coretexts::netNoReply() : result.error;
}

} // namespace tivu
