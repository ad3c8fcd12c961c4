#include "core/service/tivu_service.h"
#include "core/text_match.h"
#include "settings/account_screens.h"
#include "settings/settings_screens.h"
#include "settings/settings_style.h"
#include "settings/settings_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tivu
{

namespace
{
NavRow::PageFactory to(Page *(*make)())
{
    return [make] { return make(); };
}

QWidget *profileCard(QWidget *page)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("settingsProfileCard"));
    card->setStyleSheet(QStringLiteral("#settingsProfileCard { background: %1; border-radius: 14px; }")
                            .arg(palette::surface.name()));
    auto *outer = new QWidget;
    auto *margin = new QVBoxLayout(outer);
    margin->setContentsMargins(kit::space::m, kit::space::m, kit::space::m, kit::space::m);
    margin->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    row->setSpacing(kit::space::ml);

    auto *avatar = new QLabel;
    avatar->setObjectName(QStringLiteral("settingsAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(56, 56);
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 28px;")
                              .arg(palette::primary.name(), settingsstyle::kAvatarText.name()));
    theme::setFontPx(avatar, 26);
    row->addWidget(avatar);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(kit::space::hair);
    // A long name is cut, never widening the page past the window.
    PlainLabel *title = styledLabel({}, settingsstyle::kProfileName);
    title->setObjectName(QStringLiteral("settingsName"));
    title->setElide(Qt::ElideRight);
    PlainLabel *sub = styledLabel(settingstexts::profileSubtitle(), settingsstyle::kRowSubtitle);
    sub->setElide(Qt::ElideRight);
    texts->addWidget(title);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    followProfile(card, [avatar, title] {
        const QString name = tivu().displayName.value_or(QString());
        avatar->setText(name.isEmpty() ? QStringLiteral("T") : Avatar::initialOf(name));
        title->setText(name.isEmpty() ? QStringLiteral("Tivu Kullanıcı") : name);
    });

    auto *edit = new QToolButton;
    edit->setObjectName(QStringLiteral("settingsEditName"));
    edit->setIcon(icon(QStringLiteral("edit"), palette::primary));
    edit->setIconSize(QSize(22, 22));
    edit->setAutoRaise(true);
    edit->setToolTip(QStringLiteral("Görünen adı değiştir"));
    QObject::connect(edit, &QToolButton::clicked, page, [page] { showEditNameDialog(page); });
    row->addWidget(edit);

    auto *qr = new QToolButton;
    qr->setObjectName(QStringLiteral("settingsQr"));
    qr->setIcon(icon(QStringLiteral("qr_code"), palette::primary));
    qr->setIconSize(QSize(24, 24));
    qr->setAutoRaise(true);
    qr->setToolTip(QStringLiteral("Adresim"));
    QObject::connect(qr, &QToolButton::clicked, page,
                     [page] { showLink(page, QStringLiteral("Adresim"), tivu().address); });
    row->addWidget(qr);
    return outer;
}

QWidget *securityBanner(QWidget *page)
{
    auto *outer = new QWidget;
    auto *margin = new QVBoxLayout(outer);
    margin->setContentsMargins(kit::space::m, 0, kit::space::m, 0);
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("settingsBanner"));
    banner->setStyleSheet(
        QStringLiteral("#settingsBanner { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(settingsstyle::kBannerFill.name(), settingsstyle::kBannerRim.name(QColor::HexArgb)));
    margin->addWidget(banner);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(kit::space::ml, kit::space::ml, kit::space::ml, kit::space::ml);
    row->setSpacing(kit::space::m);
    auto *shield = new QLabel;
    shield->setPixmap(icon(QStringLiteral("shield"), palette::primary).pixmap(24, 24));
    row->addWidget(shield);
    QLabel *text = styledLabel(settingstexts::securityBanner(), settingsstyle::kBanner);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto *detail = new QPushButton(QStringLiteral("Detay"));
    detail->setFlat(true);
    detail->setCursor(Qt::PointingHandCursor);
    detail->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                              .arg(palette::primary.name()));
    QObject::connect(detail, &QPushButton::clicked, page, [page] { openPage(page, makeSecurityScreen()); });
    row->addWidget(detail);
    return outer;
}
} // namespace

