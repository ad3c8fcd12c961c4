#pragma once
// The information page of a direct chat: the contact's name, calls, the way
// back to the conversation, safety-code verification, the disappearing-message
// timer and deleting the contact. Drawn once from the chat it is given.
#include "records/records.h"
#include "ui/frame/page.h"

namespace tivu
{

class ActionCircle;
class ListTile;
class PlainLabel;
class Overlay;

class ContactInfoScreen : public Page
{
    Q_OBJECT
public:
    explicit ContactInfoScreen(const Chat &chat, QWidget *parent = nullptr);

    const Chat chat;

    void _call(bool video);
    Overlay *_disappear();
    Overlay *_delete();

    ActionCircle *voiceButton() const { return _voice; }
    ActionCircle *videoButton() const { return _video; }
    ActionCircle *messageButton() const { return _message; }
    // Null where the safety-code page is not there.
    ListTile *safetyRow() const { return _safety; }
    ListTile *disappearRow() const { return _disappearRow; }
    ListTile *deleteRow() const { return _deleteRow; }
    // The warning of a changed key, shown until the safety code is looked at.
    bool isKeyWarningShown() const;

private:
    PlainLabel *_keyWarning = nullptr;
    ActionCircle *_voice = nullptr;
    ActionCircle *_video = nullptr;
    ActionCircle *_message = nullptr;
    ListTile *_safety = nullptr;
    ListTile *_disappearRow = nullptr;
    ListTile *_deleteRow = nullptr;
};

} // namespace tivu
