#pragma once
// The assistant's send states and conversation phases.
#include <QString>

#include <optional>

namespace tivu
{

// Stored by value name. User messages go sending -> sent or failed; the
// assistant's own messages are created received.
enum class QiroSendStatus { sending, sent, failed, received };

// The conversation's activity. streaming and error exist as values but no
// operation enters them.
enum class QiroPhase { idle, listening, thinking, streaming, completed, error };

// "sending", "sent", "failed", "received".
QString qiroStatusName(QiroSendStatus status);
// The status whose value name equals the word exactly; none for any other word.
std::optional<QiroSendStatus> qiroStatusFrom(const QString &word);

} // namespace tivu
