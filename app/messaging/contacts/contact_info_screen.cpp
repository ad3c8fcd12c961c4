/*
 * Builds a direct chat's info page from its own copy of the chat. The header shows the avatar, the
 * name and a sealed or unsealed subtitle, followed by a changed-key warning, the call and message
 * circles, and rows for the safety code, the timer and deletion. Only the key warning follows the
 * service afterwards, rechecked on each Contacts delta. Calls pass afterKeyCheck first. The timer
 * dialog and the delete confirmation are overlays whose callbacks hold a QPointer, so they leave a
 * closed page untouched.
 */
#include "messaging/contacts/contact_info_screen.h"

#include "core/app_snack.h"
#include "core/call_ids.h"
#include "core/core_texts.h"
#include "core/keys/chat_sealed.h"
#include "core/service/tivu_service.h"
#include "messaging/chat/chat_texts.h"
#include "messaging/chat/key_change_gate.h"
#include "messaging/chat/message_actions.h"
#include "messaging/contacts/action_circle.h"
#include "messaging/contacts/contact_style.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/contacts/info_header.h"
#include "messaging/contacts/list_tile.h"
#include "messaging/messaging_texts.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/routes.h"
#include "ui/scaffolds/confirm_sent.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/divider.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tivu
{

ContactInfoScreen::ContactInfoScreen(const Chat &c, QWidget *parent)
    : Page(contacttexts::contactInfoTitle(), parent), chat(c)
{
    using namespace contact_style;
    setObjectName(QStringLiteral("contactInfoScreen"));
    QVBoxLayout *col = scrollingColumn(body(), 0);
    QWidget *canvas = col->parentWidget();

    // 1. and 2. Avatar, name and the encryption note.
    const InfoHeader head =
        addInfoHeader(col, canvas, chat.name, palette::primary,
                      isChatSealed(tivu(), chat) ? messagingtexts::directSubtitle()
                                                 : messagingtexts::directSubtitleNotSealed());
    head.avatar->setObjectName(QStringLiteral("contactAvatar"));
    head.name->setObjectName(QStringLiteral("contactName"));
    // Until the safety code is looked at again after the contact's key changed.
    _keyWarning = styledLabel(coretexts::keyChanged(chat.name), kKeyWarning, canvas);
    _keyWarning->setObjectName(QStringLiteral("keyChangedNote"));
    _keyWarning->setAlignment(Qt::AlignCenter);
    _keyWarning->setWordWrap(true);
    _keyWarning->setMaxLines(4);
    _keyWarning->setContentsMargins(kit::space::xxxl, kit::space::s, kit::space::xxxl, 0);
    col->addWidget(_keyWarning);
    // Visibility comes from whether the key pins hold an unseen change for this chat id.
    const auto showWarning = [this] { _keyWarning->setVisible(tivu().keyPins.changeUnseen(chat.chatId)); };
    showWarning();
    // The lambda holds its own copy of showWarning, and the connection is tied to this page, so it
    // ends with the page.
    connect(&tivu(), &TivuService::delta, this, [showWarning](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Contacts))
            showWarning();
    });

    // 3. The actions.
    col->addSpacing(kit::space::xl);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(0);
    actions->addStretch(1);
    // Without a call route both call circles stay hidden; the message circle is always shown.
    const bool canCall = bool(routes().call);
    _voice = new ActionCircle(QStringLiteral("call"), contacttexts::callVoice(), canvas);
    _video = new ActionCircle(QStringLiteral("videocam"), contacttexts::callVideo(), canvas);
    _message = new ActionCircle(QStringLiteral("chat_bubble"), contacttexts::message(), canvas);
    _voice->setObjectName(QStringLiteral("callVoice"));
    _video->setObjectName(QStringLiteral("callVideo"));
    _message->setObjectName(QStringLiteral("backToChat"));
    for (ActionCircle *a : {_voice, _video, _message}) {
        // For example, with canCall false only _message passes, since a == _message is true for it
        // alone.
        a->setVisible(a == _message || canCall);
        actions->addWidget(a);
    }
    actions->addStretch(1);
    col->addLayout(actions);
    connect(_voice, &QAbstractButton::clicked, this, [this] { _call(false); });
    connect(_video, &QAbstractButton::clicked, this, [this] { _call(true); });
    // Back to the conversation this page was opened from.
    connect(_message, &QAbstractButton::clicked, this, [this] { back(); });

    // 4. to 7. The rows.
    col->addSpacing(kit::space::sm);
    col->addWidget(new Divider(canvas));
    // Without a safety-code route no row is built, and _safety stays null.
    if (routes().safetyCode) {
        _safety = ListTile::withIcon(QStringLiteral("verified_user"), contacttexts::safetyTitle(),
                                     contacttexts::safetyHelp(), {}, canvas);
        _safety->setObjectName(QStringLiteral("safetyRow"));
        connect(_safety, &QAbstractButton::clicked, this, [this] {
            // The route is checked again at click time before it is called.
            if (routes().safetyCode)
                routes().safetyCode(this, chat);
        });
        col->addWidget(_safety);
    }
    _disappearRow = ListTile::withIcon(QStringLiteral("timer"), chattexts::disappearTitle(), {}, {}, canvas);
    _disappearRow->setObjectName(QStringLiteral("disappearRow"));
    connect(_disappearRow, &QAbstractButton::clicked, this, [this] { _disappear(); });
    col->addWidget(_disappearRow);
    col->addWidget(new Divider(canvas));
    _deleteRow = ListTile::withIcon(QStringLiteral("delete"), contacttexts::deleteContact(), {}, red, canvas);
    _deleteRow->setObjectName(QStringLiteral("deleteRow"));
    _deleteRow->setTitleColor(red);
    connect(_deleteRow, &QAbstractButton::clicked, this, [this] { _delete(); });
    col->addWidget(_deleteRow);
    col->addStretch(1);
}

