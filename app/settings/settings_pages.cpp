#include "auth/auth_texts.h"
#include "auth/lock/lock_settings_screen.h"
#include "auth/sign_in/two_fa_screen.h"
#include "core/app_settings.h"
#include "core/default_host.h"
#include "core/service/tivu_service.h"
#include "e2e/enc_media.h"
#include "messaging/contacts/blocked_list_screen.h"
#include "messaging/search/search_texts.h"
#include "platform/clipboard.h"
#include "platform/media.h"
#include "settings/setting_keys.h"
#include "settings/settings_screens.h"
#include "settings/settings_style.h"
#include "settings/settings_texts.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace tivu
{

namespace
{
// The subtitle of a switch that is only stored: nothing on this platform acts on it yet.
const QString kSoon = settingstexts::soon();

// The privacy flag of the server: shows what the last "state" event said and
// only asks the server to change it.
class NoAddRow : public QWidget
{
public:
    NoAddRow()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        auto *texts = new QVBoxLayout;
        QLabel *title = styledLabel(QStringLiteral("Beni kimse eklemesin"), settingsstyle::kPageRowTitle);
        QLabel *sub = styledLabel(
            QStringLiteral(
                "Açarsan Tivu No/e-posta/telefon ile seni kimse ekleyemez (mevcut kişilerin etkilenmez)"),
            settingsstyle::kRowSubtitle);
        sub->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        _switch = new ToggleSwitch(this);
        _switch->setObjectName(QStringLiteral("noAddSwitch"));
        _switch->setOn(tivu().noAdd);
        row->addWidget(_switch);
        connect(_switch, &QAbstractButton::clicked, this, [] { tivu().setNoAdd(!tivu().noAdd); });
        connect(&tivu(), &TivuService::changed, _switch, [this] { _switch->setOn(tivu().noAdd); });
    }

private:
    ToggleSwitch *_switch;
};

SettingsPage *newPage(const QString &title, const QString &name)
{
    auto *p = new SettingsPage(title);
    p->setObjectName(name);
    return p;
}

void newList(QWidget *from)
{
    showInfo(
        from, QStringLiteral("Listeler"),
        QStringLiteral("Sohbet listeleri (Favoriler, İş, Aile) bir sonraki sürümde sohbetlere bağlanacak. "
                       "Şimdilik listeleri Ayarlar’dan görüntüleyebilirsin."));
}

QString targetLabel(const QString &code)
{
    for (const TranslationLanguage &l : translationLanguages()) {
        if (l.code == code)
            return l.name;
    }
    return translationLanguages().first().name;
}

QWidget *checkRow(const QString &text, bool checked, std::function<void()> onTap)
{
    auto *row = new NavRow(checked ? QStringLiteral("check") : QString(), text, {}, {}, std::move(onTap));
    row->setChevronShown(false);
    return row;
}

// A question that opens to show its answer.
class FaqRow : public QWidget
{
public:
    FaqRow(const QString &question, const QString &answer)
    {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        _head = new NavRow(QStringLiteral("expand_more"), question, {}, {},
                           [this] { setOpen(!_answer->isVisible()); });
        _head->setObjectName(QStringLiteral("faqQuestion"));
        col->addWidget(_head);
        _answer = styledLabel(answer, settingsstyle::kAnswer);
        _answer->setObjectName(QStringLiteral("faqAnswer"));
        _answer->setWordWrap(true);
        _answer->setContentsMargins(16, 0, 16, 14);
        _answer->hide();
        col->addWidget(_answer);
    }
    void setOpen(bool open) { _answer->setVisible(open); }

private:
    NavRow *_head;
    QLabel *_answer;
};
} // namespace

