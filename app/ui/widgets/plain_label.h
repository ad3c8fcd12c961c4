#pragma once
// The label for any text that comes from the server or the user: always plain
// text, so "<b>x</b>" shows as those characters. Optionally one line with an
// ellipsis, or word-wrapped to at most n lines with the last one elided.
#include <QLabel>

#include <optional>

namespace tivu
{

// A tool tip that shows text as it stands: Qt reads a tool tip that looks like
// markup as rich text (and would load the images it names), so outside text is
// escaped into a paragraph of its own. Very long texts are cut; empty stays empty.
QString plainToolTip(const QString &text);
void setPlainToolTip(QWidget *widget, const QString &text);

class PlainLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PlainLabel(QWidget *parent = nullptr);
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr);

    // One line, cut with an ellipsis where it does not fit; Qt::ElideNone turns it off.
    void setElide(Qt::TextElideMode mode);
    Qt::TextElideMode elide() const { return _elide; }
    // Word-wrapped, at most n lines, the last one elided; 0 means no limit.
    void setMaxLines(int n);
    int maxLines() const { return _maxLines; }

    void setColor(const QColor &c);
    void setPixelSize(double px, int weight = QFont::Normal);

    // The text as drawn at the current width (differs from text() when elided).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool custom() const { return _elide != Qt::ElideNone || _maxLines > 0; }
    QStringList layoutLines(int width) const;

    Qt::TextElideMode _elide = Qt::ElideNone;
    int _maxLines = 0;

    // QLabel lays a wrapped text out anew for every width it is asked about,
    // and a page's layouts ask about the same few widths many times while it
    // settles; the answers hold as long as what they were measured with.
    struct HeightInputs {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0;
        int indent = 0;
        Qt::Alignment alignment;
        bool wordWrap = false;
        Qt::TextFormat format = Qt::PlainText;
        Qt::TextInteractionFlags interaction;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const HeightInputs &) const = default;
    };
    HeightInputs heightInputs() const;
    // QLabel measures a text three times for its two size hints (at no width,
    // at full width and as it would wrap); one line unwrapped is the same size
    // at every width, so it is measured once. Empty when QLabel must measure.
    std::optional<QSize> oneLineSize() const;
    mutable HeightInputs _oneLineInputs;
    mutable QSize _oneLineSize;
    static constexpr int kRememberedHeights = 4;
    mutable HeightInputs _heightInputs;
    mutable int _widths[kRememberedHeights] = {-1, -1, -1, -1};
    mutable int _heights[kRememberedHeights] = {};
    mutable int _nextHeight = 0;
};

} // namespace tivu