const QList<SettingsSearchEntry> &settingsSearchEntries()
{
    static const QList<SettingsSearchEntry> entries = {
        {QStringLiteral("Hesap merkezi"), QStringLiteral("account_circle"), to(makeAccountCenterScreen)},
        {QStringLiteral("Abonelikler Premium"), QStringLiteral("workspace_premium"),
         to(makeSubscriptionScreen)},
        {QStringLiteral("Hesap güvenlik oturum şifre"), QStringLiteral("key"), to(makeAccountScreen)},
        {QStringLiteral("Gizlilik son görülme engelleme kaybolan"), QStringLiteral("lock"),
         to(makePrivacyScreen)},
        {QStringLiteral("Güvenlik şifreleme kapalı sistem"), QStringLiteral("shield"),
         to(makeSecurityScreen)},
        {QStringLiteral("Listeler favoriler"), QStringLiteral("playlist_add_check"), to(makeListsScreen)},
        {QStringLiteral("Sohbetler tema duvar kağıdı yedekleme"), QStringLiteral("chat"),
         to(makeChatsScreen)},
        {QStringLiteral("Görünüm tema renk yazı boyutu"), QStringLiteral("palette"),
         to(makeAppearanceScreen)},
        {QStringLiteral("Toplu mesajlar yayın"), QStringLiteral("send"), to(makeBroadcastScreen)},
        {QStringLiteral("Bildirimler ses titreşim"), QStringLiteral("notifications"),
         to(makeNotificationsScreen)},
        {QStringLiteral("Çeviri dil otomatik"), QStringLiteral("translate"), to(makeTranslationScreen)},
        {QStringLiteral("Depolama veriler sunucu ağ"), QStringLiteral("storage"), to(makeStorageScreen)},
        {QStringLiteral("Erişilebilirlik kontrast animasyon"), QStringLiteral("accessibility"),
         to(makeAccessibilityScreen)},
        {QStringLiteral("Uygulama dili Türkçe"), QStringLiteral("language"), to(makeLanguageScreen)},
        {QStringLiteral("Yardım geri bildirim SSS hata"), QStringLiteral("help"), to(makeHelpScreen)},
        {QStringLiteral("Uygulama güncellemeleri sürüm"), QStringLiteral("system_update"),
         to(makeUpdatesScreen)},
    };
    return entries;
}

QString settingsTitleOf(const QString &keywords)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("Hesap merkezi"), QStringLiteral("Hesap merkezi")},
        {QStringLiteral("Abonelikler Premium"), QStringLiteral("Abonelikler")},
        {QStringLiteral("Hesap güvenlik oturum şifre"), QStringLiteral("Hesap")},
        {QStringLiteral("Gizlilik son görülme engelleme kaybolan"), QStringLiteral("Gizlilik")},
        {QStringLiteral("Güvenlik şifreleme kapalı sistem"), QStringLiteral("Güvenlik")},
        {QStringLiteral("Listeler favoriler"), QStringLiteral("Listeler")},
        {QStringLiteral("Sohbetler tema duvar kağıdı yedekleme"), QStringLiteral("Sohbetler")},
        {QStringLiteral("Görünüm tema renk yazı boyutu"), QStringLiteral("Görünüm")},
        {QStringLiteral("Toplu mesajlar yayın"), QStringLiteral("Toplu mesajlar")},
        {QStringLiteral("Bildirimler ses titreşim"), QStringLiteral("Bildirimler")},
        {QStringLiteral("Çeviri dil otomatik"), QStringLiteral("Çeviri")},
        {QStringLiteral("Depolama veriler sunucu ağ"), QStringLiteral("Depolama ve veriler")},
        {QStringLiteral("Erişilebilirlik kontrast animasyon"), QStringLiteral("Erişilebilirlik")},
        {QStringLiteral("Uygulama dili Türkçe"), QStringLiteral("Uygulama dili")},
        {QStringLiteral("Yardım geri bildirim SSS hata"), QStringLiteral("Yardım ve geri bildirim")},
        {QStringLiteral("Uygulama güncellemeleri sürüm"), QStringLiteral("Uygulama güncellemeleri")},
    };
    return titles.value(keywords, keywords);
}

QStringList settingsSearch(const QString &query)
{
    const QString q = foldTurkish(query.trimmed());
    QStringList titles;
    for (const SettingsSearchEntry &e : settingsSearchEntries()) {
        if (matchesFilter(e.keywords, q))
            titles.append(settingsTitleOf(e.keywords));
    }
    return titles;
}

SettingsScreen::SettingsScreen(QWidget *parent) : SettingsPage(QStringLiteral("Ayarlar"), parent)
{
    auto *wrap = new QWidget;
    auto *margin = new QVBoxLayout(wrap);
    margin->setContentsMargins(kit::space::m, kit::space::sm, kit::space::m, kit::space::xxs);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("settingsSearch"));
    _search->setPlaceholderText(QStringLiteral("Ayarlarda ara"));
    _search->addAction(icon(QStringLiteral("search"), settingsstyle::kMuted), QLineEdit::LeadingPosition);
    _search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 18px;"
                                          " padding: %3px %4px; color: %2; }")
                               .arg(palette::surface.name(), settingsstyle::kTitleColour.name())
                               .arg(kit::space::xs)
                               .arg(kit::space::sm));
    theme::setFontPx(_search, kit::type::text);
    margin->addWidget(_search);
    // The field stays above the list so typing never loses focus.
    auto *col = qobject_cast<QVBoxLayout *>(layout());
    if (col)
        col->insertWidget(1, wrap);
    else
        add(wrap);
    connect(_search, &QLineEdit::textChanged, this, &SettingsScreen::setQuery);
    setInitialFocus(_search);
    rebuild();
}