Page *makeSecurityScreen()
{
    auto *p = newPage(QStringLiteral("Güvenlik"), QStringLiteral("SecurityScreen"));
    p->add(makeHeader(QStringLiteral("Şifreleme")));
    p->add(new ToggleRow(
        QStringLiteral("Uçtan uca şifreleme"),
        QStringLiteral(
            "Uçtan uca şifreleme (Curve25519, XSalsa20-Poly1305). Anahtarı bilinen her sohbette açık."),
        true, true));
    // Nothing provides it yet: shown off and locked.
    p->add(new ToggleRow(QStringLiteral("İletişim meta verisi gizliliği"), kSoon, false, true));
    p->add(makeHeader(QStringLiteral("Kapalı sistem")));
    p->add(
        ToggleRow::bound(QStringLiteral("Yalnızca kendi sunucumuz"), QStringLiteral("sec.ownServer"), kSoon));
    p->add(ToggleRow::bound(QStringLiteral("Dış sunuculara bağlanmayı engelle"),
                            QStringLiteral("sec.blockExt"), kSoon));
    p->add(ToggleRow::bound(QStringLiteral("Bilinmeyen kişilerden mesajı reddet"),
                            QStringLiteral("sec.rejectUnknown"), kSoon));
    p->add(makeHeader(QStringLiteral("Hesap güvenliği")));
    p->add(new NavRow(QStringLiteral("verified_user"), QStringLiteral("İki adımlı doğrulama (2FA)"),
                      QStringLiteral("Girişte şifreye ek doğrulama kodu"), [] { return new TwoFaScreen; }));
    p->add(new NavRow(QStringLiteral("block"), searchtexts::blockedRow(), searchtexts::blockedRowSubtitle(),
                      [] { return new BlockedListScreen; }));
    p->add(makeHeader(QStringLiteral("Cihaz güvenliği")));
    p->add(new NavRow(QStringLiteral("lock"), QStringLiteral("Ekran kilidi"),
                      QStringLiteral("PIN ile uygulama kilidi"), [] { return new LockSettingsScreen; }));
    p->add(ToggleRow::bound(QStringLiteral("Ekran görüntüsünü engelle"),
                            QStringLiteral("sec.blockScreenshot"), kSoon));
    p->add(ToggleRow::bound(QStringLiteral("Gizli klavye (öğrenmeyi kapat)"),
                            QStringLiteral("sec.incognitoKeyboard"), kSoon));
    p->add(makeNote(settingstexts::securityNote()));
    return p;
}

void pickDisappearingTime(QWidget *from)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ttlSheet"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(0);
    col->addWidget(makeHeader(QStringLiteral("Varsayılan kaybolma süresi")));
    const QStringList labels = settingkeys::find(QStringLiteral("prv.ttl"))->values;
    const qint64 current = settingkeys::readInt(QStringLiteral("prv.ttl"));
    auto sheet = std::make_shared<QPointer<Overlay>>();
    QPointer<QWidget> page(from);
    for (int v = 0; v < labels.size(); ++v) {
        const QString text = labels.at(v);
        col->addWidget(checkRow(text, v == current, [sheet, page, v, text] {
            settings().setInt(QStringLiteral("prv.ttl"), v);
            if (*sheet)
                (*sheet)->close();
            if (page)
                showSettingsSnack(page, QStringLiteral("Kaybolma süresi: ") + text);
        }));
    }
    *sheet = showSheet(OverlayHost::of(from), content);
}

