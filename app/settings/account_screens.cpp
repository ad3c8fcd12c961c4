// The account centre, connected devices, subscription and account pages, and
// the desktop-link page opened from the drawer.
#include "settings/account_screens.h"

#include "auth/sign_in/two_fa_screen.h"
#include "core/service/tivu_service.h"
#include "platform/clipboard.h"
#include "settings/settings_kit.h"
#include "settings/settings_style.h"
#include "settings/settings_texts.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/snack_host.h"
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

SettingsPage *newAccountPage(const QString &title, const QString &name)
{
    auto *p = new SettingsPage(title);
    p->setObjectName(name);
    return p;
}

QString nameOr(const QString &fallback)
{
    const QString name = tivu().displayName.value_or(QString());
    return name.isEmpty() ? fallback : name;
}

NavRow *infoRow(SettingsPage *p, const QString &icon, const QString &title, const QString &subtitle,
                const QString &infoTitle, const QString &body)
{
    return new NavRow(icon, title, subtitle, {}, [p, infoTitle, body] { showInfo(p, infoTitle, body); });
}

// The gradient card of the subscription page.
class PremiumCard : public QWidget
{
public:
    PremiumCard()
    {
        setObjectName(QStringLiteral("premiumCard"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(kit::space::xl, kit::space::xl, kit::space::xl, kit::space::xl);
        col->setSpacing(kit::space::xs);
        PlainLabel *title = styledLabel(QStringLiteral("Tivu Premium"), settingsstyle::kPremiumTitle);
        title->setWordWrap(true);
        col->addWidget(title);
        PlainLabel *pitch = styledLabel(QStringLiteral("Daha büyük gruplar, sınırsız kanal, özel telsiz "
                                                       "kanalları, öncelikli sunucu."),
                                        settingsstyle::kPremiumText);
        pitch->setWordWrap(true);
        col->addWidget(pitch);
    }

protected:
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

Page *makeAccountCenterScreen()
{
    auto *p = newAccountPage(QStringLiteral("Hesap merkezi"), QStringLiteral("AccountCenterScreen"));
    auto *profile = new NavRow(QStringLiteral("badge"), QStringLiteral("Profil"),
                               nameOr(QStringLiteral("Tivu")), {}, [p] { showEditNameDialog(p); });
    profile->setObjectName(QStringLiteral("profileRow"));
    followProfile(profile, [profile] { profile->setSubtitle(nameOr(QStringLiteral("Tivu"))); });
    p->add(profile);
    p->add(new NavRow(QStringLiteral("devices"), QStringLiteral("Bağlı cihazlar"),
                      QStringLiteral("Bu cihaz · aktif"), [] { return makeDevicesScreen(); }));
    p->add(infoRow(p, QStringLiteral("sync"), QStringLiteral("Cihazlar arası eşitleme"),
                   settingstexts::soon(), QStringLiteral("Cihazlar arası eşitleme"),
                   QStringLiteral("Tivu mesajlarını başka bir cihazda da açmak için gizli-anahtar eşitlemesi "
                                  "kullanılır. Bu özellik çok-cihaz fazında (embedded core) etkinleşecek. Şu "
                                  "an her cihaz bağımsız gizli profildir.")));
    p->add(infoRow(p, QStringLiteral("switch_account"), QStringLiteral("Profil değiştir"),
                   QStringLiteral("Birden çok gizli profil"), QStringLiteral("Profil değiştir"),
                   QStringLiteral("Aynı uygulamada birden çok bağımsız gizli kimlik tutabilirsin (ör. iş / "
                                  "özel). Profiller birbirini görmez. Çoklu profil yönetimi yakında.")));
    p->add(makeHeader(QStringLiteral("Bağlı hizmetler")));
    p->add(infoRow(p, QStringLiteral("smart_toy"), QStringLiteral("QIRO Asistan (AI)"),
                   QStringLiteral("Yapay zekâ beyni — bağlı"), QStringLiteral("QIRO Asistan"),
                   QStringLiteral("QIRO Asistan yerel yapay zekâ beynine (qiro-ai) bağlıdır ve sohbet "
                                  "listenin en üstünde yer alır. Her şeyi sorabilirsin; yanıtlar cihazın "
                                  "kendi sunucusundan gelir.")));
    return p;
}

Page *makeDevicesScreen()
{
    auto *p = newAccountPage(QStringLiteral("Bağlı cihazlar"), QStringLiteral("DevicesScreen"));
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
    PlainLabel *device = styledLabel(QStringLiteral("Bu cihaz"), settingsstyle::kDeviceName);
    device->setWordWrap(true);
    texts->addWidget(device);
    PlainLabel *sub = styledLabel(QStringLiteral("Aktif · @") + nameOr(QStringLiteral("tivu")),
                                  settingsstyle::kDeviceState);
    sub->setWordWrap(true);
    sub->setObjectName(QStringLiteral("thisDeviceSubtitle"));
    followProfile(sub, [sub] { sub->setText(QStringLiteral("Aktif · @") + nameOr(QStringLiteral("tivu"))); });
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    auto *dot = new QLabel;
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(palette::primary.name()));
    h->addWidget(dot);
    p->add(row);
    p->add(makeNote(QStringLiteral(
        "Aynı hesapla başka bir cihazdan da giriş yapabilirsin (ikisi de aktif kalır) — ama bu ekran şu an "
        "yalnızca bu cihazı gösteriyor; diğer aktif cihazları listeleyip tek tek çıkış yaptırma özelliği "
        "henüz "
        "yok.")));
    return p;
}

Page *makeSubscriptionScreen()
{
    auto *p = newAccountPage(QStringLiteral("Abonelikler"), QStringLiteral("SubscriptionScreen"));
    auto *margin = new QWidget;
    auto *m = new QVBoxLayout(margin);
    m->setContentsMargins(kit::space::ml, kit::space::ml, kit::space::ml, kit::space::ml);
    m->addWidget(new PremiumCard);
    p->add(margin);
    p->add(new NavRow(QStringLiteral("check_circle"), QStringLiteral("Mevcut plan"),
                      QStringLiteral("Ücretsiz")));
    p->add(infoRow(p, QStringLiteral("upgrade"), QStringLiteral("Premium'a yükselt"),
                   QStringLiteral("Yakında"), QStringLiteral("Tivu Premium"),
                   QStringLiteral("Premium yakında: 100.000 üyeli gruplar, sınırsız kanal, özel telsiz "
                                  "kanalları, öncelikli sunucu ve genişletilmiş depolama. Fiyatlandırma "
                                  "açıklanacak.")));
    p->add(infoRow(p, QStringLiteral("receipt_long"), QStringLiteral("Fatura geçmişi"), {},
                   QStringLiteral("Fatura geçmişi"),
                   QStringLiteral("Henüz bir işlem yok. Ücretsiz plandasın.")));
    return p;
}

Page *makeAccountScreen()
{
    auto *p = newAccountPage(QStringLiteral("Hesap"), QStringLiteral("AccountScreen"));
    auto *name = new NavRow(QStringLiteral("alternate_email"), QStringLiteral("Görünen ad"),
                            nameOr(QStringLiteral("tivu")), {}, [p] { showEditNameDialog(p); });
    name->setObjectName(QStringLiteral("displayNameRow"));
    followProfile(name, [name] { name->setSubtitle(nameOr(QStringLiteral("tivu"))); });
    p->add(name);
    p->add(new NavRow(QStringLiteral("qr_code"), QStringLiteral("Tivu adresim"),
                      QStringLiteral("Paylaş / QR"), {},
                      [p] { showLink(p, QStringLiteral("Adresim"), tivu().address); }));
    p->add(makeHeader(QStringLiteral("Güvenlik")));
    p->add(infoRow(p, QStringLiteral("key"), QStringLiteral("Güvenlik anahtarı / kurtarma kodu"), {},
                   QStringLiteral("Kurtarma kodu"),
                   QStringLiteral("Gizli kimliğin bu cihazın korumalı anahtar deposunda tutulur. "
                                  "Kurtarma kodu, yeni cihaza taşırken kullanılacak. Bu özellik çok-cihaz "
                                  "fazında açılacak — kodunu kimseyle paylaşma.")));
    p->add(new NavRow(QStringLiteral("devices"), QStringLiteral("Aktif oturumlar"),
                      settingstexts::sessionsSubtitle(), [] { return makeDevicesScreen(); }));
    // Two-step verification is real: the row leads to its page rather than
    // storing a switch that nothing reads.
    p->add(new NavRow(QStringLiteral("verified_user"), QStringLiteral("İki adımlı doğrulama"), {},
                      [] { return new TwoFaScreen; }));
    p->add(makeHeader(QStringLiteral("Tehlikeli bölge")));
    auto *password = new NavRow(QStringLiteral("password"), QStringLiteral("Şifreyi değiştir"), {}, {},
                                [p] { showChangePasswordDialog(p); });
    password->setColor(settingsstyle::kWarning);
    p->add(password);
    auto *remove =
        new NavRow(QStringLiteral("delete_forever"), QStringLiteral("Hesabı sil"),
                   QStringLiteral("Tüm veriler kalıcı silinir"), {}, [p] { showDeleteAccountDialog(p); });
    remove->setColor(settingsstyle::kDanger);
    p->add(remove);
    return p;
}

Page *makeDesktopLinkScreen()
{
    auto *p = new Page(QStringLiteral("Bilgisayara bağlan"));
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
    PlainLabel *title = styledLabel(QStringLiteral("Tivu Masaüstü / Web"), settingsstyle::kLinkTitle);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    col->addSpacing(kit::space::sm);
    PlainLabel *lead =
        styledLabel(QStringLiteral("Aynı Wi-Fi ağındaki bilgisayarının tarayıcısında aşağıdaki "
                                   "adresi aç; Tivu web arayüzü açılır ve bu profili kullanır."),
                    settingsstyle::kLinkLead);
    lead->setWordWrap(true);
    lead->setAlignment(Qt::AlignCenter);
    col->addWidget(lead);
    col->addSpacing(kit::space::xl);

    SoftCard *card = softCard(list);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    const QString address = tivu().httpBase();
    PlainLabel *value = styledLabel(address, settingsstyle::kLinkAddress);
    value->setWordWrap(true);
    value->setObjectName(QStringLiteral("desktopLinkAddress"));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value, 1);
    auto *copy = new IconButton(icon(QStringLiteral("content_copy"), palette::primary),
                                QStringLiteral("Kopyala"), card);
    copy->setObjectName(QStringLiteral("desktopLinkCopy"));
    QObject::connect(copy, &QAbstractButton::clicked, p, [p, address] {
        copyToClipboard(address);
        showSnack(p, QStringLiteral("Adres kopyalandı"), kSnackDefault);
    });
    row->addWidget(copy);
    col->addWidget(card);
    col->addSpacing(kit::space::xxl);
    PlainLabel *note =
        styledLabel(QStringLiteral("Not: Tam çok-cihaz eşitlemesi (uçtan uca) embedded core "
                                   "fazında gelecek. Şimdilik web arayüzü aynı sunucuya bağlanır."),
                    settingsstyle::kLinkNote);
    note->setWordWrap(true);
    col->addWidget(note);
    col->addStretch(1);
    scroll->setWidget(list);
    p->setBody(scroll);
    return p;
}

} // namespace tivu
