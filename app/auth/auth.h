#pragma once
// The account client: one HTTP POST of a JSON object per account operation,
// the stored sign-in identity, the step into the home screen and the repair of
// the server host. Shared by the sign-in pages, two-step verification and the
// account settings.
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace tivu
{

class Page;
class TextField;

// Entry names of the stored identity. The token lives in protected storage,
// the rest in the preference store.
namespace authkey
{
inline const QString token = QStringLiteral("tivu_token");
inline const QString email = QStringLiteral("tivu_email");
inline const QString phone = QStringLiteral("tivu_phone");
inline const QString id = QStringLiteral("tivu_id");
inline const QString host = QStringLiteral("tivu_host");
} // namespace authkey

// What every account call yields: "status" first (the HTTP status, or 0 when no
// usable reply arrived), then every member of the reply object, so a member
// "status" of the reply replaces the code.
class AuthResult
{
public:
    AuthResult();
    explicit AuthResult(nlohmann::json map);
    // Exactly {"status": 0, "error": "Sunucuya ulaşılamadı: " + why}.
    static AuthResult failure(const QString &why);

    const nlohmann::json &map() const { return _map; }
    // "status" when it is an integer.
    std::optional<qint64> status() const;
    bool is200() const { return status() == 200; }
    // True only for the JSON boolean true.
    bool flag(const char *key) const;
    // A text member.
    std::optional<QString> text(const char *key) const;
    // A text member, or a number written as text (integers without a fraction).
    std::optional<QString> asText(const char *key) const;
    // The reply's "error" text, or fallback.
    QString error(const QString &fallback) const;

private:
    nlohmann::json _map;
};

using AuthDone = std::function<void(const AuthResult &)>;

// POSTs body to httpBase + "/auth/" + path, with no time limit unless one is
// given. done runs once, later, on the UI thread, unless context has been
// destroyed by then (which also cancels the request). Never fails: every
// failure arrives as AuthResult::failure.
void _post(const QString &path, const nlohmann::ordered_json &body, QObject *context, AuthDone done,
           int timeoutMs = 0);

// Password change and account deletion end like any failure after this long
// (20 s; tests shorten it).
int accountRequestTimeoutMs();
void setAccountRequestTimeoutMs(int ms);

// The repaired server host: the default host for empty input, local, private,
// dotted-quad and port-carrying hosts; otherwise the text without scheme and
// trailing slashes, in its own letter case.
QString healHost(const std::optional<QString> &text);

// The stored token; none when absent, unreadable or empty.
std::optional<QString> sessionToken();

// The identity a successful sign-in reply carries; none when it lacks a
// non-empty "token" or an "email" text.
struct SessionIdentity {
    QString token;
    QString email;
    std::optional<QString> phone;
    std::optional<QString> tivuId;
};
std::optional<SessionIdentity> sessionFromReply(const AuthResult &reply);

// Stores the identity (token, e-mail, phone or its removal, id or its removal),
// puts it into the service, registers it with the server and runs the push hook.
// Stops at the first failed write and returns false; nothing in memory changes then.
bool _saveSession(const QString &token, const QString &email, const std::optional<QString> &phone,
                  const std::optional<QString> &tivuId);
bool _saveSession(const SessionIdentity &identity);

// Ends the session: removes the stored token, closes the connection without
// reconnecting, and forgets the token and the server-fed state held in memory.
// E-mail, phone, id and host stay stored. False when the token could not be
// removed: the session then goes on untouched.
// With forgetAccount (a deleted account) the stored e-mail, phone and id go
// too, and the service drops the rest of the account's data on this device
// (TivuService::endSession); the host and the device key stay.
bool clearSession(bool forgetAccount = false);
// The in-memory half of clearSession.
void _endServerSession();

// The page that _goHome shows: the home route's (made inside parent, the
// navigator's page parent, so it is styled once: moving a finished page in
// would restyle all of it), else an empty page titled "Tivu".
Page *makeHomeScreen(QWidget *parent = nullptr);

// Replaces the whole navigation stack of from with the home screen; nothing when
// from has left its stack.
void _goHome(Page *from);
// Sign-out (and the last step of account deletion): clearSession, then the
// sign-in page alone on the stack of from; when the token could not be removed,
// a message bar says so and from stays.
void authSignOut(Page *from);

// POST "changepw", ending after accountRequestTimeoutMs(); a 200 reply with a
// new token replaces the stored one and the one held in memory (the running
// connection keeps the one it was opened with).
void authChangePassword(const QString &oldPassword, const QString &newPassword, QObject *context,
                        AuthDone done);
// Whether the last new token could not be written to protected storage: it is
// held in memory for this run, and written again when the next change starts.
bool authTokenUnsaved();
// Drops a held token (the session ends).
void _forgetUnsavedToken();
// POST "delete", ending after accountRequestTimeoutMs(); a 200 reply ends the
// session and forgets the account on this device (clearSession(true)) before
// done runs. When the token cannot be removed, done gets a failure instead of
// the 200, and the session goes on. A 200 whose decrypted copies on this device
// could not all be removed carries "filesLeft" true.
void authDeleteAccount(QObject *context, AuthDone done);

// Two-step verification, each with the stored token.
void auth2faStatus(QObject *context, AuthDone done);
void auth2faSetup(QObject *context, AuthDone done);
void auth2faEnable(const QString &code, QObject *context, AuthDone done);
void auth2faDisable(const QString &code, QObject *context, AuthDone done);

// The common field of the sign-in pages: label, grey leading icon, filled and rounded.
TextField *_dec(const QString &label, const QString &iconName, QWidget *parent = nullptr);
// A verification-code field: large, widely spaced, centred, at most maxLength (0: no limit).
TextField *_codeField(const QString &label, const QString &iconName, int maxLength,
                      QWidget *parent = nullptr);

} // namespace tivu
