#pragma once
// The first page: restores the stored host and sign-in identity into the
// service without asking the server, then puts the home screen (a stored
// non-empty token) or the sign-in page in its place. It decides once.
#include "ui/page.h"

#include <optional>

namespace tivu
{

class AuthGate : public Page
{
    Q_OBJECT
public:
    explicit AuthGate(QWidget *parent = nullptr);

    // Repairs and restores the host, then the token, e-mail, phone and id;
    // true when a session exists (the push hook has then run).
    static bool restoreSession();

    // Decides now (otherwise it happens on the next turn of the event loop).
    void decide();
    // None until decided.
    std::optional<bool> signedIn() const { return _signedIn; }

private:
    std::optional<bool> _signedIn;
};

} // namespace tivu
