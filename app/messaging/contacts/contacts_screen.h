#pragma once
// "Kişileri bul": address-book matching. The desktop has no address book, so
// the page always says so and offers an invitation instead.
#include <QString>

#include "ui/frame/page.h"

namespace tivu
{

class FloatingButton;
class PlainLabel;

class ContactsScreen : public Page
{
    Q_OBJECT
public:
    explicit ContactsScreen(QWidget *parent = nullptr);

    // The address-book pass: here it only sets the error text.
    void _scan();
    bool isLoading() const { return _loading; }
    QString errorText() const { return _error; }
    FloatingButton *inviteButton() const { return _fab; }

private:
    bool _loading = true;
    QString _error;
    PlainLabel *_errorLabel = nullptr;
    FloatingButton *_fab = nullptr;
};

} // namespace tivu