Page *makePrivacyScreen()
{
    auto *p = newPage(QStringLiteral("Gizlilik"), QStringLiteral("PrivacyScreen"));
    p->add(makeHeader(QStringLiteral("Kim ekleyebilir")));
    p->add(new NoAddRow);
    p->add(makeHeader(QStringLiteral("Kim görebilir")));
    p->add(ToggleRow::bound(
        QStringLiteral("Son görülme ve çevrimiçi"), QStringLiteral("prv.lastseen"),
        QStringLiteral(
            "Tivu şu an son-görülme/çevrimiçi durumu kimseye göstermiyor (yakında ayarlanabilir)")));
    p->add(ToggleRow::bound(QStringLiteral("Profil fotoğrafı"), QStringLiteral("prv.photo"),
                            QStringLiteral("Yakında")));
    p->add(
        ToggleRow::bound(QStringLiteral("Hakkımda"), QStringLiteral("prv.about"), QStringLiteral("Yakında")));
    p->add(ToggleRow::bound(QStringLiteral("Okundu bilgisi"), QStringLiteral("prv.receipts"),
                            QStringLiteral("Yakında")));
    p->add(makeHeader(QStringLiteral("Mesajlaşma")));
    p->add(ToggleRow::bound(QStringLiteral("Kaybolan mesajlar (varsayılan açık)"),
                            QStringLiteral("prv.disappearing"), QStringLiteral("Yeni sohbetlerde otomatik")));
    p->add(new NavRow(QStringLiteral("timer"), QStringLiteral("Kaybolma süresi"),
                      settingkeys::valueLabel(QStringLiteral("prv.ttl")), {},
                      [p] { pickDisappearingTime(p); }));
    p->add(ToggleRow::bound(QStringLiteral("Yazıyor… göstergesi"), QStringLiteral("prv.typing"),
                            QStringLiteral("Yakında (şu an bu özellik hiç yok)")));
    p->add(makeHeader(QStringLiteral("Koruma")));
    p->add(new NavRow(QStringLiteral("block"), searchtexts::blockedPeopleRow(),
                      searchtexts::blockedRowSubtitle(), [] { return new BlockedListScreen; }));
    p->add(ToggleRow::bound(QStringLiteral("Bilinmeyenlerden gruba eklenmeyi engelle"),
                            QStringLiteral("prv.blockGroupAdd"), kSoon));
    p->add(makeHeader(QStringLiteral("Yasal")));
    p->add(new NavRow(QStringLiteral("description"), QStringLiteral("Gizlilik politikası"),
                      QStringLiteral("Hangi verileri neden topluyoruz"), {}, [] {
                          UrlOpener::instance().openUrl(QUrl(QStringLiteral("https://") + defaultHost() +
                                                             QStringLiteral("/gizlilik.html")));
                      }));
    p->add(
        makeNote(QStringLiteral("Tivu varsayılan olarak kimlik göstermez: telefon/e-posta yok. Tüm gizlilik "
                                "seçenekleri en korumacı şekilde önerilir.")));
    return p;
}

Page *makeChatsScreen()
{
    auto *p = newPage(QStringLiteral("Sohbetler"), QStringLiteral("ChatsScreen"));
    p->add(makeHeader(QStringLiteral("Görünüm")));
    p->add(RadioList::bound(QStringLiteral("Tema"), QStringLiteral("app.theme")));
    p->add(new NavRow(QStringLiteral("wallpaper"), QStringLiteral("Duvar kağıdı"), {}, {}, [p] {
        showInfo(p, QStringLiteral("Duvar kağıdı"),
                 QStringLiteral(
                     "Sohbet arka planı için hazır desenler ve kendi fotoğrafın yakında seçilebilecek."));
    }));
    p->add(makeHeader(QStringLiteral("Yedekleme")));
    p->add(new ToggleRow(QStringLiteral("Buluta yedekle"),
                         QStringLiteral("Kapalı sistem — veriler cihazda kalır"), false, true));
    p->add(new NavRow(
        QStringLiteral("download"), QStringLiteral("Sohbet geçmişini dışa aktar (şifreli)"), {}, {}, [p] {
            showInfo(
                p, QStringLiteral("Dışa aktar"),
                QStringLiteral("Sohbet geçmişin şifreli olarak dışa aktarılacak; yalnızca senin şifrenle "
                               "açılacak. Bu özellik yakında."));
        }));
    p->add(makeHeader(QStringLiteral("Sohbet ayarları")));
    p->add(ToggleRow::bound(QStringLiteral("Enter ile gönder"), QStringLiteral("chat.enterSend")));
    p->add(
        ToggleRow::bound(QStringLiteral("Medyayı otomatik indir"), QStringLiteral("chat.autoMedia"), kSoon));
    return p;
}

Page *makeListsScreen()
{
    auto *p = newPage(QStringLiteral("Listeler"), QStringLiteral("ListsScreen"));
    p->add(makeNote(
        QStringLiteral("Sohbetlerini listelere ayırarak hızlı süz. Bir sohbeti listeye eklemek için sohbet "
                       "menüsünü kullan.")));
    p->add(new NavRow(
        QStringLiteral("star"), QStringLiteral("Favoriler"), QStringLiteral("Hızlı erişim"), {}, [p] {
            showInfo(p, QStringLiteral("Favoriler"),
                     QStringLiteral(
                         "Favori sohbetlerin burada toplanır. Bir sohbete uzun basıp “Favorilere ekle” de."));
        }));
    p->add(new NavRow(QStringLiteral("work"), QStringLiteral("İş"), {}, {}, [p] {
        showInfo(p, QStringLiteral("İş listesi"), QStringLiteral("İş sohbetlerini bu listede grupla."));
    }));
    p->add(new NavRow(QStringLiteral("family_restroom"), QStringLiteral("Aile"), {}, {}, [p] {
        showInfo(p, QStringLiteral("Aile listesi"), QStringLiteral("Aile sohbetlerini bu listede grupla."));
    }));
    p->add(
        new NavRow(QStringLiteral("add"), QStringLiteral("Yeni liste oluştur"), {}, {}, [p] { newList(p); }));
    return p;
}

