#pragma once
// The 4-digit keypad: title, subtitle, four dots, an error line of fixed height
// and the keys 1-9, 0 and delete. Digits and Backspace on the keyboard work too.
// completed() fires once when the fourth digit is entered; further digits are
// ignored until clear().
#include <QWidget>

class QAbstractButton;

namespace tivu
{

class PlainLabel;

class PinPad : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLength = 4;

    explicit PinPad(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // The red line under the dots; empty clears it.
    void setError(const QString &error);
    QString error() const;

    QString digits() const { return _digits; }
    // Forgets the digits entered so far (the error stays).
    void clear();
    void reset() { clear(); }

    void pressDigit(int d);
    void pressBackspace();

    // The key buttons, for tests and accessibility: "0".."9" and "⌫".
    QAbstractButton *key(const QString &label) const;

Q_SIGNALS:
    void completed(const QString &pin);
    void digitsChanged(int count);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void updateDots();

    PlainLabel *_title;
    PlainLabel *_subtitle;
    QWidget *_dots;
    PlainLabel *_error;
    QList<QAbstractButton *> _keys;
    QString _digits;
};

} // namespace tivu
