#pragma once
// The title of a conversation: a round avatar, the chat's name and a subtitle
// by chat kind and sealing. A click anywhere on it asks for the info page.
#include <QWidget>

#include "records/records.h"

namespace tivu
{

class Avatar;
class PlainLabel;

class ChatHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ChatHeader(const Chat &chat, QWidget *parent = nullptr);

    // The width the name and the subtitle keep, however narrow the window.
    static constexpr int kMinTextWidth = 120;
    PlainLabel *nameLabel() const { return _name; }
    PlainLabel *subtitleLabel() const { return _subtitle; }

    QString subtitle() const;
    // By kind; a direct chat says whether it is sealed end to end right now.
    static QString subtitleFor(const Chat &chat);
    // Reads the subtitle again (a key arrived or went).
    void refresh();

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    Chat _chat;
    Avatar *_avatar;
    PlainLabel *_name;
    PlainLabel *_subtitle;
};

} // namespace tivu
