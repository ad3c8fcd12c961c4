#pragma once
// The app lock's stored state: the switch "lock_enabled" in the preference
// store and the PIN's verifier "lock_pin" in protected storage. The verifier is
// a salted, deliberately slow hash (Argon2id), worked out off the UI thread.
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

class QObject;

namespace tivu
{

class Lock
{
public:
    Lock() = delete;

    using Done = std::function<void(bool)>;

    enum class Verdict {
        Right,
        Wrong,      // also when no verifier is stored
        Unreadable, // protected storage could not be read: no answer either way
    };
    using VerdictDone = std::function<void(Verdict)>;

    static inline const QString enabledKey = QStringLiteral("lock_enabled");
    static inline const QString pinKey = QStringLiteral("lock_pin");

    // "lock_enabled"; false when missing.
    static bool enabled();
    // done(true) when pin matches the stored verifier; false without one. done
    // runs later on the UI thread, and not at all once context is gone.
    static void check(const QString &pin, QObject *context, Done done);
    // The same with the third outcome: the verifier could not be read. Every
    // call reads protected storage again, so a store that answers later is seen.
    static void verify(const QString &pin, QObject *context, VerdictDone done);
    // Stores the verifier of pin, then switches the lock on; done(false) when
    // the verifier could not be made or stored (the switch is then left alone).
    static void setPin(const QString &pin, QObject *context, Done done);
    // Switches the lock off and, once that is on disk, removes the verifier;
    // false when the switch could not be stored (the verifier then stays) or
    // the verifier could not be removed.
    static bool disable();

    // The verifier of a PIN (an Argon2id string with its own random salt); none on failure.
    static std::optional<QString> _h(const QString &pin);
    static bool _matches(const QString &verifier, const QString &pin);

    // The hash's cost. Tests lower it; verifiers carry their own cost, so
    // ones made at any cost still verify.
    static void setHashCost(unsigned long long opsLimit, std::size_t memLimit);
    static void resetHashCost();
};

} // namespace tivu
