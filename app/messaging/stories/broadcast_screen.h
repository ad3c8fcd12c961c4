#pragma once
// "Toplu mesaj": one text sent to each ticked contact as a direct message of
// its own, so every copy is sealed for its recipient alone.
#include <QAbstractButton>
#include <QList>
#include <QSet>

#include "records/records.h"
#include "ui/frame/page.h"

class QLineEdit;

namespace tivu
{

class BroadcastContactRow;
class IconButton;
class PlainLabel;

class BroadcastComposeScreen : public Page
{
    Q_OBJECT
public:
    explicit BroadcastComposeScreen(QWidget *parent = nullptr);

    const QSet<qint64> &selection() const { return _selection; }
    QLineEdit *field() const { return _field; }
    IconButton *sendButton() const { return _sendButton; }
    QList<BroadcastContactRow *> rows() const { return _rows; }
    void toggle(qint64 chatId, bool on);
    void _send();

private:
    void updateHint();
    // Sends the copies from chosen[next] on, in order; one to a contact whose
    // key changed since it was verified goes only after "Devam et".
    void sendFrom(const QList<Chat> &chosen, qsizetype next, const QString &text, int sent);
    bool _sending = false;

    QSet<qint64> _selection;
    QList<BroadcastContactRow *> _rows;
    QLineEdit *_field = nullptr;
    IconButton *_sendButton = nullptr;
};

// One contact with its check box; the whole row toggles.
class BroadcastContactRow : public QAbstractButton
{
    Q_OBJECT
public:
    BroadcastContactRow(qint64 chatId, const QString &name, QWidget *parent = nullptr);
    qint64 chatId() const { return _chatId; }
    QSize sizeHint() const override { return {320, 56}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    qint64 _chatId;
    bool _hover = false;
};

} // namespace tivu
