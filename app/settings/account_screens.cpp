// The account centre, connected devices, subscription and account pages, and
// the desktop-link page opened from the drawer.
#include "settings/account_screens.h"

#include "assistant/qiro_texts.h"
#include "auth/sign_in/two_fa_screen.h"
#include "core/service/tivu_service.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/home/home_texts.h"
#include "platform/clipboard.h"
#include "settings/settings_kit.h"
#include "settings/settings_style.h"
#include "settings/settings_texts.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/soft_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// Creates a settings page with the given title and object name, for example "DevicesScreen".
SettingsPage *newAccountPage(const QString &title, const QString &name)
{
    auto *p = new SettingsPage(title);
    p->setObjectName(name);
    return p;
}

// Returns the current display name, or the fallback when the name is unset or empty. Callers pass
// "Tivu" or "tivu" depending on the row.
QString nameOr(const QString &fallback)
{
    const QString name = tivu().displayName.value_or(QString());
    return name.isEmpty() ? fallback : name;
}

// Builds a row that opens no page: the empty fourth argument gives it no page factory. A tap shows
// an info box on p with infoTitle and body.
NavRow *infoRow(SettingsPage *p, const QString &icon, const QString &title, const QString &subtitle,
                const QString &infoTitle, const QString &body)
{
    return new NavRow(icon, title, subtitle, {}, [p, infoTitle, body] { showInfo(p, infoTitle, body); });
}