bool ContactInfoScreen::isKeyWarningShown() const
{
    // This is measured against the body, so it reports the warning's own state even while the page
    // itself is hidden.
    return _keyWarning->isVisibleTo(body());
}

void ContactInfoScreen::_call(bool video)
{
    // No check for a call already running, as in the conversation's header.
    afterKeyCheck(this, chat, [this, video] {
        if (routes().call)
            routes().call(this, chat.chatId, chat.name, video, newCallId(chat.chatId));
    });
}

Overlay *ContactInfoScreen::_disappear()
{
    // With no overlay host, no dialog opens and the caller gets null.
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return nullptr;
    // The list is built without a parent and handed to showDialog as its content.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("disappearChoices"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Each row is kept with its (label, value) choice so its click can send that value.
    QList<std::pair<ListTile *, std::pair<QString, qint64>>> rows;
    for (const auto &choice : chat_actions::disappearChoices()) {
        auto *row = new ListTile(nullptr, choice.first, {}, list);
        row->titleLabel()->setPixelSize(kit::type::subtitle);
        row->setTitleColor(contact_style::dialogText);
        row->layout()->setContentsMargins(kit::space::s, kit::space::s, kit::space::s, kit::space::s);
        col->addWidget(row);
        rows.append({row, choice});
    }
    Overlay *o = showDialog(host, chattexts::disappearTitle(), list, {});
    // If no dialog appeared, the rows are left unconnected and null is returned.
    if (!o)
        return nullptr;
    QPointer<ContactInfoScreen> self(this);
    for (const auto &[row, choice] : rows) {
        // The connection is tied to the overlay, and the id and choice are copied, so the handler
        // needs neither this page nor its chat.
        connect(row, &QAbstractButton::clicked, o, [o, self, id = chat.chatId, choice = choice] {
            tivu().setDisappear(id, choice.second);
            o->close();
            // The confirmation appears only if the page still exists and is still in its
            // navigator's stack.
            if (self && self->isInStack())
                confirmSent(self,
                            choice.second ? contacttexts::disappearSet(choice.first)
                                          : contacttexts::disappearOff(),
                            kSnackDefault);
        });
    }
    return o;
}

Overlay *ContactInfoScreen::_delete()
{
    QPointer<ContactInfoScreen> self(this);
    return confirmDestructive(OverlayHost::of(this), contacttexts::deleteContactTitle(chat.name),
                              contacttexts::deleteContactText(), scaffoldstexts::deleteAction(),
                              [self, c = chat] {
                                  // Offline too: the contact and its history go from this device.
                                  tivu().deleteChat(c);
                                  // After deletion the navigator returns to its first page, but
                                  // only if this page and its navigator still exist.
                                  if (self && self->navigator())
                                      self->navigator()->popToFirst();
                              });
}

} // namespace tivu
