#pragma once
// "Arkadaş davet et": the invitation message with the user's web invite link,
// handed to other messengers, SMS, e-mail or the share sheet, or copied. Works
// offline: nothing goes to the server. Follows the user's public number.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include "ui/frame/page.h"

class QAbstractButton;
class QPushButton;

namespace tivu
{

class PlainLabel;

class InviteScreen : public Page
{
    Q_OBJECT
public:
    explicit InviteScreen(QWidget *parent = nullptr);

    // The link and the message, read from the service's public number.
    QString _link() const;
    QString _msg() const;
    QByteArray encodedMessage() const { return _encoded; }

    // Opens url; copyFirst is put on the clipboard before, hint shown after a
    // successful open. A refused address falls back to copying and the share sheet.
    void _open(const QUrl &url, const QString &copyFirst = {}, const QString &hint = {});
    void _fallback();
    void _snack(const QString &text);

    // The share tiles in display order, and the tile of a label.
    QList<QAbstractButton *> tiles() const { return _tiles; }
    QAbstractButton *tile(const QString &label) const;
    PlainLabel *messageLabel() const { return _message; }
    PlainLabel *numberBadge() const { return _badge; }
    QPushButton *copyButton() const { return _copy; }
    QPushButton *addContactButton() const { return _addContact; }

private:
    void _refresh();
    void _shareTo(int index);

    QByteArray _encoded;
    PlainLabel *_message = nullptr;
    PlainLabel *_badge = nullptr;
    QList<QAbstractButton *> _tiles;
    QPushButton *_copy = nullptr;
    QPushButton *_addContact = nullptr;
};

} // namespace tivu
