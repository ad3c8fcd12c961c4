#pragma once
// The title of a conversation: a round avatar, the chat's name and a subtitle
// by chat kind. A click anywhere on it asks for the info page.
#include <QWidget>

#include "core/records.h"

namespace tivu
{

class Avatar;
class PlainLabel;

class ChatHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ChatHeader(const Chat &chat, QWidget *parent = nullptr);

    QString subtitle() const;
    static QString subtitleFor(const QString &chatKind);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    Avatar *_avatar;
    PlainLabel *_name;
    PlainLabel *_subtitle;
};

} // namespace tivu
