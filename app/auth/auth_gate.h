#pragma once
// The sign-in decision: restores the stored host and sign-in identity into the
// service without asking the server, and leads to the home screen (a stored
// non-empty token) or the sign-in page. As a page it shows progress until it
// decides, once, and then puts that page in its place.
#include "ui/frame/page.h"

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
    // The page a decision leads to, made inside parent.
    static Page *pageFor(bool signedIn, QWidget *parent);

    // Decides now (otherwise it happens on the next turn of the event loop).
    void decide();
    // None until decided.
    std::optional<bool> signedIn() const { return _signedIn; }

private:
    std::optional<bool> _signedIn;
};

} // namespace tivu