Page *makeBroadcastScreen()
{
    auto *p = newPage(QStringLiteral("Toplu mesajlar"), QStringLiteral("BroadcastScreen"));
    p->add(makeNote(
        QStringLiteral("Yayın listeleri ile birden çok kişiye tek seferde, ayrı ayrı mesaj gönderirsin. "
                       "Alıcılar birbirini görmez.")));
    p->add(
        new NavRow(QStringLiteral("add"), QStringLiteral("Yeni yayın listesi"), {}, {}, [p] { newList(p); }));
    p->add(new NavRow(QStringLiteral("campaign"), QStringLiteral("Kanallar"),
                      QStringLiteral("Takipçili yayın — Durum sekmesinde"), {}, [p] {
                          showInfo(
                              p, QStringLiteral("Kanallar"),
                              QStringLiteral("Kanallar tek yönlü yayın içindir; takipçilerin yalnızca senin "
                                             "gönderilerini görür. Durum sekmesinden kanal oluştur."));
                      }));
    return p;
}

Page *makeAppearanceScreen()
{
    auto *p = newPage(QStringLiteral("Görünüm"), QStringLiteral("AppearanceScreen"));
    p->add(RadioList::bound(QStringLiteral("Tema"), QStringLiteral("app.theme")));
    p->add(RadioList::bound(QStringLiteral("Vurgu rengi"), QStringLiteral("app.accent")));
    p->add(makeHeader(QStringLiteral("Yazı boyutu")));
    p->add(new FontSlider);
    p->add(makeNote(
        QStringLiteral("Yazı boyutu anında uygulanır. Tema/renk seçimleri kaydedilir; tam tema desteği bir "
                       "sonraki sürümde tüm ekranlara yansıyacak.")));
    return p;
}

Page *makeNotificationsScreen()
{
    auto *p = newPage(QStringLiteral("Bildirimler"), QStringLiteral("NotificationsScreen"));
    p->add(makeHeader(QStringLiteral("Mesajlar")));
    p->add(ToggleRow::bound(QStringLiteral("Bildirim göster"), QStringLiteral("ntf.show"), kSoon));
    p->add(ToggleRow::bound(QStringLiteral("Önizleme göster"), QStringLiteral("ntf.preview"),
                            QStringLiteral("Gizlilik için kapalı")));
    p->add(ToggleRow::bound(QStringLiteral("Ses"), QStringLiteral("ntf.sound"), kSoon));
    p->add(ToggleRow::bound(QStringLiteral("Titreşim"), QStringLiteral("ntf.vibrate"), kSoon));
    p->add(new SoundRow(QStringLiteral("Bildirim sesi"), QStringLiteral("ntf.soundPath"), false));
    p->add(makeHeader(QStringLiteral("Gruplar")));
    p->add(ToggleRow::bound(QStringLiteral("Grup bildirimleri"), QStringLiteral("ntf.group"), kSoon));
    p->add(makeHeader(QStringLiteral("Aramalar")));
    p->add(ToggleRow::bound(QStringLiteral("Arama bildirimleri"), QStringLiteral("ntf.call"), kSoon));
    p->add(new SoundRow(QStringLiteral("Arama zil sesi"), QStringLiteral("ntf.ringtonePath"), true));
    return p;
}

