/*
 * Plain functions that each return one fixed Turkish text for the sign-in, registration, e-mail
 * code, password reset and two-step verification pages. Three of them take a value and build the
 * text around it. Nothing is stored and no function depends on another, so they can be called in
 * any order. The two-step texts are what TwoFaScreen shows in its labels, buttons and switch-off
 * dialog, and some of the failure texts are its fallbacks when a reply carries no message of its
 * own.
 */
#pragma once
// Texts of the sign-in pages and two-step verification, in one place.
#include <QString>

namespace tivu::signintexts
{

// A failed write of the stored identity.
inline QString sessionNotSaved()
{
    // QStringLiteral builds the text when the program is compiled, so each call only hands back a
    // QString that shares that fixed data.
    return QStringLiteral("Oturum bilgisi kaydedilemedi");
}
// Frame of the sign-in pages.
inline QString tagLine()
{
    return QStringLiteral("gizli sohbet");
}
// Sign-in.
inline QString loginTitle()
{
    // This is the same text as loginButton(), but it comes from a separate function, so the page
    // title and the button can be changed apart.
    return QStringLiteral("Giriş yap");
}
inline QString email()
{
    return QStringLiteral("E-posta");
}
inline QString password()
{
    return QStringLiteral("Şifre");
}
inline QString server()
{
    return QStringLiteral("Sunucu");
}
// The host goes between a fixed prefix and a fixed suffix. For host "h" the result is the prefix,
// then "h", then the suffix. An empty host leaves the two fixed parts with nothing between them.
inline QString defaultHostHint(const QString &host)
{
    return QStringLiteral("Varsayılan: ") + host + QStringLiteral(" — değiştirme gerekmez");
}
inline QString twoFaCode()
{
    return QStringLiteral("İki adımlı kod");
}
inline QString loginButton()
{
    return QStringLiteral("Giriş yap");
}
inline QString toRegister()
{
    return QStringLiteral("Hesabın yok mu? Kayıt ol");
}
inline QString toForgot()
{
    return QStringLiteral("Şifreni mi unuttun?");
}
inline QString wrongTwoFaCode()
{
    return QStringLiteral("Kod hatalı, tekrar dene");
}
inline QString enterTwoFaCode()
{
    // The six digits named here match the field TwoFaScreen builds with a limit of 6.
    return QStringLiteral("Doğrulama uygulamandaki 6 haneli kodu gir");
}
inline QString loginFailed()
{
    return QStringLiteral("Giriş başarısız");
}
// Registration.
inline QString registerTitle()
{
    return QStringLiteral("Kayıt ol");
}
inline QString phone()
{
    return QStringLiteral("Telefon");
}
// The minimum of six exists only as words in the label. No function here checks the length of a
// password.
inline QString newPasswordMin6()
{
    return QStringLiteral("Şifre (en az 6)");
}
inline QString registerButton()
{
    return QStringLiteral("Kayıt ol ve kod gönder");
}
inline QString toLogin()
{
    return QStringLiteral("Zaten hesabın var mı? Giriş yap");
}
inline QString registerFailed()
{
    return QStringLiteral("Kayıt başarısız");
}
// E-mail code.
inline QString otpTitle()
{
    return QStringLiteral("E-postanı doğrula");
}
// The address comes first and the fixed sentence follows it. The address is used exactly as given.
inline QString otpIntro(const QString &email)
{
    return email + QStringLiteral(" adresine gönderilen 6 haneli kodu gir.");
}
inline QString code()
{
    return QStringLiteral("Kod");
}
// The code is added after the fixed prefix exactly as given. Nothing here checks its length or its
// characters.
inline QString testCode(const QString &code)
{
    return QStringLiteral("Test modu — kodun: ") + code;
}
inline QString verifyButton()
{
    return QStringLiteral("Doğrula ve gir");
}
inline QString resend()
{
    return QStringLiteral("Kodu tekrar gönder");
}
inline QString resent()
{
    return QStringLiteral("Kod tekrar gönderildi");
}
inline QString verifyFailed()
{
    return QStringLiteral("Doğrulama başarısız");
}
// Password reset.
inline QString forgotTitle()
{
    return QStringLiteral("Şifreyi sıfırla");
}
inline QString forgotIntro1()
{
    return QStringLiteral("Kayıtlı e-postanı gir, sana sıfırlama kodu gönderelim.");
}
inline QString forgotIntro2()
{
    return QStringLiteral("E-postana gelen 6 haneli kodu ve yeni şifreni gir.");
}
inline QString newPassword()
{
    return QStringLiteral("Yeni şifre (en az 6)");
}
inline QString sendCode()
{
    return QStringLiteral("Kod gönder");
}
inline QString resetButton()
{
    return QStringLiteral("Şifreyi sıfırla ve gir");
}
inline QString enterEmail()
{
    return QStringLiteral("E-posta gir");
}
inline QString codeSent()
{
    return QStringLiteral("Kod e-postana gönderildi (spam klasörüne de bak).");
}
inline QString sendFailed()
{
    return QStringLiteral("Gönderilemedi");
}
inline QString resetFailed()
{
    return QStringLiteral("Sıfırlama başarısız");
}
// Two-step verification.
inline QString twoFaTitle()
{
    return QStringLiteral("İki Adımlı Doğrulama");
}
inline QString twoFaOn()
{
    return QStringLiteral("Açık — hesabın korumalı");
}
inline QString twoFaOff()
{
    return QStringLiteral("Kapalı");
}
inline QString twoFaExplain()
{
    return QStringLiteral(
        "Girişte şifreye ek olarak, telefonundaki doğrulama uygulamasından (Google Authenticator, "
        "Authy vb.) 6 haneli kod istenir.");
}
// TwoFaScreen passes this to r.error() when the status read fails, so it is shown only if the
// reply has no error text of its own.
inline QString twoFaStatusFailed()
{
    return QStringLiteral("Durum alınamadı");
}
inline QString twoFaDisableButton()
{
    return QStringLiteral("İki adımlı doğrulamayı kapat");
}
inline QString twoFaStartSetup()
{
    return QStringLiteral("Kurulumu başlat");
}
// This is the first line of the setup panel and sits above the QR box. twoFaStep2() labels the
// code field below it.
inline QString twoFaStep1()
{
    return QStringLiteral("1) Doğrulama uygulamanla bu QR'ı tara:");
}
// This text ends in a space because its label sits in a row just before the secret label, which
// has no space of its own.
inline QString twoFaManual()
{
    return QStringLiteral("Elle: ");
}
inline QString twoFaStep2()
{
    return QStringLiteral("2) Uygulamadaki 6 haneli kodu gir:");
}
inline QString twoFaEnable()
{
    return QStringLiteral("Etkinleştir");
}
inline QString twoFaEnabled()
{
    return QStringLiteral("İki adımlı doğrulama açıldı");
}
// This is the fallback passed to r.error() when enabling is not confirmed, so a reply's own error
// text takes its place.
inline QString twoFaWrongCode()
{
    return QStringLiteral("Kod hatalı");
}
inline QString twoFaDisableDialog()
{
    return QStringLiteral("2FA kapat");
}
inline QString twoFaDisableField()
{
    return QStringLiteral("Uygulamandaki 6 haneli kod");
}
inline QString twoFaDisableAction()
{
    return QStringLiteral("Kapat");
}
inline QString twoFaDisabled()
{
    return QStringLiteral("İki adımlı doğrulama kapatıldı");
}
// This is the fallback passed to r.error() when the switch-off reply has no "ok" flag.
inline QString twoFaDisableFailed()
{
    return QStringLiteral("Kapatılamadı");
}

} // namespace tivu::signintexts
