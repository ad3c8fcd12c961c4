#pragma once
// "Kişi Ekle": adds a contact by any identifier the server accepts, shows the
// user's own number and QR code so that others can add them, and opens the
// camera scanner for another user's code. Follows the service's changes (the
// number, the e-mail and the address).
#include <QString>

#include "ui/frame/page.h"
#include "ui/widgets/soft_card.h"

class QLineEdit;
class QPushButton;

namespace tivu
{

class IconButton;
class PlainLabel;
class QrView;
class SoftCard;
class Spinner;
class TextButton;

class AddContactScreen : public Page
{
    Q_OBJECT
public:
    explicit AddContactScreen(QWidget *parent = nullptr);

    // Adds by the trimmed text; nothing for a blank one.
    void _add(const QString &text);
    // Opens the scanner; a code it returns is added.
    void _scan();

    QLineEdit *field() const { return _field; }
    IconButton *addButton() const { return _addButton; }
    QPushButton *scanButton() const { return _scanButton; }
    // The own-number card, hidden without a public number.
    SoftCard *ownCard() const { return _card; }
    PlainLabel *numberLabel() const { return _number; }
    PlainLabel *emailLabel() const { return _email; }
    QrView *qrView() const { return _qr; }
    Spinner *qrSpinner() const { return _spinner; }
    // The area of the spinner, shown while the address has not come.
    QWidget *qrWaiting() const { return _qrWaiting; }
    TextButton *copyAddressButton() const { return _copyAddress; }

private:
    void _refresh();

    QLineEdit *_field = nullptr;
    IconButton *_addButton = nullptr;
    QPushButton *_scanButton = nullptr;
    SoftCard *_card = nullptr;
    PlainLabel *_number = nullptr;
    PlainLabel *_email = nullptr;
    QWidget *_qrBox = nullptr;
    QWidget *_qrWaiting = nullptr;
    QrView *_qr = nullptr;
    Spinner *_spinner = nullptr;
    TextButton *_copyAddress = nullptr;
};

} // namespace tivu