const QList<TranslationLanguage> &translationLanguages()
{
    static const QList<TranslationLanguage> langs = {
        {QString(), QStringLiteral("Cihaz dilini kullan")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("en"), QStringLiteral("İngilizce")},
        {QStringLiteral("it"), QStringLiteral("İtalyanca")},
        {QStringLiteral("de"), QStringLiteral("Almanca")},
        {QStringLiteral("fr"), QStringLiteral("Fransızca")},
        {QStringLiteral("es"), QStringLiteral("İspanyolca")},
        {QStringLiteral("ar"), QStringLiteral("Arapça")},
        {QStringLiteral("ru"), QStringLiteral("Rusça")},
        {QStringLiteral("pt"), QStringLiteral("Portekizce")},
        {QStringLiteral("nl"), QStringLiteral("Felemenkçe")},
        {QStringLiteral("pl"), QStringLiteral("Lehçe")},
        {QStringLiteral("ja"), QStringLiteral("Japonca")},
        {QStringLiteral("ko"), QStringLiteral("Korece")},
        {QStringLiteral("zh"), QStringLiteral("Çince")},
        {QStringLiteral("hi"), QStringLiteral("Hintçe")},
        {QStringLiteral("fa"), QStringLiteral("Farsça")},
    };
    return langs;
}

Page *makeTranslationScreen()
{
    auto *p = newPage(QStringLiteral("Çeviri"), QStringLiteral("TranslationScreen"));
    auto target = std::make_shared<QString>(settingkeys::readText(QStringLiteral("translate.targetLang")));
    p->add(makeHeader(QStringLiteral("Otomatik Çeviri")));
    p->add(ToggleRow::bound(QStringLiteral("Otomatik çeviri"), QStringLiteral("translate.enabled"),
                            QStringLiteral("Gelen mesajlar okuma dilinde gösterilir")));
    auto pickLang = std::make_shared<std::function<void()>>();
    auto *lang = new NavRow(QStringLiteral("language"), QStringLiteral("Okuma dilim"), targetLabel(*target),
                            {}, [pickLang] { (*pickLang)(); });
    lang->setObjectName(QStringLiteral("readingLanguage"));
    p->add(lang);
    QPointer<NavRow> langRow(lang);
    *pickLang = [p, target, langRow] {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("languageSheet"));
        auto *col = new QVBoxLayout(content);
        col->setSpacing(0);
        auto sheet = std::make_shared<QPointer<Overlay>>();
        for (const TranslationLanguage &l : translationLanguages()) {
            const QString code = l.code;
            col->addWidget(checkRow(l.name, l.code == *target, [sheet, target, langRow, code] {
                if (*sheet)
                    (*sheet)->close();
                if (!langRow)
                    return;
                *target = code;
                langRow->setSubtitle(targetLabel(code));
                settings().setStr(QStringLiteral("translate.targetLang"), code);
            }));
        }
        *sheet = showSheet(OverlayHost::of(p), content);
    };
    p->add(ToggleRow::bound(QStringLiteral("Yalnızca Wi-Fi'de indir"), QStringLiteral("translate.wifiOnly"),
                            kSoon));
    p->add(makeNote(
        QStringLiteral("Çeviri tamamen cihazda yapılır (Google ML Kit) — mesaj metni hiçbir sunucuya veya "
                       "üçüncü bir servise gönderilmez. İlk kez karşılaşılan bir dil için küçük bir çeviri "
                       "modeli bir kez indirilir.")));
    return p;
}

bool clearCaches()
{
    // Only derived copies: decrypted attachments are fetched and opened again on
    // demand, so nothing the user made or still needs is lost.
    const bool removed = EncMedia::cleanTempFolder();
    EncMedia::setCacheBudget(0);
    EncMedia::setCacheBudget(EncMedia::kCacheBudgetBytes);
    return removed;
}