// The gradient card of the subscription page.
class PremiumCard : public QWidget
{
public:
    // Stacks the title and the pitch with xl padding on every side and xs between them. Both
    // labels wrap, so longer text makes the card taller rather than wider.
    PremiumCard()
    {
        setObjectName(QStringLiteral("premiumCard"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(kit::space::xl, kit::space::xl, kit::space::xl, kit::space::xl);
        col->setSpacing(kit::space::xs);
        PlainLabel *title = styledLabel(settingstexts::premium(), settingsstyle::kPremiumTitle);
        title->setWordWrap(true);
        col->addWidget(title);
        PlainLabel *pitch = styledLabel(settingstexts::premiumPitch(), settingsstyle::kPremiumText);
        pitch->setWordWrap(true);
        col->addWidget(pitch);
    }

protected:
    // Paints a left-to-right gradient from primary to secondary, filling a rounded rectangle with
    // 16-pixel corners and no outline. The labels of the layout are drawn over it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, palette::primary);
        g.setColorAt(1, palette::secondary);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};
} // namespace

// The profile row opens the name dialog, and followProfile keeps its subtitle on the current
// display name. The sync, switch-profile and assistant rows only show info boxes.
Page *makeAccountCenterScreen()
{
    auto *p = newAccountPage(settingstexts::accountCenter(), QStringLiteral("AccountCenterScreen"));
    auto *profile = new NavRow(QStringLiteral("badge"), settingstexts::profile(),
                               nameOr(QStringLiteral("Tivu")), {}, [p] { showEditNameDialog(p); });
    profile->setObjectName(QStringLiteral("profileRow"));
    // Re-reads the name on profile changes, using the same "Tivu" fallback as at construction.
    followProfile(profile, [profile] { profile->setSubtitle(nameOr(QStringLiteral("Tivu"))); });
    p->add(profile);
    // The fourth argument is a page factory. A new devices page is built each time it is called.
    p->add(new NavRow(QStringLiteral("devices"), settingstexts::devices(), settingstexts::devicesSubtitle(),
                      [] { return makeDevicesScreen(); }));
    p->add(infoRow(p, QStringLiteral("sync"), settingstexts::syncTitle(), settingstexts::soon(),
                   settingstexts::syncTitle(), settingstexts::syncText()));
    p->add(infoRow(p, QStringLiteral("switch_account"), settingstexts::switchProfile(),
                   settingstexts::switchProfileSubtitle(), settingstexts::switchProfile(),
                   settingstexts::switchProfileText()));
    p->add(makeHeader(settingstexts::servicesHeader()));
    p->add(infoRow(p, QStringLiteral("smart_toy"), settingstexts::assistantRow(),
                   settingstexts::assistantRowSubtitle(), qirotexts::title(),
                   settingstexts::assistantText()));
    return p;
}

// Shows a single fixed row for this device: a phone icon, the device name, an "active" line with
// the display name, and a dot. No list of other sessions is built.
Page *makeDevicesScreen()
{
    auto *p = newAccountPage(settingstexts::devices(), QStringLiteral("DevicesScreen"));
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("thisDevice"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(kit::space::l, kit::space::m, kit::space::l, kit::space::m);
    h->setSpacing(kit::space::l);
    auto *phone = new QLabel;
    phone->setPixmap(icon(QStringLiteral("smartphone"), palette::primary).pixmap(24, 24));
    h->addWidget(phone);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kit::space::hair);
    PlainLabel *device = styledLabel(settingstexts::thisDevice(), settingsstyle::kDeviceName);
    device->setWordWrap(true);
    texts->addWidget(device);
    PlainLabel *sub = styledLabel(settingstexts::thisDeviceActivePrefix() + nameOr(QStringLiteral("tivu")),
                                  settingsstyle::kDeviceState);
    sub->setWordWrap(true);
    sub->setObjectName(QStringLiteral("thisDeviceSubtitle"));
    // Keeps the state line's name current on profile changes, with the lowercase "tivu" fallback.
    followProfile(sub, [sub] {
        sub->setText(settingstexts::thisDeviceActivePrefix() + nameOr(QStringLiteral("tivu")));
    });
    texts->addWidget(sub);
    // The stretch factor 1 on the text column pushes the dot to the right edge.
    h->addLayout(texts, 1);
    auto *dot = new QLabel;
    dot->setFixedSize(10, 10);
    // A 10 by 10 square with a 5-pixel corner radius is drawn as a circle in the primary colour.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(palette::primary.name()));
    h->addWidget(dot);
    p->add(row);
    p->add(makeNote(settingstexts::devicesNote()));
    return p;
}

Page *makeSubscriptionScreen()
{
    auto *p = newAccountPage(settingstexts::subscriptions(), QStringLiteral("SubscriptionScreen"));
    auto *margin = new QWidget;
    auto *m = new QVBoxLayout(margin);
    m->setContentsMargins(kit::space::ml, kit::space::ml, kit::space::ml, kit::space::ml);
    // The margin widget adds ml padding around the gradient card, so the card does not touch the
    // page edges.
    m->addWidget(new PremiumCard);
    p->add(margin);
    // This row has no factory and no action, so it only displays the plan text.
    p->add(
        new NavRow(QStringLiteral("check_circle"), settingstexts::currentPlan(), settingstexts::planFree()));
    p->add(infoRow(p, QStringLiteral("upgrade"), settingstexts::upgradePremium(), settingstexts::soon(),
                   settingstexts::premium(), settingstexts::premiumText()));
    p->add(infoRow(p, QStringLiteral("receipt_long"), settingstexts::billingHistory(), {},
                   settingstexts::billingHistory(), settingstexts::billingHistoryText()));
    return p;
}

// The name and address rows come first, then the security section. The password and deletion rows
// sit under the danger header, coloured warning and danger.
Page *makeAccountScreen()
{
    auto *p = newAccountPage(settingstexts::account(), QStringLiteral("AccountScreen"));
    auto *name = new NavRow(QStringLiteral("alternate_email"), settingstexts::displayName(),
                            nameOr(QStringLiteral("tivu")), {}, [p] { showEditNameDialog(p); });
    name->setObjectName(QStringLiteral("displayNameRow"));
    followProfile(name, [name] { name->setSubtitle(nameOr(QStringLiteral("tivu"))); });
    p->add(name);
    // Shows the user's own tivu().address as a link box, titled with the home screen's "my
    // address" text.
    p->add(new NavRow(QStringLiteral("qr_code"), settingstexts::myTivuAddress(),
                      settingstexts::myTivuAddressSubtitle(), {},
                      [p] { showLink(p, hometexts::myAddress(), tivu().address); }));
    p->add(makeHeader(settingstexts::security()));
    p->add(infoRow(p, QStringLiteral("key"), settingstexts::recoveryKey(), {},
                   settingstexts::recoveryKeyTitle(), settingstexts::recoveryKeyText()));
    // The sessions row opens the same kind of devices page as the account centre row.
    p->add(new NavRow(QStringLiteral("devices"), settingstexts::sessions(), settingstexts::sessionsSubtitle(),
                      [] { return makeDevicesScreen(); }));
    // Two-step verification is real: the row leads to its page rather than
    // storing a switch that nothing reads.
    p->add(new NavRow(QStringLiteral("verified_user"), settingstexts::twoFa(), {},
                      [] { return new TwoFaScreen; }));
    p->add(makeHeader(settingstexts::dangerHeader()));
    // The subtitle and page factory are empty, so the only behaviour is the action lambda that
    // opens the password dialog.
    auto *password = new NavRow(QStringLiteral("password"), settingstexts::changePassword(), {}, {},
                                [p] { showChangePasswordDialog(p); });
    password->setColor(settingsstyle::kWarning);
    p->add(password);
    auto *remove =
        new NavRow(QStringLiteral("delete_forever"), settingstexts::deleteAccount(),
                   settingstexts::deleteAccountSubtitle(), {}, [p] { showDeleteAccountDialog(p); });
    remove->setColor(settingsstyle::kDanger);
    p->add(remove);
    return p;
}

// Uses a plain Page rather than a SettingsPage, so the body is built here. A frameless, resizable
// scroll area holds a column with an icon, title, lead text, the address card and a note. The
// final stretch keeps them at the top.
Page *makeDesktopLinkScreen()
{
    auto *p = new Page(settingstexts::desktopLink());
    p->setObjectName(QStringLiteral("DesktopLinkScreen"));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    theme::setRole(list, theme::role::page);
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(kit::space::xxl, kit::space::xxl, kit::space::xxl, kit::space::xxl);
    col->setSpacing(0);
    auto *computer = new QLabel;
    computer->setPixmap(icon(QStringLiteral("computer"), palette::primary).pixmap(64, 64));
    computer->setAlignment(Qt::AlignCenter);
    col->addWidget(computer);
    col->addSpacing(kit::space::l);
    PlainLabel *title = styledLabel(settingstexts::desktopLinkTitle(), settingsstyle::kLinkTitle);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    col->addSpacing(kit::space::sm);
    PlainLabel *lead = styledLabel(settingstexts::desktopLinkText(), settingsstyle::kLinkLead);
    lead->setWordWrap(true);
    lead->setAlignment(Qt::AlignCenter);
    col->addWidget(lead);
    col->addSpacing(kit::space::xl);

    SoftCard *card = softCard(list);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    // The address is read once when the page is built. The label and the copy handler both hold
    // this copy, so a later change of httpBase shows only on a newly built page.
    const QString address = tivu().httpBase();
    PlainLabel *value = styledLabel(address, settingsstyle::kLinkAddress);
    value->setWordWrap(true);
    value->setObjectName(QStringLiteral("desktopLinkAddress"));
    // Mouse selection also lets the address be copied by hand.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value, 1);
    auto *copy = new IconButton(icon(QStringLiteral("content_copy"), palette::primary),
                                scaffoldstexts::copyAction(), card);
    copy->setObjectName(QStringLiteral("desktopLinkCopy"));
    // The page is the connection's context object, so the handler goes away with the page. The
    // confirmation snack is shown on that page.
    QObject::connect(copy, &QAbstractButton::clicked, p, [p, address] {
        copyToClipboard(address);
        showSnack(p, contacttexts::addressCopied(), kSnackDefault);
    });
    row->addWidget(copy);
    col->addWidget(card);
    col->addSpacing(kit::space::xxl);
    PlainLabel *note = styledLabel(settingstexts::desktopLinkNote(), settingsstyle::kLinkNote);
    note->setWordWrap(true);
    col->addWidget(note);
    col->addStretch(1);
    scroll->setWidget(list);
    p->setBody(scroll);
    return p;
}

} // namespace tivu