void SettingsScreen::setQuery(const QString &text)
{
    if (_search->text() != text)
        _search->setText(text);
    const QString q = text.trimmed();
    if (q == _query)
        return;
    _query = q;
    rebuild();
}

void SettingsScreen::rebuild()
{
    clearRows();
    if (!_query.isEmpty()) {
        const QString q = foldTurkish(_query);
        bool any = false;
        for (const SettingsSearchEntry &e : settingsSearchEntries()) {
            if (!matchesFilter(e.keywords, q))
                continue;
            any = true;
            add(new NavRow(e.icon, settingsTitleOf(e.keywords), {}, e.page));
        }
        if (!any)
            add(makeNote(QStringLiteral("Eşleşen ayar yok.")));
        return;
    }
    add(profileCard(this));
    add(securityBanner(this));
    add(makeHeader(QStringLiteral("Hesap ve abonelik")));
    add(new NavRow(QStringLiteral("account_circle"), QStringLiteral("Hesap merkezi"),
                   QStringLiteral("Profil, bağlı cihazlar, hesap yönetimi"), to(makeAccountCenterScreen)));
    add(new NavRow(QStringLiteral("workspace_premium"), QStringLiteral("Abonelikler"),
                   QStringLiteral("Tivu Premium"), to(makeSubscriptionScreen)));
    add(new NavRow(QStringLiteral("key"), QStringLiteral("Hesap"),
                   QStringLiteral("Güvenlik anahtarı, oturumlar, hesabı sil"), to(makeAccountScreen)));
    add(makeHeader(QStringLiteral("Gizlilik ve güvenlik")));
    add(new NavRow(QStringLiteral("lock"), QStringLiteral("Gizlilik"),
                   QStringLiteral("Son görülme, engelleme, kaybolan mesajlar"), to(makePrivacyScreen)));
    add(new NavRow(QStringLiteral("security"), QStringLiteral("Güvenlik"),
                   QStringLiteral("Şifreleme, kapalı sistem, cihaz kilidi"), to(makeSecurityScreen)));
    add(new NavRow(QStringLiteral("playlist_add_check"), QStringLiteral("Listeler"),
                   QStringLiteral("Favoriler ve özel sohbet listeleri"), to(makeListsScreen)));
    add(makeHeader(QStringLiteral("Sohbet ve görünüm")));
    add(new NavRow(QStringLiteral("chat"), QStringLiteral("Sohbetler"),
                   QStringLiteral("Tema, duvar kağıdı, yedekleme"), to(makeChatsScreen)));
    add(new NavRow(QStringLiteral("palette"), QStringLiteral("Görünüm"),
                   QStringLiteral("Tema, renk, yazı boyutu"), to(makeAppearanceScreen)));
    add(new NavRow(QStringLiteral("send"), QStringLiteral("Toplu mesajlar"),
                   QStringLiteral("Yayın listeleri"), to(makeBroadcastScreen)));
    add(new NavRow(QStringLiteral("notifications"), QStringLiteral("Bildirimler"),
                   QStringLiteral("Mesaj, grup, arama bildirimleri"), to(makeNotificationsScreen)));
    add(new NavRow(QStringLiteral("translate"), QStringLiteral("Çeviri"),
                   QStringLiteral("Gelen mesajları otomatik çevir"), to(makeTranslationScreen)));
    add(makeHeader(QStringLiteral("Sistem")));
    add(new NavRow(QStringLiteral("storage"), QStringLiteral("Depolama ve veriler"),
                   QStringLiteral("Kullanım, ağ, kendi sunucu"), to(makeStorageScreen)));
    add(new NavRow(QStringLiteral("accessibility"), QStringLiteral("Erişilebilirlik"),
                   QStringLiteral("Kontrast, animasyon, yazı"), to(makeAccessibilityScreen)));
    add(new NavRow(QStringLiteral("language"), QStringLiteral("Uygulama dili"), QStringLiteral("Türkçe"),
                   to(makeLanguageScreen)));
    add(makeHeader(QStringLiteral("Destek")));
    add(new NavRow(QStringLiteral("help"), QStringLiteral("Yardım ve geri bildirim"),
                   QStringLiteral("SSS, iletişim, hata bildir"), to(makeHelpScreen)));
    add(new NavRow(QStringLiteral("person_add"), QStringLiteral("Arkadaşlarını davet"),
                   QStringLiteral("Tivu adresini paylaş"), {},
                   [this] { showLink(this, QStringLiteral("Arkadaşını davet et"), tivu().address); }));
    add(new NavRow(QStringLiteral("system_update"), QStringLiteral("Uygulama güncellemeleri"),
                   QStringLiteral("v") + kVersionName, to(makeUpdatesScreen)));
    addSpace(24);
    QLabel *footer = styledLabel(QStringLiteral("Tivu · gizli sohbet"), settingsstyle::kRowSubtitle);
    footer->setAlignment(Qt::AlignCenter);
    add(footer);
    addSpace(30);
}

} // namespace tivu