Page *makeStorageScreen()
{
    auto *p = newPage(QStringLiteral("Depolama ve veriler"), QStringLiteral("StorageScreen"));
    p->add(makeHeader(QStringLiteral("Sunucu")));
    const std::optional<QString> server = tivu().server;
    p->add(new NavRow(QStringLiteral("dns"), QStringLiteral("Sunucu adresi"),
                      server && !server->isEmpty() ? *server : QStringLiteral("yerel"), {},
                      [p, server] { showLink(p, QStringLiteral("Sunucu adresi"), server); }));
    p->add(new ServerField);
    p->add(makeHeader(QStringLiteral("Depolama")));
    p->add(new NavRow(QStringLiteral("pie_chart"), QStringLiteral("Depolama kullanımı"),
                      QStringLiteral("Sohbetler, medya, önbellek"), [] { return makeStorageUsageScreen(); }));
    p->add(new NavRow(QStringLiteral("cleaning_services"), QStringLiteral("Önbelleği temizle"), {}, {}, [p] {
        QPointer<QWidget> page(p);
        showDialog(
            OverlayHost::of(p), QStringLiteral("Önbelleği temizle"),
            QStringLiteral(
                "Geçici dosyalar ve önizleme önbelleği silinsin mi? Sohbetlerin ve medyan etkilenmez."),
            {DialogButton(kCancelText),
             DialogButton(QStringLiteral("Temizle"), DialogButton::Role::Filled, [page] {
                 const bool removed = clearCaches();
                 if (page)
                     showSettingsSnack(page, removed ? QStringLiteral("Önbellek temizlendi")
                                                     : authtexts::filesLeft());
             })});
    }));
    p->add(makeHeader(QStringLiteral("Ağ")));
    p->add(ToggleRow::bound(QStringLiteral("Yalnızca Wi-Fi'da medya indir"), QStringLiteral("net.wifiMedia"),
                            kSoon));
    p->add(ToggleRow::bound(QStringLiteral("Düşük veri modu"), QStringLiteral("net.lowData"), kSoon));
    return p;
}

Page *makeAccessibilityScreen()
{
    auto *p = newPage(QStringLiteral("Erişilebilirlik"), QStringLiteral("AccessibilityScreen"));
    p->add(ToggleRow::bound(QStringLiteral("Yüksek kontrast"), QStringLiteral("a11y.contrast"), kSoon));
    p->add(
        ToggleRow::bound(QStringLiteral("Animasyonları azalt"), QStringLiteral("a11y.reduceMotion"), kSoon));
    p->add(ToggleRow::bound(QStringLiteral("Kalın yazı"), QStringLiteral("a11y.boldText"), kSoon));
    p->add(ToggleRow::bound(QStringLiteral("Ekran okuyucu ipuçları"), QStringLiteral("a11y.screenReader"),
                            kSoon));
    p->add(makeHeader(QStringLiteral("Yazı boyutu")));
    p->add(new FontSlider);
    return p;
}

Page *makeLanguageScreen()
{
    auto *p = newPage(QStringLiteral("Uygulama dili"), QStringLiteral("LanguageScreen"));
    // Only stored: every text stays Turkish.
    p->add(RadioList::bound(QStringLiteral("Dil"), QStringLiteral("app.lang"), [](int) {}));
    p->add(makeNote(QStringLiteral("Türkçe tam desteklidir. Diğer diller yakında; seçimin kaydedilir.")));
    return p;
}

void showFeedback(QWidget *from, const QString &title, const QString &hint)
{
    auto *edit = new QTextEdit;
    edit->setObjectName(QStringLiteral("feedbackText"));
    edit->setPlaceholderText(hint);
    edit->setAcceptRichText(false);
    edit->setFixedHeight(4 * edit->fontMetrics().lineSpacing() + 16);
    QPointer<QWidget> page(from);
    QPointer<QTextEdit> field(edit);
    showDialog(OverlayHost::of(from), title, edit,
               {DialogButton(kCancelText),
                DialogButton(QStringLiteral("Gönder"), DialogButton::Role::Filled, [page, field] {
                    // This build has nowhere to send it: the user keeps the text.
                    if (!page || !field || field->toPlainText().trimmed().isEmpty())
                        return;
                    copyToClipboard(field->toPlainText());
                    showSettingsSnack(
                        page, QStringLiteral(
                                  "Metin panoya kopyalandı; bu sürüm geri bildirimi kendisi gönderemiyor."));
                })});
    edit->setFocus();
}

Page *makeHelpScreen()
{
    auto *p = newPage(QStringLiteral("Yardım ve geri bildirim"), QStringLiteral("HelpScreen"));
    p->add(new NavRow(QStringLiteral("quiz"), QStringLiteral("Sıkça sorulan sorular"), {},
                      [] { return makeFaqScreen(); }));
    p->add(new NavRow(QStringLiteral("article"), QStringLiteral("Kullanım koşulları ve gizlilik"), {},
                      [] { return makeTermsScreen(); }));
    p->add(new NavRow(QStringLiteral("report"), QStringLiteral("Hata bildir"), {}, {}, [p] {
        showFeedback(p, QStringLiteral("Hata bildir"), QStringLiteral("Karşılaştığın hatayı yaz…"));
    }));
    p->add(new NavRow(QStringLiteral("feedback"), QStringLiteral("Geri bildirim gönder"), {}, {}, [p] {
        showFeedback(p, QStringLiteral("Geri bildirim"), QStringLiteral("Görüş ve önerin…"));
    }));
    p->add(new NavRow(QStringLiteral("info"), QStringLiteral("Tivu hakkında"),
                      QStringLiteral("v") + kVersionName, [] { return makeAboutScreen(); }));
    return p;
}

Page *makeFaqScreen()
{
    auto *p = newPage(QStringLiteral("Sıkça sorulan sorular"), QStringLiteral("FaqScreen"));
    const QList<std::pair<QString, QString>> faq = {
        {settingstexts::faqWhoReads(), settingstexts::faqWhoReadsAnswer()},
        {QStringLiteral("Telefon numarası gerekiyor mu?"),
         QStringLiteral(
             "Hayır. Tivu kimliğin cihazında üretilen gizli bir anahtardır. İstersen Tivu no / e-posta ile "
             "de bulunabilirsin.")},
        {QStringLiteral("Telsiz nasıl çalışır?"),
         QStringLiteral(
             "Bir gruba gir, 📻 Telsiz sekmesinde BAS-KONUŞ’a basılı tut, konuş, bırak. Konuşmalar otomatik "
             "metne de çevrilir.")},
        {settingstexts::faqFiles(), settingstexts::faqFilesAnswer()},
        {QStringLiteral("Kişiyi/grubu nasıl silerim?"),
         QStringLiteral("Listede kişinin/grubun üstüne uzun bas ya da ⋮ menüsünden “Sil”i seç.")},
    };
    for (const auto &[q, a] : faq)
        p->add(new FaqRow(q, a));
    return p;
}

Page *makeTermsScreen()
{
    auto *p = newPage(QStringLiteral("Koşullar ve gizlilik"), QStringLiteral("TermsScreen"));
    p->add(makeNote(QStringLiteral(
        "Tivu gizlilik odaklı bir mesajlaşma uygulamasıdır. Kişisel veri toplamaz; kimlik bilgisi zorunlu "
        "değildir. "
        "Anahtarı bilinen sohbetlerde mesajlar uçtan uca şifrelenir. Mesajlar yalnızca senin sunucundan "
        "geçer ve orada saklanır. İçerik hiçbir üçüncü tarafla "
        "paylaşılmaz.\n\nUygulamayı yasa dışı amaçlarla kullanmamayı kabul edersin. Hizmet “olduğu gibi” "
        "sunulur.\n\nBu metin özet bilgidir; tam koşullar yayına çıkışta güncellenecektir.")));
    return p;
}

Page *makeAboutScreen()
{
    auto *p = newPage(QStringLiteral("Tivu hakkında"), QStringLiteral("AboutScreen"));
    p->addSpace(20);
    auto *brandRow = new QWidget;
    auto *h = new QHBoxLayout(brandRow);
    h->addStretch(1);
    h->addWidget(brandTitle(34));
    h->addStretch(1);
    p->add(brandRow);
    p->addSpace(8);
    QLabel *version = styledLabel(QStringLiteral("Sürüm ") + kVersionName, settingsstyle::kPlainMuted);
    version->setAlignment(Qt::AlignCenter);
    p->add(version);
    p->addSpace(20);
    p->add(makeNote(QStringLiteral(
        "Tivu — gizlilik odaklı, kapalı sistem, uçtan uca şifreli sohbet uygulaması. Kendi "
        "sunucunuz üzerinden "
        "çalışır; mesajlar sunucuda saklanır, bu cihaz gönderilmeyi bekleyen mesajları şifreli "
        "tutar.\n\nSohbet, gruplar, topluluklar, "
        "kanallar, durum, telsiz "
        "(bas-konuş + metne çevirme), sesli/görüntülü arama ve QIRO yapay zekâ asistanı.")));
    return p;
}

} // namespace tivu
